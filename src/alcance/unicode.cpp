/*
 * Lower-cases, composes and trims UTF-8 text with GLib. The first two operations share a scheme:
 * pure ASCII returns early without decoding, and other input first passes through
 * platform::texto_do_caminho, because the GLib decoding calls that follow expect valid UTF-8.
 * Trimming works on the raw bytes instead, validates each character itself and returns a view into
 * the caller's memory.
 */
#include "alcance/unicode.hpp"

#include <glib.h>

#include <memory>
#include <vector>

#include "platform/texto_do_caminho.hpp"

namespace alcance {

namespace {

constexpr gunichar SIGMA_MAIUSCULO = 0x03A3;
constexpr gunichar SIGMA = 0x03C3;
constexpr gunichar SIGMA_FINAL = 0x03C2;
constexpr gunichar I_COM_PONTO = 0x0130;

bool ascii(std::string_view t) {
  for (char c : t)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void anexar(std::string& s, gunichar c) {
  // Six bytes is the most g_unichar_to_utf8 writes. It adds no terminator, so the returned length
  // decides how much is appended.
  char buf[6];
  s.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(c, buf)));
}

// Marks and the like that the final-sigma rule looks through.
bool ignoravel(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_FORMAT:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_MODIFIER_SYMBOL:
      return true;
    default:
      return c == '\'' || c == '.' || c == ':' || c == 0x00B7 || c == 0x2019 || c == 0x00AD;
  }
}

bool com_caixa(gunichar c) { return g_unichar_isupper(c) || g_unichar_islower(c) || g_unichar_istitle(c); }

}  // namespace

std::string minusculas(std::string_view entrada) {
  if (ascii(entrada)) {
    std::string s(entrada);
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }
  const std::string texto = platform::texto_do_caminho(entrada);
  std::vector<gunichar> cps;
  // The byte count is an upper bound for the number of code points.
  cps.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); i += static_cast<unsigned char>(g_utf8_skip[static_cast<guchar>(texto[i])]))
    cps.push_back(g_utf8_get_char(texto.data() + i));
  std::string s;
  s.reserve(texto.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const gunichar c = cps[i];
    if (c == I_COM_PONTO) {
      // The full mapping of U+0130 is two code points, i and a combining dot above, which
      // g_unichar_tolower cannot return as its single result.
      s += 'i';
      anexar(s, 0x0307);
    } else if (c == SIGMA_MAIUSCULO) {
      std::size_t a = i;
      while (a > 0 && ignoravel(cps[a - 1])) --a;
      std::size_t d = i + 1;
      while (d < cps.size() && ignoravel(cps[d])) ++d;
      // Final means a cased letter before and none after, marks skipped on both sides. In "ΟΔΟΣ"
      // the sigma has i = 3, a = 3 and d = 4, the end, so it becomes ς; in "ΣΑ" a is 0, so it
      // becomes σ.
      const bool final = a > 0 && com_caixa(cps[a - 1]) && !(d < cps.size() && com_caixa(cps[d]));
      anexar(s, final ? SIGMA_FINAL : SIGMA);
    } else {
      anexar(s, g_unichar_tolower(c));
    }
  }
  return s;
}

std::string composto(std::string_view entrada) {
  if (ascii(entrada)) return std::string(entrada);
  const std::string texto = platform::texto_do_caminho(entrada);
  std::unique_ptr<gchar, decltype(&g_free)> r(
      g_utf8_normalize(texto.data(), static_cast<gssize>(texto.size()), G_NORMALIZE_NFC), &g_free);
  if (!r) return texto;
  return std::string(r.get());
}

std::string_view sem_espacos_nas_pontas(std::string_view t) {
  auto espaco_no_inicio = [&](std::size_t& n) {
    const gunichar c = g_utf8_get_char_validated(t.data(), static_cast<gssize>(t.size()));
    // The values -1 and -2 report an invalid and an incomplete sequence, not characters. Either
    // one ends the trimming, so malformed bytes stay in the result.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) return false;
    n = static_cast<std::size_t>(g_utf8_next_char(t.data()) - t.data());
    return true;
  };
  std::size_t n = 0;
  while (!t.empty() && espaco_no_inicio(n)) t.remove_prefix(n);
  while (!t.empty()) {
    const char* fim = t.data() + t.size();
    const char* antes = g_utf8_find_prev_char(t.data(), fim);
    // Null means no start byte was found going back, as when only continuation bytes are left.
    if (!antes) break;
    const gunichar c = g_utf8_get_char_validated(antes, fim - antes);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) break;
    t.remove_suffix(static_cast<std::size_t>(fim - antes));
  }
  return t;
}

}  // namespace alcance
