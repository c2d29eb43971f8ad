#include "platform/entregar.hpp"

#include <gio/gio.h>

#include <atomic>
#include <memory>

namespace plataforma {

namespace {

constexpr int ESPERA_DO_GERENCIADOR_MS = 5000;

template <class T>
struct Liberar {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using Ref = std::unique_ptr<T, Liberar<T>>;

struct LiberarErro {
  void operator()(GError* e) const { g_error_free(e); }
};
using Erro = std::unique_ptr<GError, LiberarErro>;

struct LiberarTexto {
  void operator()(gchar* t) const { g_free(t); }
};
using Texto = std::unique_ptr<gchar, LiberarTexto>;

std::string texto_do_erro(GError* e, const char* padrao) { return e && e->message ? e->message : padrao; }

// The app GIO gives for a content type, launched with the file as its one
// argument.
std::optional<std::string> lancar_para_tipo(const char* tipo, const std::string& caminho) {
  Ref<GAppInfo> app(g_app_info_get_default_for_type(tipo, FALSE));
  if (!app) return std::string("Nenhum aplicativo do sistema abre este tipo de arquivo (") + tipo + ").";
  Ref<GFile> arquivo(g_file_new_for_path(caminho.c_str()));
  GList lista{arquivo.get(), nullptr, nullptr};
  GError* bruto = nullptr;
  if (g_app_info_launch(app.get(), &lista, nullptr, &bruto)) return std::nullopt;
  Erro erro(bruto);
  return texto_do_erro(erro.get(), "O aplicativo do sistema não abriu.");
}

std::optional<std::string> mostrar_no_gerenciador(const std::string& caminho) {
  GError* bruto = nullptr;
  Ref<GDBusConnection> barramento(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bruto));
  if (!barramento) {
    Erro erro(bruto);
    return texto_do_erro(erro.get(), "Sem barramento de sessão.");
  }
  Texto uri(g_filename_to_uri(caminho.c_str(), nullptr, &bruto));
  if (!uri) {
    Erro erro(bruto);
    return texto_do_erro(erro.get(), "Caminho sem endereço.");
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.get());
  GVariant* resposta =
      g_dbus_connection_call_sync(barramento.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                  "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""),
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, ESPERA_DO_GERENCIADOR_MS, nullptr, &bruto);
  if (resposta) {
    g_variant_unref(resposta);
    return std::nullopt;
  }
  Erro erro(bruto);
  return texto_do_erro(erro.get(), "O gerenciador de arquivos não respondeu.");
}

class DoSistema final : public Entregador {
 public:
  std::optional<std::string> abrir_com_app_padrao(const std::string& caminho) override {
    Texto nome(g_path_get_basename(caminho.c_str()));
    // By name only: sniffing the bytes would let a file's content choose
    // which program runs.
    Texto tipo(g_content_type_guess(nome.get(), nullptr, 0, nullptr));
    return lancar_para_tipo(tipo.get(), caminho);
  }

  std::optional<std::string> revelar(const std::string& caminho) override {
    if (!mostrar_no_gerenciador(caminho)) return std::nullopt;
    Texto pasta(g_path_get_dirname(caminho.c_str()));
    return lancar_para_tipo("inode/directory", pasta.get());
  }
};

std::atomic<Entregador*> trocado{nullptr};

}  // namespace

Entregador& entregador_do_sistema() {
  static DoSistema s;
  return s;
}

Entregador& entregador() {
  Entregador* e = trocado.load();
  return e ? *e : entregador_do_sistema();
}

void trocar_entregador(Entregador* e) { trocado.store(e); }

}  // namespace plataforma
