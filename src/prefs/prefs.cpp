#include "prefs/prefs.hpp"

#include "configuracao/textos.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/log.hpp"
#include "configuracao/dados.hpp"

namespace prefs {

namespace {

constexpr std::string_view ARQUIVO = "prefs.json";
// The chosen editor's path (PATH_MAX bytes) and name (from a desktop entry
// of at most 512 KiB) are the file's only long texts: written six bytes for
// each of theirs, as JSON may, they stay under this.
constexpr std::uint64_t TETO_DO_ARQUIVO = 4u << 20;

Prefs carregar() {
  return configuracao::ler_dados(ARQUIVO, "prefs", TETO_DO_ARQUIVO, ler_texto).value_or(Prefs{});
}

platform::Feito escrever(const Prefs& p, const platform::ChamadasDoSistema& chamadas) {
  const auto caminho = configuracao::caminho_de_dados(ARQUIVO);
  if (!caminho) {
    const std::string erro(configuracao::SEM_PASTA_DE_DADOS);
    platform::log_linha("[prefs] não foi possível gravar prefs.json: " + erro);
    return platform::falha(erro);
  }
  if (auto erro = platform::gravar_atomico(*caminho, texto_do_arquivo(p), chamadas)) {
    platform::log_linha("[prefs] não foi possível gravar " + platform::escapar_controles(*caminho) + ": " +
                          platform::escapar_controles(erro->texto));
    return platform::falha(erro->texto);
  }
  return {};
}

void guardar(Estado& e, const Prefs& p) {
  std::lock_guard lk(e.trava);
  e.guardado = p;
}

}  // namespace

Prefs ler(Estado& e) {
  std::lock_guard lk(e.trava);
  if (!e.guardado) e.guardado = carregar();
  return *e.guardado;
}

platform::Feito gravar(Estado& e, const Prefs& p) {
  std::lock_guard mudanca(e.trava_de_mudanca);
  auto escrito = escrever(p, e.chamadas);
  if (escrito.ok()) guardar(e, p);
  return escrito;
}

platform::Feito alterar(Estado& e, const std::function<void(Prefs&)>& mudar) {
  std::lock_guard mudanca(e.trava_de_mudanca);
  Prefs p = ler(e);
  mudar(p);
  auto escrito = escrever(p, e.chamadas);
  if (escrito.ok()) guardar(e, p);
  return escrito;
}

}  // namespace prefs
