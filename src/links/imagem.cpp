/*
 * Turns an image a document points at into a "data:" address. The link rule opens the target, the
 * extension selects the media type, the size is held against the ceiling, and the bytes are read
 * from that same open file and encoded. A failure on the way ends the call with an ErroLeitura and
 * no partial image.
 */
#include "links/imagem.hpp"
#include "links/textos.hpp"
#include "platform/erro_do_sistema.hpp"

#include <glib.h>

#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/caminho.hpp"
#include "platform/texto_do_caminho.hpp"
#include "platform/gravar_atomico.hpp"
#include "links/resolver.hpp"
#include "platform/arquivo_regular.hpp"

namespace links {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> FORMATOS{{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"bmp", "image/bmp"},
    {"ico", "image/x-icon"},
    {"svg", "image/svg+xml"},
    {"avif", "image/avif"},
}};

std::string ascii_minusculo(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

alcance::ErroLeitura io(std::string m) { return alcance::erro_de_io(std::move(m)); }

}  // namespace

// The comparison is exact, so the caller lower-cases the extension first.
std::optional<std::string_view> tipo_de_imagem(std::string_view extensao) {
  for (const auto& [ext, tipo] : FORMATOS)
    if (ext == extensao) return tipo;
  return std::nullopt;
}

std::optional<std::string> extensao_da_imagem(std::string_view caminho) {
  const platform::Componentes c = platform::componentes(caminho);
  if (c.nomes.empty() || c.nomes.back() == "..") return std::nullopt;
  const std::string_view nome = c.nomes.back();
  const auto ponto = nome.rfind('.');
  // "a.tar.gz" gives "gz", while ".png" gives nothing because its dot begins the name.
  if (ponto == std::string_view::npos || ponto == 0) return std::nullopt;
  return std::string(nome.substr(ponto + 1));
}

std::variant<std::string, alcance::ErroLeitura> ler_imagem(std::string_view base, std::string_view src,
                                                           alcance::RaizesPermitidas& raizes) {
  auto resolvido = abrir_link(base, src, raizes);
  if (auto* erro = std::get_if<alcance::ErroLeitura>(&resolvido)) return std::move(*erro);
  const alcance::Aberto& alvo = std::get<alcance::Aberto>(resolvido);

  // Taken from the canonical path and not from the link's text. The original letter case is kept
  // for the refusal message; only the lookup uses lower case.
  const std::string extensao = extensao_da_imagem(alvo.canonico).value_or("");
  const auto tipo = tipo_de_imagem(ascii_minusculo(extensao));
  if (!tipo) return io(FORMATO_NAO_SUPORTADO.com({platform::texto_do_caminho(extensao)}));

  // The bytes come from the file the link rule judged.
  const platform::ArquivoAberto& arquivo = alvo.arquivo;
  if (arquivo.pasta() || !arquivo.legivel()) return io(std::string(alcance::NAO_APONTA_PARA_ARQUIVO));
  // st_size is signed: a negative value cast directly would turn into a huge one, so it is raised
  // to 0 first.
  const auto tamanho = static_cast<std::uint64_t>(std::max<off_t>(arquivo.metadados().st_size, 0));
  if (tamanho > TETO_DE_IMAGEM)
    return io(IMAGEM_GRANDE_DEMAIS.com({alcance::megabytes(tamanho)}));

  auto lido = arquivo.ler(TETO_DE_IMAGEM);
  if (!lido.ok()) return io(platform::texto_do_sistema(lido.erro()));
  const auto& bytes = lido.valor();
  // The file can grow after its size was looked up, so the read has a ceiling of its own and its
  // result is tested again.
  if (bytes.passou_do_teto)
    return io(IMAGEM_GRANDE_DEMAIS.com({alcance::megabytes(bytes.bytes.size())}));

  // GLib allocates the text, so g_free must release it. Every three bytes become four characters:
  // an image of exactly 10485760 bytes gives 13981016.
  std::unique_ptr<gchar, decltype(&g_free)> base64(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.bytes.data()), bytes.bytes.size()), &g_free);
  std::string r = "data:";
  r += *tipo;
  r += ";base64,";
  r += base64.get();
  return r;
}

}  // namespace links
