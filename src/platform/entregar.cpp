#include "platform/entregar.hpp"

#include <gio/gio.h>

#include <memory>

#include "platform/textos.hpp"
#include "platform/ambiente.hpp"
#include "platform/gerenciador_de_arquivos.hpp"
#include "platform/glib.hpp"
#include "platform/log.hpp"

namespace platform {

namespace {

using glib::Erro;
using glib::Ref;
using glib::Texto;

// The app GIO gives for a content type, launched with the file as its one
// argument.
Feito lancar_para_tipo(const char* tipo, const std::string& caminho) {
  auto app = Ref<GAppInfo>::adotar(g_app_info_get_default_for_type(tipo, FALSE));
  if (!app) return falha(NENHUM_APP.com({tipo}));
  auto arquivo = Ref<GFile>::adotar(g_file_new_for_path(caminho.c_str()));
  GList lista{arquivo.get(), nullptr, nullptr};
  Erro erro;
  auto ctx = Ref<GAppLaunchContext>::adotar(contexto_de_lancamento());
  if (g_app_info_launch(app.get(), &lista, ctx.get(), &erro)) return {};
  return falha(erro.texto(std::string_view(APP_NAO_ABRIU).data()));
}

class DoSistema final : public Entregador {
 public:
  Feito abrir_com_app_padrao(const std::string& caminho) override {
    Texto nome(g_path_get_basename(caminho.c_str()));
    // By name only: sniffing the bytes would let a file's content choose
    // which program runs.
    Texto tipo(g_content_type_guess(nome.get(), nullptr, 0, nullptr));
    return lancar_para_tipo(tipo.get(), caminho);
  }

  Feito revelar(const std::string& caminho, FalhaDepois falhou_depois) override {
    Erro erro;
    Texto uri(g_filename_to_uri(caminho.c_str(), nullptr, &erro));
    if (!uri) return falha(erro.texto(std::string_view(SEM_ENDERECO).data()));
    Texto pasta(g_path_get_dirname(caminho.c_str()));
    // Known only later, when nobody answered for the file manager: the
    // folder opened is the next best thing. The command has answered by
    // then, so its failure goes to whoever asked through `falhou_depois`.
    pedir_ao_gerenciador(uri.get(), [pasta = std::string(pasta.get()),
                                     falhou_depois = std::move(falhou_depois)](const std::string& motivo) {
      auto aberta = lancar_para_tipo("inode/directory", pasta);
      if (aberta.ok()) return;
      log_linha("[desktop] sem gerenciador de arquivos (" + escapar_controles(motivo) +
                ") e a pasta não abriu: " + escapar_controles(aberta.erro()));
      if (falhou_depois) falhou_depois(aberta.erro());
    });
    return {};
  }
};

}  // namespace

std::shared_ptr<Entregador> entregador_do_sistema() { return std::make_shared<DoSistema>(); }

}  // namespace platform
