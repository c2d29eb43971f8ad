/*
 * Answers the page's marks commands: each handler reads its arguments, calls the store or the
 * patch builder, and turns the variant it gets back into a dispatcher result. Errors go through
 * `falha`, values become JSON, and the table returned at the end binds command names to handlers.
 * The patch is built twice, once to show and once to save, and the saving command takes no patch
 * bytes from the page.
 */
#include "marcas/comandos.hpp"

#include "alcance/repositorio.hpp"
#include "alcance/sensivel.hpp"
#include "framework/textos.hpp"
#include "marcas/armazenar.hpp"
#include "marcas/patch.hpp"
#include "marcas/salvar_patch.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace marcas {
namespace {

using framework::Json;

despacho::Resultado falha(const ErroMarcas& e) { return despacho::falha(marcado(e)); }

// Get, save and adopt share this answer, so the page receives a whole document from all three.
despacho::Resultado resposta(Documento d) {
  if (auto* e = std::get_if<ErroMarcas>(&d)) return falha(*e);
  return despacho::sucesso(json_do_documento(std::get<MarksDoc>(d)));
}

// Nothing is returned after the catch, so this relies on `recusar` not returning. A wrong shape
// thus ends as an error on the argument `doc`, before the store is called.
MarksDoc ler_doc(const despacho::Argumentos& a) {
  try {
    return documento_de_json(*a.bruto("doc", true));
  } catch (const FormatoInvalido& e) {
    a.recusar("doc", e.what());
  }
}

despacho::Resultado kl_marks_get(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  return resposta(ler_marcas(*c.app, path));
}

despacho::Resultado kl_marks_save(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  MarksDoc doc = ler_doc(a);
  return resposta(salvar_marcas(*c.app, path, std::move(doc)));
}

despacho::Resultado kl_marks_adopt(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string de = a.texto("de");
  const std::string para = a.texto("para");
  return resposta(adotar_marcas(*c.app, de, para));
}

despacho::Resultado kl_marks_clear_all(const framework::Chamada& c, const despacho::Argumentos&) {
  auto r = apagar_todas(*c.app);
  if (auto* e = std::get_if<ErroMarcas>(&r)) return falha(*e);
  return despacho::sucesso(std::get<bool>(r));
}

std::vector<SugestaoPatch> ler_sugestoes(const despacho::Argumentos& a) {
  try {
    return sugestoes_de_json(*a.bruto("sugestoes", true));
  } catch (const FormatoInvalido& e) {
    a.recusar("sugestoes", e.what());
  }
}

despacho::Resultado kl_marks_patch(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  const std::vector<SugestaoPatch> sugestoes = ler_sugestoes(a);
  auto p = gerar_patch(path, sugestoes, alcance::arquivo_sensivel(path), alcance::raizes_de(*c.app));
  if (auto* e = std::get_if<ErroMarcas>(&p)) return falha(*e);
  return despacho::sucesso(json_do_patch(std::get<PatchGerado>(p)));
}

despacho::Resultado kl_marks_patch_save(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  const std::vector<SugestaoPatch> sugestoes = ler_sugestoes(a);
  const std::string sugerido = a.texto("nome_sugerido");
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(*c.app);
  // Built again from the disk: what is saved matches the file as it is now.
  auto gerado = gerar_patch(path, sugestoes, alcance::arquivo_sensivel(path), raizes);
  if (auto* e = std::get_if<ErroMarcas>(&gerado)) return falha(*e);
  const PatchGerado& p = std::get<PatchGerado>(gerado);
  // With no bytes to write the answer is null and no dialog opens. The page gets the same null
  // when the user cancels below.
  if (p.bytes.empty()) return despacho::sucesso(nullptr);

  framework::Destino d;
  d.titulo = platform::idioma_eh_portugues() ? "Exportar .patch" : "Export .patch";
  d.nome = nome_padrao(sugerido);
  d.filtro = "Patch";
  d.extensoes = {"patch", "diff"};
  // The dialog starts at the repository root when the patch is relative to it, otherwise in the
  // folder the patch came with.
  d.pasta_inicial = p.relativo_ao_repo ? p.raiz_do_repo : p.pasta;
  d.janela = c.rotulo;
  const framework::DestinoEscolhido resposta = c.app->escolher_destino(d);
  // A dialog that is already open is reported as an error, unlike a cancelled one, so this
  // alternative must be ruled out before the optional path is taken.
  if (std::holds_alternative<framework::SeletorJaAberto>(resposta))
    return falha(Io{std::string(framework::SELETOR_JA_ABERTO)});
  const std::optional<std::string>& escolhido = std::get<0>(resposta);
  if (!escolhido) return despacho::sucesso(nullptr);

  // These are the bytes built before the dialog opened, so an edit made to the file while the user
  // was choosing is not in them.
  auto gravado = gravar_patch(*escolhido, p.bytes, p.volume, p.indice, raizes);
  if (auto* e = std::get_if<ErroMarcas>(&gravado)) return falha(*e);
  platform::log_linha("[marcas] .patch exportado: " + std::to_string(p.bytes.size()) + " bytes, " +
                      std::to_string(p.excluidas) + " excluída(s)");
  // The path is converted because it may hold bytes that are not UTF-8, which a JSON string cannot
  // carry.
  return despacho::sucesso(platform::texto_do_caminho(std::get<std::string>(gravado)));
}

}  // namespace

const std::vector<despacho::Comando>& comandos() {
  using despacho::Forma;
  using despacho::TipoDeErro;
  // Built at the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<despacho::Comando> v = {
      {"kl_marks_get", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_get},
      {"kl_marks_save", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_save},
      {"kl_marks_adopt", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_adopt},
      {"kl_marks_clear_all", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_clear_all},
      {"kl_marks_patch", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_patch},
      {"kl_marks_patch_save", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_patch_save},
  };
  return v;
}

}  // namespace marcas
