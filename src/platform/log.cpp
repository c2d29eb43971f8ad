#include "platform/log.hpp"

#include "platform/utf8.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

std::mutex trava_do_log;

constexpr char HEX[] = "0123456789abcdef";

void hex_byte(std::string& s, unsigned char b) {
  s += "\\x";
  s += HEX[b >> 4];
  s += HEX[b & 0xF];
}

// "\u{hex}", lower case, no leading zeros: the form for C1 controls and the
// characters below.
void codigo(std::string& s, char32_t cp) {
  char buf[8];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(cp), 16);
  s += "\\u{";
  s.append(buf, r.ptr);
  s += '}';
}

// A line or paragraph separator breaks a line in some viewers; the
// bidirectional embeddings, overrides and isolates make a viewer show the
// rest of the line in an order other than the bytes'.
bool separador_ou_bidi(char32_t cp) {
  return cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

void log_linha(std::string_view linha) {
  std::string tudo;
  tudo.reserve(linha.size() + 1);
  tudo += linha;
  tudo += '\n';
  std::lock_guard trava(trava_do_log);
  const char* p = tudo.data();
  std::size_t falta = tudo.size();
  while (falta > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, falta);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the log must never stop the caller
    p += n;
    falta -= static_cast<std::size_t>(n);
  }
}

std::string escapar_controles(std::string_view texto) {
  std::string s;
  s.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    char32_t cp = 0;
    const std::size_t n = platform::ler_escalar_utf8(texto.substr(i), cp);
    if (n == 0) {
      hex_byte(s, static_cast<unsigned char>(texto[i]));
      ++i;
      continue;
    }
    if (cp == '\n') {
      s += "\\n";
    } else if (cp == '\r') {
      s += "\\r";
    } else if (cp == '\t') {
      s += "\\t";
    } else if (cp < 0x20 || cp == 0x7F) {
      hex_byte(s, static_cast<unsigned char>(cp));
    } else if ((cp >= 0x80 && cp <= 0x9F) || separador_ou_bidi(cp)) {
      codigo(s, cp);
    } else {
      s.append(texto, i, n);
    }
    i += n;
  }
  return s;
}

std::string linha_webview(std::string_view nivel, std::string_view mensagem) {
  std::string linha = "[webview:";
  linha += escapar_controles(nivel);
  linha += "] ";
  linha += escapar_controles(mensagem);
  return linha;
}

}  // namespace platform
