/*
 * Answers the page's commands on a document's links and on the document itself: reading a linked
 * text file, turning an image into a data address, handing a file to its default app and revealing
 * a path. The link commands resolve their target through abrir_link, directly or inside
 * resolver_link and ler_imagem, while the current document goes through the fence. Both hand-off
 * commands end in entregar, so they share one type check and one launch. Failures go back as
 * ErroLeitura, except for the reveal, which fails with its own error text.
 */
#include "links/comandos.hpp"
#include "platform/erro_do_sistema.hpp"

#include "alcance/cerca.hpp"
#include "alcance/leitura.hpp"
#include "alcance/raizes.hpp"
#include "platform/gravar_atomico.hpp"
#include "links/entrega.hpp"
#include "links/imagem.hpp"
#include "links/resolver.hpp"
#include "links/revelar.hpp"
#include "links/textos.hpp"
#include "platform/log.hpp"

namespace links {

namespace {

using alcance::ErroLeitura;

despacho::Resultado recusa(ErroLeitura e) { return despacho::falha(std::move(e)); }

despacho::Resultado kl_read_linked_file(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string base = a.texto("base");
  const std::string src = a.texto("src");
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(*c.app);
  // `base` is the document and `src` the target as written in it. With base /a/doc.md, "img/b.md"
  // becomes /a/img/b.md, while "../c.md" becomes /c.md and is refused for leaving /a.
  auto alvo = abrir_link(base, src, raizes);
  // The result holds either an error or the open file, so once this returns the std::get below
  // cannot throw.
  if (auto* erro = std::get_if<ErroLeitura>(&alvo)) return recusa(*erro);
  const alcance::Aberto& aberto = std::get<alcance::Aberto>(alvo);
  // Read from the descriptor the link rule judged.
  auto lido = alcance::ler_arquivo_de_texto(aberto.canonico, aberto, raizes);
  if (auto* erro = std::get_if<ErroLeitura>(&lido)) return recusa(*erro);
  // Only now: the tab opened for it must pass the fence on every re-read.
  alcance::autorizar_arquivo(aberto.canonico, raizes);
  return despacho::sucesso(alcance::json(std::move(std::get<alcance::FilePayload>(lido))));
}

despacho::Resultado kl_read_image(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string base = a.texto("base");
  const std::string src = a.texto("src");
  auto r = ler_imagem(base, src, alcance::raizes_de(*c.app));
  if (auto* erro = std::get_if<ErroLeitura>(&r)) return recusa(*erro);
  return despacho::sucesso(framework::Json(std::move(std::get<std::string>(r))));
}

despacho::Resultado entregar(const std::string& caminho, platform::Entregador& desktop) {
  // A value here is the refusal text; an empty optional means accepted. This has to come before
  // the launch, because entregar_ao_sistema does not look at the file's type.
  if (auto r = tipo_entregavel(caminho)) return recusa(alcance::erro_de_cerca(std::move(*r)));
  if (auto r = entregar_ao_sistema(caminho, desktop); !r.ok()) return recusa(alcance::erro_de_io(r.erro()));
  return despacho::sucesso();
}

despacho::Resultado kl_open_with_system(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string base = a.texto("base");
  const std::string src = a.texto("src");
  // Another program needs a name and not a descriptor, so only the canonical path is kept from the
  // resolved link.
  auto resolvido = resolver_link(base, src, alcance::raizes_de(*c.app));
  if (auto* erro = std::get_if<ErroLeitura>(&resolvido)) return recusa(*erro);
  return entregar(std::get<std::string>(resolvido), desktop_de(*c.app));
}

despacho::Resultado kl_open_current_with_system(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  // The canonical path handed over is the one the fence judged.
  alcance::NaCerca aberto = alcance::abrir_na_cerca(path, alcance::raizes_de(*c.app));
  if (auto* r = std::get_if<alcance::Recusado>(&aberto)) return recusa(alcance::erro_de_cerca(std::move(r->texto)));
  // A path the fence admits but that cannot be opened is reported with the system's error text,
  // apart from a refusal.
  if (const auto* falta = std::get_if<alcance::Inalcancavel>(&aberto))
    return recusa(alcance::erro_de_io(platform::texto_do_sistema(falta->erro)));
  return entregar(std::get<alcance::Aberto>(aberto).canonico, desktop_de(*c.app));
}

// The command answered long before the fallback failed, so the window that
// asked is told by an event; the page shows it as it shows a refusal.
platform::Entregador::FalhaDepois avisar_janela(framework::App& app, std::string rotulo) {
  // The callback can run after the command has returned, so it owns its copy of the label; `app`
  // is held by reference and must outlive it.
  return [&app, rotulo = std::move(rotulo)](const std::string& erro) {
    const std::string texto = REVELAR_FALHOU.com({erro});
    if (auto falha = app.emitir_para(rotulo, EVENTO_REVELAR_FALHOU, framework::Json{{"msg", texto}}))
      platform::log_linha("[desktop] aviso de revelar não entregue: " + *falha);
  };
}

despacho::Resultado kl_reveal_path(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  auto r = revelar_caminho(path, alcance::raizes_de(*c.app), desktop_de(*c.app), avisar_janela(*c.app, c.rotulo));
  if (!r.ok()) return despacho::falha(r.erro());
  return despacho::sucesso();
}

}  // namespace

const std::vector<despacho::Comando>& comandos() {
  // The error kind in each row has to match what its handler fails with: ErroLeitura for the first
  // four, text for the reveal. The table is static because callers receive a reference to it.
  static const std::vector<despacho::Comando> v = {
      {"kl_read_linked_file", despacho::Forma::Bloqueante, despacho::TipoDeErro::Leitura, kl_read_linked_file},
      {"kl_read_image", despacho::Forma::Bloqueante, despacho::TipoDeErro::Leitura, kl_read_image},
      {"kl_open_with_system", despacho::Forma::Bloqueante, despacho::TipoDeErro::Leitura, kl_open_with_system},
      {"kl_open_current_with_system", despacho::Forma::Bloqueante, despacho::TipoDeErro::Leitura, kl_open_current_with_system},
      {"kl_reveal_path", despacho::Forma::Bloqueante, despacho::TipoDeErro::Texto, kl_reveal_path},
  };
  return v;
}

}  // namespace links
