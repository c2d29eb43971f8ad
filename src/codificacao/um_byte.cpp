#include "codificacao/um_byte.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "codificacao/decodificar.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

namespace {

// Each byte's character already written as UTF-8, so decoding is a table
// copy per byte with no branching on the character.
struct TabelaDeDecodificacao {
  std::array<std::array<char, 4>, 256> utf8{};
  std::array<std::uint8_t, 256> comprimento{};
  std::array<bool, 256> vazio{};
  // Decoded and encoded again, the byte is another one: its character is
  // listed twice in the index, and the encoder takes the first.
  std::array<bool, 256> volta_outro{};
};

// The encoder's view: (code point, byte) ordered by code point.
using TabelaDeCodificacao = std::array<std::pair<char32_t, std::uint8_t>, 128>;

// Below U+0800 (one or two bytes of UTF-8: the Latin, Greek, Cyrillic,
// Hebrew and Arabic letters) the byte is looked up directly; 0 is no byte,
// as every character found here takes a byte from 0x80 up.
constexpr char32_t CURTOS = 0x800;

struct Tabelas {
  std::array<TabelaDeDecodificacao, 40> decodificar;
  std::array<TabelaDeCodificacao, 40> codificar;
  std::array<std::uint8_t, 40> entradas_de_codificacao{};
  std::array<std::array<std::uint8_t, CURTOS>, 40> byte_do_curto{};
};

char32_t ponto_do_byte(Codificacao c, unsigned byte) {
  if (byte < 0x80) return byte;
  if (c == Codificacao::x_user_defined) return 0xF780 + byte - 0x80;
  return indices::um_byte(c)[byte - 0x80];
}

// About 100 KiB: built on the heap, as the first call may come from a worker
// thread with a small stack.
const Tabelas& tabelas() {
  static const std::unique_ptr<const Tabelas> tabelas = [] {
    auto t = std::make_unique<Tabelas>();
    for (const Codificacao c : todas_as_codificacoes()) {
      if (!de_um_byte(c) && c != Codificacao::x_user_defined) continue;
      const auto i = static_cast<std::size_t>(c);
      auto& d = t->decodificar[i];
      auto& e = t->codificar[i];
      std::uint8_t n = 0;
      for (unsigned b = 0; b < 256; ++b) {
        const char32_t ponto = ponto_do_byte(c, b);
        std::string u;
        if (ponto == 0 && b != 0) {
          u = SUBSTITUTO_UTF8;
          d.vazio[b] = true;
        } else {
          acrescentar_utf8(u, ponto);
          if (b >= 0x80) e[n++] = {ponto, static_cast<std::uint8_t>(b)};
        }
        std::memcpy(d.utf8[b].data(), u.data(), u.size());
        d.comprimento[b] = static_cast<std::uint8_t>(u.size());
      }
      // The first byte of a code point listed twice wins, as the standard's
      // index pointer takes the first pointer.
      std::stable_sort(e.begin(), e.begin() + n, [](const auto& a, const auto& b) { return a.first < b.first; });
      t->entradas_de_codificacao[i] = n;
      for (std::uint8_t k = n; k-- > 0;)
        if (e[k].first < CURTOS) t->byte_do_curto[i][e[k].first] = e[k].second;
      for (unsigned b = 0x80; b < 256; ++b) {
        if (d.vazio[b]) continue;
        const char32_t ponto = ponto_do_byte(c, b);
        const auto it = std::lower_bound(e.begin(), e.begin() + n, ponto,
                                         [](const auto& par, char32_t x) { return par.first < x; });
        d.volta_outro[b] = it == e.begin() + n || it->first != ponto || it->second != b;
      }
    }
    return std::unique_ptr<const Tabelas>(std::move(t));
  }();
  return *tabelas;
}

inline std::uint64_t carregar8(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

constexpr std::uint64_t BITS_ALTOS = 0x8080808080808080ULL;

}  // namespace

bool decodificar_um_byte(std::string_view bytes, Codificacao codificacao, std::string& saida) {
  const TabelaDeDecodificacao& t = tabelas().decodificar[static_cast<std::size_t>(codificacao)];
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t blocos = n / 8 * 8;

  // First pass: the exact output size, so the output is allocated once.
  // Text outside ASCII (Cyrillic, Greek …) has a high byte nearly everywhere,
  // so a block with one is taken whole rather than byte by byte.
  std::size_t extra = 0;
  bool perda = false;
  auto contar = [&](unsigned b) {
    extra += t.comprimento[b] - 1u;
    perda |= t.vazio[b];
  };
  for (std::size_t i = 0; i < blocos; i += 8) {
    if (!(carregar8(p + i) & BITS_ALTOS)) continue;
    for (std::size_t k = 0; k < 8; ++k) contar(p[i + k]);
  }
  for (std::size_t i = blocos; i < n; ++i) contar(p[i]);

  // Three bytes of slack: each character is stored as four bytes, of which
  // only its own length counts.
  const std::size_t inicio = saida.size();
  saida.resize(inicio + n + extra + 3);
  char* o = saida.data() + inicio;
  auto escrever = [&](unsigned b) {
    std::memcpy(o, t.utf8[b].data(), 4);
    o += t.comprimento[b];
  };
  for (std::size_t i = 0; i < blocos; i += 8) {
    const std::uint64_t oito = carregar8(p + i);
    if (!(oito & BITS_ALTOS)) {
      std::memcpy(o, &oito, 8);
      o += 8;
      continue;
    }
    for (std::size_t k = 0; k < 8; ++k) escrever(p[i + k]);
  }
  for (std::size_t i = blocos; i < n; ++i) escrever(p[i]);
  saida.resize(inicio + n + extra);
  return perda;
}

Volta ida_e_volta_um_byte(std::string_view bytes, Codificacao codificacao) {
  const TabelaDeDecodificacao& t = tabelas().decodificar[static_cast<std::size_t>(codificacao)];
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  bool outro = false;
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && !(carregar8(p + i) & BITS_ALTOS)) {
      i += 8;
      continue;
    }
    // A loss anywhere wins over a byte that comes back as another.
    if (t.vazio[p[i]]) return Volta::perda;
    outro |= t.volta_outro[p[i]];
    ++i;
  }
  return outro ? Volta::diferente : Volta::igual;
}

std::optional<char32_t> codificar_um_byte(std::string_view texto_utf8, Codificacao codificacao,
                                          std::string& saida) {
  const Tabelas& t = tabelas();
  const auto i = static_cast<std::size_t>(codificacao);
  const auto& tabela = t.codificar[i];
  const auto& curtos = t.byte_do_curto[i];
  const auto fim = tabela.begin() + t.entradas_de_codificacao[i];
  // Never more bytes than the UTF-8 they come from: sized once, then cut.
  const std::size_t inicio = saida.size();
  saida.resize(inicio + texto_utf8.size());
  char* const base = saida.data();
  char* o = base + inicio;
  std::optional<char32_t> falta;
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const std::size_t ascii = prefixo_ascii(std::string_view(leitor.posicao(), leitor.restante()));
    std::memcpy(o, leitor.posicao(), ascii);
    o += ascii;
    leitor.avancar(ascii);
    if (leitor.acabou()) break;
    const char32_t c = leitor.proximo();
    if (c < CURTOS) {
      if (!curtos[c]) {
        falta = c;
        break;
      }
      *o++ = static_cast<char>(curtos[c]);
      continue;
    }
    auto it = std::lower_bound(tabela.begin(), fim, c, [](const auto& e, char32_t x) { return e.first < x; });
    if (it == fim || it->first != c) {
      falta = c;
      break;
    }
    *o++ = static_cast<char>(it->second);
  }
  saida.resize(static_cast<std::size_t>(o - base));
  return falta;
}

}  // namespace codificacao
