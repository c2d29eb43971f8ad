/*
 * Converts between ISO-2022-JP, where escape sequences switch the character set, and UTF-8. The
 * decoder keeps the current state and the last selected set, puts a substitute where input is
 * malformed, and returns whether it did so. The encoder writes an escape only when the next
 * character needs another mode, and stops at the first code point it cannot write, returning it
 * with the earlier output left in saida. Both start in ASCII, and the encoder goes back to it at
 * the end.
 */
#include <cstdint>

#include "codificacao/cjk.hpp"
#include "codificacao/indices.hpp"
#include "codificacao/utf8_do_padrao.hpp"

namespace codificacao {

namespace {

// The first four are the sets an escape can select, with lead standing for two-byte text. The
// other three are passing states inside a pair or an escape and never become estado_de_saida.
enum class Estado : std::uint8_t { ascii, roman, katakana, lead, trail, inicio_de_escape, escape };

constexpr bool entre(unsigned b, unsigned de, unsigned ate) { return b >= de && b <= ate; }

}  // namespace

// A state machine over the bytes, step for step the standard's; "putting a
// byte back" is not advancing past it (or stepping back to the escape's
// second byte).
bool decodificar_iso_2022_jp(std::string_view bytes, std::string& saida) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const auto& jis = indices::jis0208();
  saida.reserve(saida.size() + n + n / 2);
  Estado estado = Estado::ascii, estado_de_saida = Estado::ascii;
  // Holds the first byte of a pair or, within an escape, its second byte (0x24 or 0x28).
  unsigned lead = 0;
  // Set by an escape sequence and cleared by any output: two escapes with
  // nothing between them are an error.
  bool apos_escape = false;
  bool perda = false;
  auto substituir = [&] {
    saida.append(SUBSTITUTO_UTF8);
    perda = true;
  };
  std::size_t i = 0;
  while (true) {
    // The loop goes on past the last byte so that an unfinished pair or escape can report its
    // error; the only exit is in the four set states.
    const bool fim = i >= n;
    const unsigned b = fim ? 0 : p[i];
    switch (estado) {
      case Estado::ascii:
      case Estado::roman:
      case Estado::katakana:
      case Estado::lead:
        if (fim) return perda;
        ++i;
        // Handled before apos_escape is cleared, so that the flag survives until the next escape
        // is complete.
        if (b == 0x1B) {
          estado = Estado::inicio_de_escape;
          break;
        }
        apos_escape = false;
        if (estado == Estado::ascii) {
          if (b <= 0x7F && b != 0x0E && b != 0x0F) {
            saida.push_back(static_cast<char>(b));
          } else {
            substituir();
          }
        } else if (estado == Estado::roman) {
          // This set differs from ASCII in two places: 0x5C is the yen sign and 0x7E the overline.
          if (b == 0x5C) {
            acrescentar_utf8(saida, 0xA5);
          } else if (b == 0x7E) {
            acrescentar_utf8(saida, 0x203E);
          } else if (b <= 0x7F && b != 0x0E && b != 0x0F) {
            saida.push_back(static_cast<char>(b));
          } else {
            substituir();
          }
        } else if (estado == Estado::katakana) {
          if (entre(b, 0x21, 0x5F)) {
            // Byte 0x31 gives U+FF71, sixteen places after U+FF61.
            acrescentar_utf8(saida, 0xFF61 - 0x21 + b);
          } else {
            substituir();
          }
        } else if (entre(b, 0x21, 0x7E)) {
          lead = b;
          estado = Estado::trail;
        } else {
          substituir();
        }
        break;
      case Estado::trail:
        // Set up front for every outcome but ESC. At the end of input nothing is consumed, and the
        // next turn returns from lead.
        estado = Estado::lead;
        if (fim) {
          substituir();
          break;
        }
        ++i;
        if (b == 0x1B) {
          estado = Estado::inicio_de_escape;
          // The lone lead byte costs one substitute, but the ESC still opens a new escape.
          substituir();
        } else if (entre(b, 0x21, 0x7E)) {
          // Bytes 24 22 give 3 * 94 + 1 = 283, the pointer that A4 A2 has in EUC-JP.
          const char32_t ponto = jis.ponto((lead - 0x21) * 94 + b - 0x21);
          if (ponto != 0) {
            acrescentar_utf8(saida, ponto);
          } else {
            substituir();
          }
        } else {
          substituir();
        }
        break;
      case Estado::inicio_de_escape:
        if (!fim && (b == 0x24 || b == 0x28)) {
          lead = b;
          estado = Estado::escape;
          ++i;
          break;
        }
        apos_escape = false;
        // Only the ESC is lost: i has not moved, so the byte after it is read again in the set
        // that was active before.
        estado = estado_de_saida;
        substituir();
        break;
      case Estado::escape: {
        const unsigned l = lead;
        lead = 0;
        bool reconhecido = true;
        Estado novo = Estado::ascii;
        if (!fim && l == 0x28 && b == 0x42) {
          novo = Estado::ascii;
        } else if (!fim && l == 0x28 && b == 0x4A) {
          novo = Estado::roman;
        } else if (!fim && l == 0x28 && b == 0x49) {
          novo = Estado::katakana;
        } else if (!fim && l == 0x24 && (b == 0x40 || b == 0x42)) {
          novo = Estado::lead;
        } else {
          reconhecido = false;
        }
        if (reconhecido) {
          ++i;
          estado = estado_de_saida = novo;
          // The old flag is saved before being set again. The new set takes effect even when the
          // escape counts as an error, so ESC $ B ESC ( B gives one substitute and ends in ASCII.
          const bool erro = apos_escape;
          apos_escape = true;
          if (erro) substituir();
        } else {
          // At the end of input this steps back from n to the 0x24 or 0x28, so that byte still
          // comes out as text or as an error of its own.
          --i;  // the escape's second byte and this one are read again
          apos_escape = false;
          estado = estado_de_saida;
          substituir();
        }
        break;
      }
    }
  }
}

std::optional<char32_t> codificar_iso_2022_jp(std::string_view texto_utf8, std::string& saida) {
  enum class Modo : std::uint8_t { ascii, roman, jis0208 };
  const auto& ponteiros = indices::ponteiros_jis0208();
  saida.reserve(saida.size() + texto_utf8.size() + 8);
  Modo modo = Modo::ascii;
  // Writes an escape only on a real change, so runs in one mode carry no repeated escapes.
  auto mudar = [&](Modo novo) {
    if (modo == novo) return;
    modo = novo;
    saida.append(novo == Modo::ascii ? "\x1B(B" : novo == Modo::roman ? "\x1B(J" : "\x1B$B");
  };
  LeitorUtf8 leitor(texto_utf8);
  while (!leitor.acabou()) {
    const char32_t original = leitor.proximo();
    char32_t c = original;
    // These would let the text switch modes behind the encoder's back; the
    // standard refuses them in the modes where they would be written as is.
    if ((modo == Modo::ascii || modo == Modo::roman) && (c == 0x0E || c == 0x0F || c == 0x1B)) return original;
    if (modo == Modo::ascii && c < 0x80) {
      saida.push_back(static_cast<char>(c));
      continue;
    }
    // Staying in roman for the characters it shares with ASCII saves an escape. Backslash and
    // tilde are left out because their bytes mean yen and overline here.
    if (modo == Modo::roman && ((c < 0x80 && c != 0x5C && c != 0x7E) || c == 0xA5 || c == 0x203E)) {
      saida.push_back(static_cast<char>(c == 0xA5 ? 0x5C : c == 0x203E ? 0x7E : c));
      continue;
    }
    if (c < 0x80) {
      mudar(Modo::ascii);
      // Reached with these controls only from two-byte mode, because the check above has already
      // refused them in the other two.
      if (c == 0x0E || c == 0x0F || c == 0x1B) return original;
      saida.push_back(static_cast<char>(c));
      continue;
    }
    if (c == 0xA5 || c == 0x203E) {
      mudar(Modo::roman);
      saida.push_back(static_cast<char>(c == 0xA5 ? 0x5C : 0x7E));
      continue;
    }
    // Changes only c, so that a failed lookup still reports the character the text contained.
    if (c == 0x2212) c = 0xFF0D;
    // No mode here writes halfwidth katakana, so its 63 code points are replaced through the table
    // before the lookup.
    if (c >= 0xFF61 && c <= 0xFF9F) c = indices::KATAKANA_ISO_2022_JP[c - 0xFF61];
    const auto ponteiro = ponteiros.ponteiro(c);
    if (!ponteiro) return original;
    mudar(Modo::jis0208);
    // Pointer 283 splits into 3 and 1 and is written as 24 22.
    saida.push_back(static_cast<char>(*ponteiro / 94 + 0x21));
    saida.push_back(static_cast<char>(*ponteiro % 94 + 0x21));
  }
  // Leaves the output in ASCII, so that whatever is appended next is not read as two-byte text;
  // nothing is written if it is already there.
  mudar(Modo::ascii);
  return std::nullopt;
}

}  // namespace codificacao
