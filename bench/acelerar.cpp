// Preloaded into a window under measure (bench/pisos_bench.py): the web view
// gets its hardware acceleration policy on and the environment the framework
// sets to turn compositing off is left out, so the same build is measured
// both ways. Without a GPU, "on" is Mesa's software GL.
#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <initializer_list>

extern "C" {

void webkit_settings_set_hardware_acceleration_policy(WebKitSettings* s, WebKitHardwareAccelerationPolicy) {
  using Funcao = void (*)(WebKitSettings*, WebKitHardwareAccelerationPolicy);
  static auto real = reinterpret_cast<Funcao>(dlsym(RTLD_NEXT, "webkit_settings_set_hardware_acceleration_policy"));
  real(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
}

gboolean g_setenv(const gchar* nome, const gchar* valor, gboolean sobrescrever) {
  for (const char* n : {"WEBKIT_DISABLE_COMPOSITING_MODE", "GDK_GL", "WEBKIT_WEB_RENDER_DEVICE_FILE",
                        "WEBKIT_DISABLE_DMABUF_RENDERER"})
    if (std::strcmp(nome, n) == 0) return TRUE;
  using Funcao = gboolean (*)(const gchar*, const gchar*, gboolean);
  static auto real = reinterpret_cast<Funcao>(dlsym(RTLD_NEXT, "g_setenv"));
  return real(nome, valor, sobrescrever);
}
}
