#pragma once
// The Encoding Standard's indexes: pointer → code point for decoding, and the
// standard's "index pointer" lookups (code point → pointer) for encoding.
// The data sits compactly in indices_gerados.cpp and is expanded on first
// use, once per process; the tables are immutable afterwards, so any thread
// may read them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "codificacao/codificacoes.hpp"

namespace codificacao::indices {

// The generated data (indices_gerados.cpp). fluxo holds one token per 3
// characters of the base64 alphabet; see ferramentas/gerar_indices.mjs.
struct FonteDeIndice {
  std::string_view fluxo;
  std::size_t tamanho;
};
struct FaixaGb18030 {
  std::uint32_t ponteiro;
  std::uint32_t ponto;
};
extern const FonteDeIndice FONTE_JIS0208;
extern const FonteDeIndice FONTE_JIS0212;
extern const FonteDeIndice FONTE_EUC_KR;
extern const FonteDeIndice FONTE_GB18030;
extern const FonteDeIndice FONTE_BIG5;
extern const FonteDeIndice FONTE_UM_BYTE;  // the single-byte tables, 128 entries each
extern const std::array<std::string_view, 27> NOMES_UM_BYTE;  // their order in FONTE_UM_BYTE
extern const std::array<FaixaGb18030, 207> FAIXAS_GB18030;
extern const std::array<char16_t, 63> KATAKANA_ISO_2022_JP;

// Expands a token stream into its entries (0 where the index has none).
// Exposed for the tests; a malformed stream yields an empty vector.
std::vector<char32_t> expandir(const FonteDeIndice& fonte);

// Pointer → code point, 0 for a pointer without entry or out of range.
class Indice {
 public:
  explicit Indice(std::vector<char32_t> pontos) : pontos_(std::move(pontos)) {}
  char32_t ponto(std::size_t ponteiro) const { return ponteiro < pontos_.size() ? pontos_[ponteiro] : 0; }
  std::span<const char32_t> pontos() const { return pontos_; }

 private:
  std::vector<char32_t> pontos_;
};

const Indice& jis0208();
const Indice& jis0212();
const Indice& euc_kr();
const Indice& gb18030();
const Indice& big5();

// Code point → pointer. Which pointer a code point with several entries gets
// is decided when the table is built (the standard's rules per encoding).
class IndiceReverso {
 public:
  std::optional<std::size_t> ponteiro(char32_t ponto) const;

  // Entries whose pointer satisfies `aceitar`; the first pointer of a code
  // point wins, except for the code points in `ultimo_ponteiro`.
  static IndiceReverso construir(const Indice& indice, bool (*aceitar)(std::size_t ponteiro),
                                 std::span<const char32_t> ultimo_ponteiro = {});

 private:
  static constexpr std::uint16_t SEM = 0xFFFF;
  std::vector<std::uint16_t> bmp_ = std::vector<std::uint16_t>(0x10000, SEM);
  std::vector<std::pair<char32_t, std::uint16_t>> fora_do_bmp_;  // ordered by code point
};

// EUC-JP and ISO-2022-JP: the first pointer of jis0208.
const IndiceReverso& ponteiros_jis0208();
// Shift_JIS: jis0208 without pointers 8272..8835 (the duplicates that the
// IBM extensions further down already hold).
const IndiceReverso& ponteiros_shift_jis();
const IndiceReverso& ponteiros_euc_kr();
const IndiceReverso& ponteiros_gb18030();
// Big5: without the pointers below (0xA1 − 0x81) × 157, so that the Hong Kong
// extensions are never written; six code points take their last pointer.
const IndiceReverso& ponteiros_big5();

// The 128 code points of bytes 0x80..0xFF of a single-byte encoding (0 where
// a byte has none). Only for de_um_byte(codificacao).
std::span<const char32_t, 128> um_byte(Codificacao codificacao);

// The standard's "index gb18030 ranges code point" and "… pointer".
std::optional<char32_t> ponto_das_faixas_gb18030(std::uint32_t ponteiro);
std::uint32_t ponteiro_das_faixas_gb18030(char32_t ponto);

}  // namespace codificacao::indices
