/*
 * Converts the editor's text to disk bytes in two steps: line breaks first, then encoding and
 * byte-order mark. Breaks come first because they are searched for as single bytes in the incoming
 * text, which the target encoding may not allow. One overload returns its own string; the other
 * skips whichever step would change nothing and returns a view.
 */
#include "escrita/codificar.hpp"

#include "escrita/textos.hpp"
#include "codificacao/codificar.hpp"
#include "codificacao/rotulos.hpp"

namespace escrita {

std::string_view nome_do_fim(FimDeLinha f) {
  switch (f) {
    case FimDeLinha::lf: return "lf";
    case FimDeLinha::crlf: return "crlf";
    case FimDeLinha::cr: return "cr";
    case FimDeLinha::misto: break;
  }
  return "misto";
}

std::optional<FimDeLinha> fim_pelo_nome(std::string_view nome) {
  // Searching through nome_do_fim keeps both directions on one set of names; an unknown name gives
  // nothing.
  for (FimDeLinha f : {FimDeLinha::lf, FimDeLinha::crlf, FimDeLinha::cr, FimDeLinha::misto})
    if (nome_do_fim(f) == nome) return f;
  return std::nullopt;
}

std::string normalizar_fins_de_linha(std::string_view texto, FimDeLinha fim) {
  const std::string_view quebra = fim == FimDeLinha::crlf ? "\r\n" : fim == FimDeLinha::cr ? "\r" : "\n";
  std::string r;
  // CR LF can add a byte per break; the extra sixteenth covers one break in 16 bytes, and a text
  // with more just reallocates.
  r.reserve(fim == FimDeLinha::crlf ? texto.size() + texto.size() / 16 : texto.size());
  // Runs without a break are copied whole: a text is mostly such runs.
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t q = texto.find_first_of("\r\n", i);
    if (q == std::string_view::npos) {
      r.append(texto.substr(i));
      break;
    }
    r.append(texto.substr(i, q - i));
    r.append(quebra);
    // CR LF is consumed as one break: in "a\r\nb" q is 1 and i becomes 3. A CR at the very end
    // steps by 1, and the length test keeps the look-ahead inside the text.
    i = q + (texto[q] == '\r' && q + 1 < texto.size() && texto[q + 1] == '\n' ? 2 : 1);
  }
  return r;
}

namespace {

// Whether every break of `texto` already is `fim`'s: normalising would copy
// it unchanged.
bool fins_ja_sao(std::string_view texto, FimDeLinha fim) {
  if (fim == FimDeLinha::lf || fim == FimDeLinha::misto) return texto.find('\r') == std::string_view::npos;
  if (fim == FimDeLinha::cr) return texto.find('\n') == std::string_view::npos;
  // Stepping by 2 passes over a whole CR LF, so an LF found here has no CR before it and fails the
  // test, as does a CR at the end. A text without breaks passes.
  for (std::size_t q = texto.find_first_of("\r\n"); q != std::string_view::npos; q = texto.find_first_of("\r\n", q + 2))
    if (texto[q] != '\r' || q + 1 == texto.size() || texto[q + 1] != '\n') return false;
  return true;
}

}  // namespace

Bytes codificar(std::string_view texto, std::string_view rotulo, bool bom) {
  auto r = codificacao::codificar(texto, rotulo, bom);
  // The encoder's own error kinds are mapped below to the writer's; muito_grande leaves the switch
  // and becomes MuitoGrande.
  if (auto* b = std::get_if<std::string>(&r)) return std::move(*b);
  const auto& e = std::get<codificacao::ErroDeCodificacao>(r);
  using T = codificacao::ErroDeCodificacao::Tipo;
  switch (e.tipo) {
    case T::desconhecida: return Io{CODIFICACAO_DESCONHECIDA.com({e.codificacao})};
    case T::nao_suportada: return Io{CODIFICACAO_NAO_SUPORTADA.com({e.codificacao})};
    case T::caractere_sem_mapa: return CaractereSemMapa{e.caractere, e.codificacao};
    case T::muito_grande: break;
  }
  return MuitoGrande{};
}

Bytes codificar_para_disco(std::string_view texto, std::string_view rotulo, bool bom, FimDeLinha fim) {
  return codificar(normalizar_fins_de_linha(texto, fim), rotulo, bom);
}

std::variant<std::string_view, ErroEscrita> codificar_para_disco(std::string_view texto, std::string_view rotulo,
                                                                 bool bom, FimDeLinha fim,
                                                                 std::string& armazenamento) {
  const bool utf8 = codificacao::procurar_rotulo(rotulo) == codificacao::Codificacao::utf_8;
  const bool normalizado = fins_ja_sao(texto, fim);
  // The view points into the caller's texto, which must outlive it; armazenamento is left
  // untouched.
  if (utf8 && !bom && normalizado) return texto;
  std::string_view fonte = texto;
  std::string normalizada;
  if (!normalizado) {
    normalizada = normalizar_fins_de_linha(texto, fim);
    fonte = normalizada;
  }
  // Encoding UTF-8 without a mark would only copy the normalised text again.
  if (utf8 && !bom) {
    // The local string would die on return, so it moves to the caller's storage. The view is taken
    // after the move, since moving a short string changes where its bytes are.
    armazenamento = std::move(normalizada);
    return std::string_view(armazenamento);
  }
  Bytes b = codificar(fonte, rotulo, bom);
  // On failure armazenamento keeps its earlier content.
  if (auto* e = std::get_if<ErroEscrita>(&b)) return std::move(*e);
  armazenamento = std::move(std::get<std::string>(b));
  return std::string_view(armazenamento);
}

}  // namespace escrita
