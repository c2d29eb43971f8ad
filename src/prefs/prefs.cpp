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

std::optional<std::string> escrever(const Prefs& p, const platform::ChamadasDoSistema& chamadas) {
  const auto caminho = configuracao::caminho_de_dados(ARQUIVO);
  if (!caminho) {
    const std::string erro(configuracao::SEM_PASTA_DE_DADOS);
    platform::log_linha("[prefs] não foi possível gravar prefs.json: " + erro);
    return erro;
  }
  if (auto erro = platform::gravar_atomico(*caminho, texto_do_arquivo(p), chamadas)) {
    platform::log_linha("[prefs] não foi possível gravar " + platform::escapar_controles(*caminho) + ": " +
                          platform::escapar_controles(erro->texto));
    return erro->texto;
  }
  return std::nullopt;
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

std::optional<std::string> gravar(Estado& e, const Prefs& p) {
  std::lock_guard mudanca(e.trava_de_mudanca);
  if (auto erro = escrever(p, e.chamadas)) return erro;
  guardar(e, p);
  return std::nullopt;
}

std::optional<std::string> alterar(Estado& e, const std::function<void(Prefs&)>& mudar) {
  std::lock_guard mudanca(e.trava_de_mudanca);
  Prefs p = ler(e);
  mudar(p);
  if (auto erro = escrever(p, e.chamadas)) return erro;
  guardar(e, p);
  return std::nullopt;
}

}  // namespace prefs
