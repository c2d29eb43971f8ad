/*
 * Expands the packed index streams into lookup tables and answers lookups in both directions. Each
 * forward table is built by its accessor on first call; the reverse tables are then built from the
 * forward ones, with a filter and a tie rule that decide which pointer a repeated code point gets.
 * Single-byte encodings share one expanded block, cut into slices of 128. The four-byte part of
 * gb18030 has no table of entries, but is computed from a sorted list of ranges.
 */
#include "codificacao/indices.hpp"

#include <algorithm>

namespace codificacao::indices {

namespace {

// A token has 18 bits. Below this value it is a code point itself; from here up to VAZIOS it is a
// run continuing the previous code point, and from VAZIOS on a run of empty entries. The low 15
// bits hold the run length minus one.
constexpr std::uint32_t SEQUENCIA = 0x30000;
constexpr std::uint32_t VAZIOS = 0x38000;

constexpr int valor_base64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::vector<char32_t> expandir(const FonteDeIndice& fonte) {
  std::vector<char32_t> pontos;
  pontos.reserve(fonte.tamanho);
  const std::string_view f = fonte.fluxo;
  if (f.size() % 3 != 0) return {};
  char32_t anterior = 0;
  for (std::size_t i = 0; i < f.size(); i += 3) {
    const int a = valor_base64(f[i]), b = valor_base64(f[i + 1]), c = valor_base64(f[i + 2]);
    if (a < 0 || b < 0 || c < 0) return {};
    // "DBC" is 3, 1, 2 and gives 0x3042, a literal code point. "wAC" is 48, 0, 2 and gives
    // 0x30002, a run of three: after "DBC" it adds 0x3043, 0x3044 and 0x3045.
    const auto token = static_cast<std::uint32_t>((a << 12) | (b << 6) | c);
    std::size_t repeticoes = 1;
    if (token >= VAZIOS) {
      repeticoes = token - VAZIOS + 1;
      // Checked before inserting, so a bad stream cannot grow the table past its declared size.
      if (pontos.size() + repeticoes > fonte.tamanho) return {};
      pontos.insert(pontos.end(), repeticoes, 0);
      anterior = 0;
    } else if (token >= SEQUENCIA) {
      repeticoes = token - SEQUENCIA + 1;
      // A run needs a code point to continue from; at the start or after empty entries there is
      // none.
      if (anterior == 0 || pontos.size() + repeticoes > fonte.tamanho) return {};
      for (std::size_t k = 0; k < repeticoes; ++k) pontos.push_back(++anterior);
    } else {
      if (pontos.size() + 1 > fonte.tamanho) return {};
      pontos.push_back(token);
      anterior = token;
    }
  }
  // A stream that ends short is rejected too, since a missing token would leave later pointers out
  // of place.
  if (pontos.size() != fonte.tamanho) return {};
  return pontos;
}

const Indice& jis0208() {
  static const Indice indice(expandir(FONTE_JIS0208));
  return indice;
}
const Indice& jis0212() {
  static const Indice indice(expandir(FONTE_JIS0212));
  return indice;
}
const Indice& euc_kr() {
  static const Indice indice(expandir(FONTE_EUC_KR));
  return indice;
}
const Indice& gb18030() {
  static const Indice indice(expandir(FONTE_GB18030));
  return indice;
}
const Indice& big5() {
  static const Indice indice(expandir(FONTE_BIG5));
  return indice;
}

std::optional<std::size_t> IndiceReverso::ponteiro(char32_t ponto) const {
  if (ponto < 0x10000) {
    // Direct table for the BMP. SEM marks an absent entry, so 0xFFFF cannot serve as a real
    // pointer.
    const std::uint16_t p = bmp_[ponto];
    if (p == SEM) return std::nullopt;
    return p;
  }
  // The binary search relies on construir having sorted these pairs and left one per code point.
  auto it = std::lower_bound(fora_do_bmp_.begin(), fora_do_bmp_.end(), ponto,
                             [](const auto& entrada, char32_t c) { return entrada.first < c; });
  if (it == fora_do_bmp_.end() || it->first != ponto) return std::nullopt;
  return it->second;
}

IndiceReverso IndiceReverso::construir(const Indice& indice, bool (*aceitar)(std::size_t),
                                       std::span<const char32_t> ultimo_ponteiro) {
  IndiceReverso r;
  const auto pontos = indice.pontos();
  for (std::size_t p = 0; p < pontos.size(); ++p) {
    const char32_t c = pontos[p];
    // Zero means an empty entry; letting it through would give U+0000 a pointer.
    if (c == 0 || !aceitar(p)) continue;
    const bool ultimo = std::find(ultimo_ponteiro.begin(), ultimo_ponteiro.end(), c) != ultimo_ponteiro.end();
    const auto ponteiro = static_cast<std::uint16_t>(p);
    if (c < 0x10000) {
      // Pointers come in ascending order, so filling only empty slots keeps the first, while
      // overwriting for a listed code point leaves the last. With pointers 10 and 20, the result
      // is 10, or 20 if listed.
      if (r.bmp_[c] == SEM || ultimo) r.bmp_[c] = ponteiro;
    } else {
      r.fora_do_bmp_.emplace_back(c, ponteiro);
    }
  }
  // Stable, so that among equal code points the first pointer comes first;
  // then one entry per code point is kept.
  std::stable_sort(r.fora_do_bmp_.begin(), r.fora_do_bmp_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<char32_t, std::uint16_t>> unicos;
  for (const auto& e : r.fora_do_bmp_) {
    const bool ultimo = std::find(ultimo_ponteiro.begin(), ultimo_ponteiro.end(), e.first) != ultimo_ponteiro.end();
    if (!unicos.empty() && unicos.back().first == e.first) {
      // The same tie rule as for the BMP, applied to neighbours that the sort has brought
      // together.
      if (ultimo) unicos.back() = e;
    } else {
      unicos.push_back(e);
    }
  }
  r.fora_do_bmp_ = std::move(unicos);
  return r;
}

const IndiceReverso& ponteiros_jis0208() {
  static const IndiceReverso r = IndiceReverso::construir(jis0208(), [](std::size_t) { return true; });
  return r;
}

const IndiceReverso& ponteiros_shift_jis() {
  // The gap covers six whole rows of 94, since 8272 = 88 * 94 and 8835 = 94 * 94 - 1.
  static const IndiceReverso r =
      IndiceReverso::construir(jis0208(), [](std::size_t p) { return p < 8272 || p > 8835; });
  return r;
}

const IndiceReverso& ponteiros_euc_kr() {
  static const IndiceReverso r = IndiceReverso::construir(euc_kr(), [](std::size_t) { return true; });
  return r;
}

const IndiceReverso& ponteiros_gb18030() {
  static const IndiceReverso r = IndiceReverso::construir(gb18030(), [](std::size_t) { return true; });
  return r;
}

const IndiceReverso& ponteiros_big5() {
  static constexpr std::array<char32_t, 6> ULTIMOS{0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345};
  // The lower bound works out to 32 * 157 = 5024, the first pointer for lead byte 0xA1.
  static const IndiceReverso r = IndiceReverso::construir(
      big5(), [](std::size_t p) { return p >= (0xA1 - 0x81) * 157; }, ULTIMOS);
  return r;
}

std::span<const char32_t, 128> um_byte(Codificacao codificacao) {
  static const std::vector<char32_t> todas = expandir(FONTE_UM_BYTE);
  // Both ISO-8859-8 variants use the same byte table, which is stored under one name only.
  if (codificacao == Codificacao::iso_8859_8_i) codificacao = Codificacao::iso_8859_8;
  const std::string_view nome = nome_canonico(codificacao);
  std::size_t i = 0;
  while (i < NOMES_UM_BYTE.size() && NOMES_UM_BYTE[i] != nome) ++i;
  // The position of the name picks the slice: index 2 covers entries 256 to 383. The encoding must
  // therefore be listed in NOMES_UM_BYTE.
  return std::span<const char32_t, 128>(todas.data() + 128 * i, 128);
}

std::optional<char32_t> ponto_das_faixas_gb18030(std::uint32_t ponteiro) {
  // From 189000 to 1237575 there are 0xFFFFF steps, as many as from U+10000 to U+10FFFF.
  if ((ponteiro > 39419 && ponteiro < 189000) || ponteiro > 1237575) return std::nullopt;
  // A single exception outside the ranges; the reverse function must keep the matching one.
  if (ponteiro == 7457) return U'\uE7C7';
  // Finds the first range that starts beyond the pointer; the one before it contains the pointer,
  // and the offset into it carries over to the code point.
  auto it = std::upper_bound(FAIXAS_GB18030.begin(), FAIXAS_GB18030.end(), ponteiro,
                             [](std::uint32_t p, const FaixaGb18030& f) { return p < f.ponteiro; });
  --it;  // the first range starts at pointer 0
  return static_cast<char32_t>(it->ponto + (ponteiro - it->ponteiro));
}

// Does not check whether the code point has a two-byte code, so callers look in the index first,
// as codificar_gb18030 does. The code point must not lie below the first range.
std::uint32_t ponteiro_das_faixas_gb18030(char32_t ponto) {
  if (ponto == U'\uE7C7') return 7457;
  auto it = std::upper_bound(FAIXAS_GB18030.begin(), FAIXAS_GB18030.end(), ponto,
                             [](char32_t c, const FaixaGb18030& f) { return c < f.ponto; });
  --it;
  return it->ponteiro + (ponto - it->ponto);
}

}  // namespace codificacao::indices
