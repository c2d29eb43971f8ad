#include "platform/log.hpp"

#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace plataforma {

namespace {

std::mutex trava_do_log;

constexpr char HEX[] = "0123456789abcdef";

void hex_byte(std::string& s, unsigned char b) {
  s += "\\x";
  s += HEX[b >> 4];
  s += HEX[b & 0xF];
}

// Length of the valid UTF-8 sequence at the start of `t` (with its scalar
// value in `cp`), or 0 when the first byte does not begin one.
std::size_t sequencia_utf8(std::string_view t, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(t[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t n;
  char32_t minimo;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, minimo = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, minimo = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, minimo = 0x10000;
  } else {
    return 0;
  }
  if (t.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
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
    const std::size_t n = sequencia_utf8(texto.substr(i), cp);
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
    } else if (cp >= 0x80 && cp <= 0x9F) {
      s += "\\u{";
      s += HEX[cp >> 4];
      s += HEX[cp & 0xF];
      s += '}';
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

}  // namespace plataforma
