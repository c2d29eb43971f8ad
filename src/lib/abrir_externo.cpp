/*
 * Passes a link to the system browser once it clears a fixed row of gates: trimming, scheme,
 * length, then rate. A refusal returns its text at once, so later gates and the browser are not
 * reached. The times of recent openings are the only state that changes between calls, and they
 * are read and written under one mutex.
 */
#include "lib/abrir_externo.hpp"

#include "lib/textos.hpp"
#include "platform/log.hpp"
#include "platform/utf8.hpp"

namespace lib {

namespace {

constexpr std::size_t CARACTERES_NO_LOG = 200;

// Length of the UTF-8 sequence at `t[i]` and its scalar value; a byte that
// begins no valid sequence counts as one unit with no value (never blank).
std::size_t proximo_escalar(std::string_view t, std::size_t i, char32_t& cp) {
  const std::size_t n = platform::ler_escalar_utf8(t.substr(i), cp);
  if (n) return n;
  // Lies above the last Unicode scalar, so eh_espaco matches none of its ranges. The step of 1
  // returned with it keeps the callers' loops moving over broken bytes.
  cp = 0xFFFFFFFF;
  return 1;
}

// The Unicode White_Space property.
bool eh_espaco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool comeca_com_esquema_web(std::string_view endereco) {
  // Only ASCII letters fold: a non-ASCII look-alike must not pass as "http".
  auto minusculo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  auto comeca_com = [&](std::string_view prefixo) {
    if (endereco.size() < prefixo.size()) return false;
    for (std::size_t i = 0; i < prefixo.size(); ++i) {
      if (minusculo(endereco[i]) != prefixo[i]) return false;
    }
    return true;
  };
  return comeca_com("http://") || comeca_com("https://");
}

}  // namespace

std::string_view aparar_espacos(std::string_view texto) {
  // A start equal to the size means no visible character was found yet. For two blanks, "ab" and
  // one blank, inicio becomes 2 and fim 4, giving "ab". The result views the caller's text and
  // must not outlive it.
  std::size_t inicio = texto.size(), fim = 0;
  for (std::size_t i = 0; i < texto.size();) {
    char32_t cp;
    const std::size_t n = proximo_escalar(texto, i, cp);
    if (!eh_espaco(cp)) {
      if (inicio == texto.size()) inicio = i;
      fim = i + n;
    }
    i += n;
  }
  if (inicio == texto.size()) return {};
  return texto.substr(inicio, fim - inicio);
}

// Cuts only between whole sequences: 300 two-byte characters are cut at byte 400, and the suffix
// reports all 600 bytes.
std::string encurtar_para_log(std::string_view endereco) {
  std::size_t corte = 0;
  std::size_t caracteres = 0;
  while (corte < endereco.size() && caracteres < CARACTERES_NO_LOG) {
    char32_t cp;
    corte += proximo_escalar(endereco, corte, cp);
    ++caracteres;
  }
  if (corte == endereco.size()) return std::string(endereco);
  std::string s(endereco.substr(0, corte));
  s += "… (";
  s += std::to_string(endereco.size());
  s += " bytes no total)";
  return s;
}

AberturaExterna::AberturaExterna(Relogio relogio, Registrar registrar)
    : relogio_(std::move(relogio)), registrar_(std::move(registrar)) {}

bool AberturaExterna::reservar_vez() {
  std::lock_guard trava(trava_);
  const Instante agora = relogio_();
  // An opening exactly 10 seconds old no longer counts. After eight openings at second 0, a ninth
  // is refused until second 10.
  std::erase_if(aberturas_, [&](Instante t) { return agora - t >= JANELA; });
  if (aberturas_.size() >= ABERTURAS_POR_JANELA) return false;
  // Recorded under the same lock as the count, so two callers cannot both take the last place.
  // Refused tries are not recorded and do not lengthen the wait.
  aberturas_.push_back(agora);
  return true;
}

platform::Feito AberturaExterna::abrir(std::string_view url, const Abridor& abridor) {
  const std::string_view endereco = aparar_espacos(url);
  if (!comeca_com_esquema_web(endereco)) return platform::falha(std::string(SO_HTTP));

  // The address comes from a page: its inner control characters must not
  // break or forge log lines.
  auto para_log = [&] { return platform::escapar_controles(encurtar_para_log(endereco)); };

  // Checked before reservar_vez, so an overlong address uses up no place in the window.
  if (endereco.size() > MAIOR_ENDERECO) {
    registrar_("[saida] recusada por tamanho (" + std::to_string(endereco.size()) +
               " bytes): " + para_log());
    return platform::falha(std::string(LINK_COMPRIDO));
  }
  if (!reservar_vez()) {
    registrar_("[saida] recusada por frequência: " + para_log());
    return platform::falha(std::string(LINKS_DEMAIS));
  }
  registrar_("[saida] navegador: " + para_log());
  // The place stays taken even if the browser call fails.
  return abridor(std::string(endereco));
}

AberturaExterna& abertura_do_processo() {
  static AberturaExterna abertura(std::chrono::steady_clock::now, platform::log_linha);
  return abertura;
}

}  // namespace lib
