#include "atualizacao/feed.hpp"

#include "atualizacao/rede.hpp"
#include "atualizacao/textos.hpp"
#include "atualizacao/versao.hpp"
#include "framework/json.hpp"
#include "platform/json_estrito.hpp"

namespace atualizacao {
namespace {

using framework::Json;

std::string texto_opcional(const Json& o, const char* chave) {
  auto it = o.find(chave);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

ResultadoDoFeed ler_feed(std::string_view texto, std::string_view versao_atual) {
  const auto doc = platform::ler_json_estrito(texto);
  if (!doc || !doc->is_object()) return FalhaDoFeed{std::string(FEED_ILEGIVEL)};
  auto v = doc->find("version");
  if (v == doc->end() || !v->is_string()) return FalhaDoFeed{std::string(FEED_ILEGIVEL)};
  const auto semantica = ler_semantica(v->get_ref<const std::string&>());
  if (!semantica) return FalhaDoFeed{VERSAO_INVALIDA.com({v->get_ref<const std::string&>()})};
  const auto atual = ler_semantica(versao_atual);
  if (atual && comparar(*semantica, *atual) <= 0) return SemNovidade{};

  Lancamento l;
  l.versao = texto_semantico(*semantica);
  l.notas = texto_opcional(*doc, "notes");
  l.data = texto_opcional(*doc, "pub_date");
  const Json* entrada = &*doc;
  if (auto p = doc->find("platforms"); p != doc->end()) {
    if (!p->is_object()) return FalhaDoFeed{std::string(FEED_ILEGIVEL)};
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
  l.url = url->get<std::string>();
  l.assinatura = assinatura->get<std::string>();
  if (!eh_https(l.url)) return FalhaDoFeed{SO_HTTPS.com({l.url})};
  return l;
}

}  // namespace atualizacao
