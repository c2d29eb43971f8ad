#include "codificacao/deteccao.hpp"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "codificacao/rotulos.hpp"

namespace codificacao {

namespace {

using C = Codificacao;

constexpr std::array<Codificacao, 26> CANDIDATAS{
    C::utf_8,        C::shift_jis,    C::euc_jp,       C::iso_2022_jp,  C::euc_kr,
    C::gbk,          C::big5,         C::windows_1250, C::windows_1251, C::windows_1252,
    C::windows_1253, C::windows_1254, C::windows_1255, C::windows_1256, C::windows_1257,
    C::windows_1258, C::windows_874,  C::iso_8859_2,   C::iso_8859_4,   C::iso_8859_5,
    C::iso_8859_6,   C::iso_8859_7,   C::iso_8859_8,   C::iso_8859_13,  C::koi8_u,
    C::ibm866,
};

struct Nome {
  std::string_view uchardet;
  Codificacao candidata;
};

// Every name uchardet 0.0.7 (Debian 12) reports. Where the name is no candidate, the
// choice keeps the script: a wrong guess then still shows the right kind of
// letters, and every byte decodes.
constexpr std::array<Nome, 45> NOMES{{
    {"ASCII", C::windows_1252},  // cannot follow failed UTF-8 validation
    {"UTF-8", C::utf_8},
    // Found only from a mark, which is handled before the guess (UTF-32's
    // begins with UTF-16LE's); neither is a candidate.
    {"UTF-16", C::windows_1252},
    {"UTF-32", C::windows_1252},
    {"SHIFT_JIS", C::shift_jis},
    {"EUC-JP", C::euc_jp},
    {"ISO-2022-JP", C::iso_2022_jp},
    {"EUC-KR", C::euc_kr},
    {"UHC", C::euc_kr},  // the name later uchardet versions use for EUC-KR
    {"ISO-2022-KR", C::euc_kr},
    {"GB18030", C::gbk},  // GBK's decoder is gb18030's: nothing is lost
    {"HZ-GB-2312", C::gbk},
    {"ISO-2022-CN", C::gbk},
    {"BIG5", C::big5},
    {"EUC-TW", C::big5},
    {"WINDOWS-1250", C::windows_1250},
    {"WINDOWS-1251", C::windows_1251},
    {"WINDOWS-1252", C::windows_1252},
    {"WINDOWS-1253", C::windows_1253},
    {"WINDOWS-1255", C::windows_1255},
    {"WINDOWS-1256", C::windows_1256},
    {"WINDOWS-1257", C::windows_1257},
    {"WINDOWS-1258", C::windows_1258},
    {"TIS-620", C::windows_874},
    {"ISO-8859-11", C::windows_874},
    {"ISO-8859-1", C::windows_1252},
    {"ISO-8859-2", C::iso_8859_2},
    {"ISO-8859-3", C::windows_1252},  // shares most letters with Latin-1
    {"ISO-8859-4", C::iso_8859_4},
    {"ISO-8859-5", C::iso_8859_5},
    {"ISO-8859-6", C::iso_8859_6},
    {"ISO-8859-7", C::iso_8859_7},
    {"ISO-8859-8", C::iso_8859_8},
    {"ISO-8859-9", C::windows_1254},
    {"ISO-8859-10", C::iso_8859_4},  // Nordic, derived from ISO-8859-4
    {"ISO-8859-13", C::iso_8859_13},
    {"ISO-8859-15", C::windows_1252},
    {"ISO-8859-16", C::iso_8859_2},  // Central and South-East European
    {"KOI8-R", C::koi8_u},           // KOI8-U extends it
    {"IBM866", C::ibm866},
    {"IBM855", C::ibm866},  // the other DOS Cyrillic code page
    {"IBM852", C::iso_8859_2},
    {"MAC-CYRILLIC", C::windows_1251},
    {"MAC-CENTRALEUROPE", C::windows_1250},
    {"VISCII", C::windows_1258},
}};

bool interessante(unsigned char b) { return b >= 0x80 || b == 0x1B; }

// The next byte from `i` on that is interesting, or n. Mostly-ASCII files are
// skipped eight bytes at a time.
std::size_t proximo_interessante(const unsigned char* p, std::size_t i, std::size_t n) {
  constexpr std::uint64_t UNS = 0x0101010101010101ULL, ALTOS = 0x8080808080808080ULL;
  while (i + 8 <= n) {
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    const std::uint64_t esc = v ^ (UNS * 0x1B);  // a zero byte where v holds ESC
    if ((v & ALTOS) || ((esc - UNS) & ~esc & ALTOS)) break;
    i += 8;
  }
  while (i < n && !interessante(p[i])) ++i;
  return i;
}

// How far a window reaches on either side of the byte that opened it, when
// no line break comes first.
constexpr std::size_t ALCANCE = 256;

struct Janela {
  std::size_t inicio, fim;
};

Janela janela_em_torno(std::string_view bytes, std::size_t i, std::size_t limite_inferior) {
  const std::size_t lo = std::max(limite_inferior, i >= ALCANCE ? i - ALCANCE : 0);
  std::size_t a = i;
  while (a > lo && bytes[a - 1] != '\n') --a;
  const std::size_t hi = std::min(bytes.size(), i + ALCANCE);
  std::size_t b = i + 1;
  while (b < hi && bytes[b - 1] != '\n') ++b;
  // Never end right after a lead byte: its trail byte may be ASCII.
  if (b < bytes.size() && static_cast<unsigned char>(bytes[b - 1]) >= 0x80) ++b;
  return {a, b};
}

}  // namespace

std::span<const Codificacao> candidatas_do_palpite() { return CANDIDATAS; }

Codificacao candidata_para(std::string_view nome_do_detector) {
  for (const Nome& n : NOMES) {
    if (n.uchardet.size() == nome_do_detector.size() &&
        std::equal(n.uchardet.begin(), n.uchardet.end(), nome_do_detector.begin(),
                   [](char a, char b) { return a == (b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b); })) {
      return n.candidata;
    }
  }
  // A later uchardet may name more: take it when the standard's label lookup
  // lands on a candidate.
  if (const auto c = procurar_rotulo(nome_do_detector)) {
    const auto lista = candidatas_do_palpite();
    if (std::find(lista.begin(), lista.end(), *c) != lista.end()) return *c;
  }
  return C::windows_1252;
}

std::string_view amostra_para_o_detector(std::string_view bytes, std::size_t primeiro_erro_utf8,
                                         std::string& armazenamento) {
  if (bytes.size() <= LIMITE_DO_DETECTOR) return bytes;
  armazenamento.clear();
  armazenamento.reserve(LIMITE_DO_DETECTOR + 2 * ALCANCE + 2);
  std::size_t ja_visto = 0;
  if (primeiro_erro_utf8 < bytes.size()) {
    const Janela j = janela_em_torno(bytes, primeiro_erro_utf8, 0);
    armazenamento.append(bytes.substr(j.inicio, j.fim - j.inicio));
    armazenamento.push_back('\n');
  }
  std::size_t pos = 0;
  while (pos < bytes.size() && armazenamento.size() < LIMITE_DO_DETECTOR) {
    const std::size_t i =
        proximo_interessante(reinterpret_cast<const unsigned char*>(bytes.data()), pos, bytes.size());
    if (i >= bytes.size()) break;
    const Janela j = janela_em_torno(bytes, i, pos);
    // Adjacent windows join up, so a run of multi-byte text is never cut.
    if (j.inicio != ja_visto && !armazenamento.empty() && armazenamento.back() != '\n') {
      armazenamento.push_back('\n');
    }
    armazenamento.append(bytes.substr(j.inicio, j.fim - j.inicio));
    ja_visto = j.fim;
    pos = j.fim;
  }
  return armazenamento;
}

Codificacao adivinhar_codificacao(std::string_view bytes, std::size_t primeiro_erro_utf8) {
  std::string armazenamento;
  const std::string_view amostra = amostra_para_o_detector(bytes, primeiro_erro_utf8, armazenamento);
  const std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
  if (!detector) return C::windows_1252;
  if (uchardet_handle_data(detector.get(), amostra.data(), amostra.size()) != 0) return C::windows_1252;
  uchardet_data_end(detector.get());
  const char* nome = uchardet_get_charset(detector.get());
  return candidata_para(nome ? std::string_view(nome) : std::string_view());
}

}  // namespace codificacao
