#include "escrita/codificar.hpp"

#include "escrita/textos.hpp"
#include "codificacao/codificar.hpp"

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
  for (FimDeLinha f : {FimDeLinha::lf, FimDeLinha::crlf, FimDeLinha::cr, FimDeLinha::misto})
    if (nome_do_fim(f) == nome) return f;
  return std::nullopt;
}

std::string normalizar_fins_de_linha(std::string_view texto, FimDeLinha fim) {
  const std::string_view quebra = fim == FimDeLinha::crlf ? "\r\n" : fim == FimDeLinha::cr ? "\r" : "\n";
  std::string r;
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
    i = q + (texto[q] == '\r' && q + 1 < texto.size() && texto[q + 1] == '\n' ? 2 : 1);
  }
  return r;
}

Bytes codificar(std::string_view texto, std::string_view rotulo, bool bom) {
  auto r = codificacao::codificar(texto, rotulo, bom);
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

}  // namespace escrita
