/*
 * Turns the feed's answer into a release, no news or a failure. The version is read first, and a
 * release that is not later ends the reading there; only for a later one is the package's entry
 * chosen and its address and signature looked at. Each text's length is tested before the text is
 * used.
 */
#include "atualizacao/feed.hpp"

#include <initializer_list>
#include <optional>
#include <utility>

#include "atualizacao/rede.hpp"
#include "atualizacao/textos.hpp"
#include "atualizacao/versao.hpp"
#include "framework/json.hpp"
#include "platform/json_estrito.hpp"

namespace atualizacao {
namespace {

using framework::Json;

// A missing field and one of another type both read as empty, so neither notes nor date refuses a
// release that way.
std::string texto_opcional(const Json& o, const char* chave) {
  auto it = o.find(chave);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

using Tetos = std::initializer_list<std::pair<const char*, std::size_t>>;

// Checked before a text is read as a version, kept, announced or logged.
std::optional<FalhaDoFeed> longo_demais(const Json& o, Tetos tetos) {
  for (const auto& [chave, teto] : tetos) {
    auto it = o.find(chave);
    // Bytes are counted, and the ceiling itself is allowed: a version of 256 passes, 257 fails. A
    // missing or non-text field passes here; the caller checks the ones it requires.
    if (it != o.end() && it->is_string() && it->get_ref<const std::string&>().size() > teto)
      return FalhaDoFeed{TEXTO_LONGO_DEMAIS.com({chave, std::to_string(teto)})};
  }
  return std::nullopt;
}

}  // namespace

ResultadoDoFeed ler_feed(std::string_view texto, std::string_view versao_atual) {
  const auto doc = platform::ler_json_estrito(texto);
  if (!doc || !doc->is_object()) return FalhaDoFeed{std::string(FEED_ILEGIVEL)};
  auto v = doc->find("version");
  if (v == doc->end() || !v->is_string()) return FalhaDoFeed{std::string(FEED_ILEGIVEL)};
  if (auto f = longo_demais(*doc, {{"version", TETO_DA_VERSAO}, {"notes", TETO_DAS_NOTAS}, {"pub_date", TETO_DA_DATA}}))
    return *f;
  const auto semantica = ler_semantica(v->get_ref<const std::string&>());
  if (!semantica) return FalhaDoFeed{VERSAO_INVALIDA.com({v->get_ref<const std::string&>()})};
  const auto atual = ler_semantica(versao_atual);
  // With 1.4.0 running, 1.4.0 and 1.3.9 are no news. When the running version cannot be read, any
  // valid release counts as later.
  if (atual && comparar(*semantica, *atual) <= 0) return SemNovidade{};

  Lancamento l;
  l.versao = texto_semantico(*semantica);
  l.notas = texto_opcional(*doc, "notes");
  l.data = texto_opcional(*doc, "pub_date");
  const Json* entrada = &*doc;
  if (auto p = doc->find("platforms"); p != doc->end()) {
    if (!p->is_object()) return FalhaDoFeed{std::string(FEED_ILEGIVEL)};
    // Once platforms exists, an address at the top level no longer counts. The first key present
    // is final: if its entry lacks an address, the next key is not tried.
    entrada = nullptr;
    for (std::string_view chave : CHAVES_DE_PLATAFORMA)
      if (auto e = p->find(std::string(chave)); e != p->end()) {
        entrada = &*e;
        break;
      }
    if (!entrada) return FalhaDoFeed{std::string(SEM_PACOTE)};
  }
  if (!entrada->is_object()) return FalhaDoFeed{std::string(FEED_ILEGIVEL)};
  auto url = entrada->find("url");
  auto assinatura = entrada->find("signature");
  if (url == entrada->end() || !url->is_string() || assinatura == entrada->end() || !assinatura->is_string())
    return FalhaDoFeed{std::string(SEM_PACOTE)};
  if (auto f = longo_demais(*entrada, {{"url", TETO_DA_URL}, {"signature", TETO_DA_ASSINATURA}})) return *f;
  l.url = url->get<std::string>();
  l.assinatura = assinatura->get<std::string>();
  if (!eh_https(l.url)) return FalhaDoFeed{SO_HTTPS.com({l.url})};
  return l;
}

}  // namespace atualizacao
