/*
 * Reads version texts in two ways and orders the results. The strict path goes through
 * ler_semantica, which refuses anything malformed, and its result feeds comparar and
 * texto_semantico. The loose path goes through partes_da_versao, which turns any text into
 * numbers, and partes_posteriores compares those. Both paths split with partir, whose pieces are
 * views into the caller's text and must not outlive it.
 */
#include "atualizacao/versao.hpp"

#include <algorithm>
#include <charconv>

namespace atualizacao {
namespace {

bool digito(char c) { return c >= '0' && c <= '9'; }
bool alfanumerico(char c) { return digito(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Accepts "0" and "10" but refuses "", "01", "1a" and a number above 18446744073709551615, which
// from_chars reports as out of range.
std::optional<std::uint64_t> numero_sem_zero_a_esquerda(std::string_view t) {
  if (t.empty() || !std::all_of(t.begin(), t.end(), digito)) return std::nullopt;
  if (t.size() > 1 && t[0] == '0') return std::nullopt;
  std::uint64_t v = 0;
  auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (erro != std::errc{} || fim != t.data() + t.size()) return std::nullopt;
  return v;
}

// Gives at least one piece and keeps empty ones: "1..2" gives "1", "" and "2", and "" gives one
// empty piece. The strict callers rely on this to notice a missing identifier or number.
std::vector<std::string_view> partir(std::string_view t, char sep) {
  std::vector<std::string_view> r;
  std::size_t inicio = 0;
  while (true) {
    const auto p = t.find(sep, inicio);
    r.push_back(t.substr(inicio, p == std::string_view::npos ? std::string_view::npos : p - inicio));
    if (p == std::string_view::npos) return r;
    inicio = p + 1;
  }
}

// The leading-zero rule applies to identifiers made of digits only, so "0a" passes either way.
// Pre-release text asks for it, build text does not: "-01" is refused, "+01" accepted.
bool identificadores_validos(std::string_view t, bool numeros_sem_zero) {
  for (std::string_view id : partir(t, '.')) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return alfanumerico(c) || c == '-'; }))
      return false;
    if (numeros_sem_zero && std::all_of(id.begin(), id.end(), digito) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

// Sets n to the length in bytes of the blank found, and leaves it alone when the answer is false.
bool espaco_unicode_no_inicio(std::string_view t, std::size_t& n) {
  // ASCII blanks and the common Unicode spaces (NBSP, the U+2000 block, line
  // and paragraph separators, ideographic space…): what a hand-written
  // version text may plausibly carry.
  static constexpr std::string_view ESPACOS[] = {
      "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
      "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  if (!t.empty() && (t[0] == ' ' || (t[0] >= '\t' && t[0] <= '\r'))) {
    n = 1;
    return true;
  }
  for (std::string_view e : ESPACOS)
    if (t.starts_with(e)) {
      n = e.size();
      return true;
    }
  return false;
}

// Tries endings of 1 to 3 bytes, 3 being the longest blank in the table. The blank must fill the
// whole ending: for "1 a" the ending " a" starts with a blank of length 1, not 2, so nothing is
// cut.
bool espaco_unicode_no_fim(std::string_view t, std::size_t& n) {
  for (std::size_t tam = 1; tam <= 3 && tam <= t.size(); ++tam) {
    std::size_t m = 0;
    if (espaco_unicode_no_inicio(t.substr(t.size() - tam), m) && m == tam) {
      n = tam;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<VersaoSemantica> ler_semantica(std::string_view t) {
  if (!t.empty() && (t[0] == 'v' || t[0] == 'V')) t.remove_prefix(1);
  VersaoSemantica v;
  // The "+" must be cut before the "-" is sought, since build text may hold hyphens: "1.0.0+a-b"
  // has build "a-b" and no pre-release.
  if (const auto mais = t.find('+'); mais != std::string_view::npos) {
    v.build = std::string(t.substr(mais + 1));
    if (!identificadores_validos(v.build, false)) return std::nullopt;
    t = t.substr(0, mais);
  }
  if (const auto menos = t.find('-'); menos != std::string_view::npos) {
    const std::string_view pre = t.substr(menos + 1);
    if (!identificadores_validos(pre, true)) return std::nullopt;
    for (std::string_view id : partir(pre, '.')) v.pre.emplace_back(id);
    t = t.substr(0, menos);
  }
  const auto partes = partir(t, '.');
  if (partes.size() != 3) return std::nullopt;
  std::uint64_t* alvos[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = numero_sem_zero_a_esquerda(partes[i]);
    if (!n) return std::nullopt;
    *alvos[i] = *n;
  }
  return v;
}

std::string texto_semantico(const VersaoSemantica& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  for (std::size_t i = 0; i < v.pre.size(); ++i) s += (i == 0 ? "-" : ".") + v.pre[i];
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

// Build text takes no part, so "1.0.0+1" and "1.0.0+2" compare equal. An example in rising order:
// 1.0.0-beta, 1.0.0-beta.2, 1.0.0-beta.11, 1.0.0.
int comparar(const VersaoSemantica& a, const VersaoSemantica& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (int c = cmp(a.major, b.major)) return c;
  if (int c = cmp(a.minor, b.minor)) return c;
  if (int c = cmp(a.patch, b.patch)) return c;
  // A version with a pre-release comes before the same version without one.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const std::string& x = a.pre[i];
    const std::string& y = b.pre[i];
    const bool nx = std::all_of(x.begin(), x.end(), digito), ny = std::all_of(y.begin(), y.end(), digito);
    // Numeric identifiers are compared as text, without conversion, so one too long for 64 bits
    // still orders properly.
    if (nx && ny) {
      // Digits only and no leading zero: the longer is the greater.
      if (int c = cmp(x.size(), y.size())) return c;
      if (int c = x.compare(y)) return c < 0 ? -1 : 1;
    } else if (nx != ny) {
      // A numeric identifier comes before one with letters or hyphens.
      return nx ? -1 : 1;
    } else if (int c = x.compare(y)) {
      return c < 0 ? -1 : 1;
    }
  }
  // All shared identifiers are equal here, so the longer list is the later one.
  return cmp(a.pre.size(), b.pre.size());
}

// Blanks go before the "v", so " v1.x.3b-rc" gives 1, 0, 3, while a blank after the "v" stays and
// makes the first number 0. An empty text gives a single 0.
std::vector<std::uint64_t> partes_da_versao(std::string_view t) {
  std::size_t n = 0;
  while (espaco_unicode_no_inicio(t, n)) t.remove_prefix(n);
  while (espaco_unicode_no_fim(t, n)) t.remove_suffix(n);
  while (!t.empty() && (t[0] == 'v' || t[0] == 'V')) t.remove_prefix(1);
  t = t.substr(0, t.find_first_of("-+"));
  std::vector<std::uint64_t> r;
  for (std::string_view peca : partir(t, '.')) {
    std::size_t fim = 0;
    while (fim < peca.size() && digito(peca[fim])) ++fim;
    std::uint64_t v = 0;
    if (fim > 0) {
      auto [p, erro] = std::from_chars(peca.data(), peca.data() + fim, v);
      if (erro != std::errc{}) v = 0;
    }
    r.push_back(v);
  }
  return r;
}

// The first difference decides: 1.69.1 is later than 1.69, but 1.69.0 is not, since equal versions
// answer false.
bool partes_posteriores(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::uint64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace atualizacao
