/*
 * Turns one writing failure into the forms its consumers need: a tag, a tagged error for the
 * dispatcher, a JSON object for the page and a debug text. The alternative's index in the variant
 * picks its names from two parallel tables, and a single field extractor feeds both the tagged
 * error and the debug text, so both show the same fields in the same order. A second part builds
 * file-system failures from an errno or a ready text and reduces them to a writing error.
 */
#include "escrita/erro.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace escrita {
namespace {

// Looked up by the variant's index(), so the order must be that of the alternatives in
// ErroEscrita: index 4 is JaEmEdicao and yields "ja_em_edicao". Two swapped entries would still
// compile and give the wrong tag.
constexpr std::array<std::string_view, 19> TIPOS{
    "edicao_indisponivel", "edicao_desligada", "nao_desbloqueado", "caminho_negado", "ja_em_edicao",
    "fora_da_cerca",       "conflito",         "eol_misto",        "caractere_sem_mapa", "limite",
    "nada_a_salvar",       "somente_leitura",  "nuvem",            "decode_perda",   "arquivo_sumiu",
    "movido",              "muito_grande",     "io",               "rascunhos_cheios"};

constexpr std::array<std::string_view, 19> NOMES{
    "EdicaoIndisponivel", "EdicaoDesligada", "NaoDesbloqueado", "CaminhoNegado",    "JaEmEdicao",
    "ForaDaCerca",        "Conflito",        "EolMisto",        "CaractereSemMapa", "Limite",
    "NadaASalvar",        "SomenteLeitura",  "Nuvem",           "DecodePerda",      "ArquivoSumiu",
    "Movido",             "MuitoGrande",     "Io",              "RascunhosCheios"};

// Ties the count, not the order, to the variant: a new alternative stops the build until TIPOS
// grows, and NOMES has to grow with it.
static_assert(std::variant_size_v<ErroEscrita> == TIPOS.size());

using Valor = despacho::ErroMarcado::Valor;
using Campos = decltype(despacho::ErroMarcado::campos);

// A case without fields matches no branch and gives an empty list, which depuracao takes as the
// sign to write the name alone.
Campos campos(const ErroEscrita& e) {
  Campos c;
  if (auto* v = std::get_if<JaEmEdicao>(&e)) {
    c.push_back({"label", v->label});
  } else if (auto* v = std::get_if<Conflito>(&e)) {
    c.push_back({"modified", v->modified});
    c.push_back({"size", v->size});
    c.push_back({"hash", v->hash});
  } else if (auto* v = std::get_if<EolMisto>(&e)) {
    // The counters have 32 bits; the explicit widening selects the uint64_t alternative of the
    // value, the one depuracao reads last.
    c.push_back({"lf", std::uint64_t{v->lf}});
    c.push_back({"crlf", std::uint64_t{v->crlf}});
    c.push_back({"cr", std::uint64_t{v->cr}});
    c.push_back({"mudam", std::uint64_t{v->mudam}});
  } else if (auto* v = std::get_if<CaractereSemMapa>(&e)) {
    c.push_back({"caractere", v->caractere});
    c.push_back({"codificacao", v->codificacao});
  } else if (auto* v = std::get_if<Limite>(&e)) {
    c.push_back({"segundos", std::uint64_t{v->segundos}});
  } else if (auto* v = std::get_if<Io>(&e)) {
    c.push_back({"msg", v->msg});
  } else if (auto* v = std::get_if<RascunhosCheios>(&e)) {
    c.push_back({"motivo", v->motivo});
  }
  return c;
}

std::string hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%x", v);
  return b;
}

std::string entre_aspas(const std::string& s) {
  std::string r = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    // Each `continue` here advances the outer loop, so a character with a short escape skips the
    // generic tests below.
    switch (ch) {
      case '\0': r += "\\0"; continue;
      case '\t': r += "\\t"; continue;
      case '\r': r += "\\r"; continue;
      case '\n': r += "\\n"; continue;
      case '"': r += "\\\""; continue;
      case '\\': r += "\\\\"; continue;
      default: break;
    }
    if (ch < 0x20 || ch == 0x7f) {
      r += "\\u{" + hex(ch) + "}";
    } else if (ch == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
      // C1 controls, U+0080 to U+009F.
      r += "\\u{" + hex(static_cast<unsigned char>(s[i + 1])) + "}";
      ++i;
    } else {
      r += static_cast<char>(ch);
    }
  }
  return r + "\"";
}

std::string numero(double v) {
  // JSON has no notation for NaN or the infinities, so they are spelled out before the serializer
  // sees the number.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return framework::Json(v).dump();
}

}  // namespace

std::string texto_depurado(const std::string& s) { return entre_aspas(s); }

std::string_view tipo(const ErroEscrita& e) { return TIPOS[e.index()]; }

despacho::ErroMarcado marcado(const ErroEscrita& e) { return {std::string(tipo(e)), campos(e)}; }

framework::Json json(const ErroEscrita& e) { return despacho::json(marcado(e)); }

std::string depuracao(const ErroEscrita& e) {
  std::string r(NOMES[e.index()]);
  const Campos c = campos(e);
  if (c.empty()) return r;
  r += " { ";
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i) r += ", ";
    r += c[i].first;
    r += ": ";
    const Valor& v = c[i].second;
    // Whatever is neither a string nor a double has to be a uint64_t: std::get throws on any other
    // alternative, so a new kind of value needs its own branch.
    if (auto* s = std::get_if<std::string>(&v)) r += entre_aspas(*s);
    else if (auto* d = std::get_if<double>(&v)) r += numero(*d);
    else r += std::to_string(std::get<std::uint64_t>(v));
  }
  return r + " }";
}

}  // namespace escrita

#include <cerrno>

#include "platform/erro_do_sistema.hpp"

namespace escrita {

FalhaDeArquivo falha_do_sistema(int codigo) { return {codigo, platform::texto_do_sistema(codigo), false}; }

// The code still decides the case in erro_de_arquivo: with 0 the text survives as Io, with ENOENT
// the result is ArquivoSumiu and the text is dropped.
FalhaDeArquivo falha_com_texto(std::string texto, int codigo) { return {codigo, std::move(texto), false}; }

FalhaDeArquivo arquivo_mudou() { return {0, std::string(ARQUIVO_MUDOU), true}; }

ErroEscrita erro_de_arquivo(const FalhaDeArquivo& f) {
  // Tested before the code, because arquivo_mudou carries code 0 and would otherwise end as Io.
  if (f.mudou) return Conflito{0, 0, ""};
  // ENOTDIR: a name on the way is no longer a folder, the file is gone all the same.
  if (f.codigo == ENOENT || f.codigo == ENOTDIR) return ArquivoSumiu{};
  return Io{f.texto};
}

}  // namespace escrita
