// Where windows lie on the desktop and in what order they are stacked: the
// queries that tell which window is under a screen point. Only X11 keeps a
// stacking order a client may read; elsewhere the answers are empty.
#include "framework/gtk/interno.hpp"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace framework::gtk {

std::optional<Retangulo> JanelaGtk::moldura() const {
  tarefas::exigir_thread_principal("Janela::moldura");
  if (!janela_) return std::nullopt;
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(janela_));
  if (!w) return std::nullopt;
  GdkRectangle r{};
  gdk_window_get_frame_extents(w, &r);
  // GDK measures in logical pixels; the frame is reported in physical ones so
  // that it travels with its own scale factor.
  const double f = fator();
  return Retangulo{r.x * f, r.y * f, r.width * f, r.height * f};
}

std::optional<std::uint64_t> JanelaGtk::id_nativo() const {
  tarefas::exigir_thread_principal("Janela::id_nativo");
#ifdef GDK_WINDOWING_X11
  if (!janela_) return std::nullopt;
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(janela_));
  if (w && GDK_IS_X11_WINDOW(w)) return static_cast<std::uint64_t>(gdk_x11_window_get_xid(w));
#endif
  return std::nullopt;
}

#ifdef GDK_WINDOWING_X11
namespace {

Display* display_x11() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d || !GDK_IS_X11_DISPLAY(d)) return nullptr;
  return gdk_x11_display_get_xdisplay(d);
}

}  // namespace
#endif

std::optional<std::vector<std::uint64_t>> AplicacaoGtk::pilha_do_gerenciador() const {
#ifdef GDK_WINDOWING_X11
  Display* dpy = display_x11();
  if (!dpy) return std::nullopt;
  GdkDisplay* d = gdk_display_get_default();
  const Atom nome = XInternAtom(dpy, "_NET_CLIENT_LIST_STACKING", True);
  if (nome == None) return std::nullopt;
  Atom tipo = None;
  int formato = 0;
  unsigned long n = 0, resto = 0;
  unsigned char* dados = nullptr;
  gdk_x11_display_error_trap_push(d);
  const int r = XGetWindowProperty(dpy, DefaultRootWindow(dpy), nome, 0, 1L << 20, False, XA_WINDOW, &tipo,
                                   &formato, &n, &resto, &dados);
  gdk_x11_display_error_trap_pop_ignored(d);
  if (r != Success || tipo != XA_WINDOW || formato != 32 || !dados) {
    if (dados) XFree(dados);
    return std::nullopt;
  }
  // Format 32 comes back as an array of long, bottom first.
  const auto* ids = reinterpret_cast<const unsigned long*>(dados);
  std::vector<std::uint64_t> v;
  v.reserve(n);
  for (unsigned long i = n; i-- > 0;) v.push_back(ids[i]);
  XFree(dados);
  return v;
#else
  return std::nullopt;
#endif
}

std::vector<std::uint64_t> AplicacaoGtk::pilha_do_servidor() const {
  std::vector<std::uint64_t> v;
#ifdef GDK_WINDOWING_X11
  Display* dpy = display_x11();
  if (!dpy) return v;
  GdkDisplay* d = gdk_display_get_default();
  Window raiz = None, pai = None;
  Window* filhos = nullptr;
  unsigned int n = 0;
  gdk_x11_display_error_trap_push(d);
  const Status ok = XQueryTree(dpy, DefaultRootWindow(dpy), &raiz, &pai, &filhos, &n);
  gdk_x11_display_error_trap_pop_ignored(d);
  if (!ok) return v;
  // Children come bottom first.
  v.reserve(n);
  for (unsigned int i = n; i-- > 0;) v.push_back(filhos[i]);
  if (filhos) XFree(filhos);
#endif
  return v;
}

}  // namespace framework::gtk
