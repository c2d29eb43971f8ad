#include "platform/entregar.hpp"

#include <gio/gio.h>

#include <atomic>
#include <memory>

#include "platform/gerenciador_de_arquivos.hpp"
#include "platform/log.hpp"

namespace platform {

namespace {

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
    GError* bruto = nullptr;
    Texto uri(g_filename_to_uri(caminho.c_str(), nullptr, &bruto));
    if (!uri) {
      Erro erro(bruto);
      return texto_do_erro(erro.get(), "Caminho sem endereço.");
    }
    Texto pasta(g_path_get_dirname(caminho.c_str()));
    // Known only later, when nobody answered for the file manager: the
    // folder opened is the next best thing, and its failure has no caller
    // left to tell but the log.
    pedir_ao_gerenciador(uri.get(), [pasta = std::string(pasta.get())](const std::string& motivo) {
      if (auto erro = lancar_para_tipo("inode/directory", pasta))
        log_linha("[desktop] sem gerenciador de arquivos (" + escapar_controles(motivo) +
                  ") e a pasta não abriu: " + escapar_controles(*erro));
    });
    return std::nullopt;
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

}  // namespace platform
