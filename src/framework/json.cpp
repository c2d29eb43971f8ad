#include "framework/json.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string_view>

namespace framework {

namespace {

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF): the
// set of texts the library writes unchanged. Anything else goes through the
// library, which replaces the bad bytes its own way.
bool utf8_valido(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* fim = p + s.size();
  while (p < fim) {
    // Most texts are mostly ASCII: eight bytes at a time while no high bit.
    while (fim - p >= 8) {
      std::uint64_t oito;
      std::memcpy(&oito, p, 8);
      if (oito & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p >= fim) break;
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    auto seguinte = [&](std::ptrdiff_t i, unsigned lo, unsigned hi) {
      return fim - p > i && p[i] >= lo && p[i] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) {
      if (!seguinte(1, 0x80, 0xBF)) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
      const unsigned hi = c == 0xED ? 0x9F : 0xBF;
      if (!seguinte(1, lo, hi) || !seguinte(2, 0x80, 0xBF)) return false;
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
      const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
      if (!seguinte(1, lo, hi) || !seguinte(2, 0x80, 0xBF) || !seguinte(3, 0x80, 0xBF)) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

constexpr auto PRECISA_ESCAPE = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

// A file's whole text passes here: runs of bytes that need no escape are
// copied in one piece (the library's writer steps through every byte with
// its decoder, a quarter of a second for 25 MiB).
void escrever_texto(std::string_view s, std::string& saida) {
  if (!utf8_valido(s)) {
    saida += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  // Room for the escapes of a text of short lines too: growing a buffer of
  // tens of MiB by one reallocation costs a copy and a fresh set of pages.
  saida.reserve(saida.size() + s.size() + s.size() / 8 + 2);
  saida += '"';
  std::size_t desde = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (!PRECISA_ESCAPE[c]) continue;
    saida.append(s.data() + desde, i - desde);
    desde = i + 1;
    switch (c) {
      case '"': saida += "\\\""; break;
      case '\\': saida += "\\\\"; break;
      case '\b': saida += "\\b"; break;
      case '\t': saida += "\\t"; break;
      case '\n': saida += "\\n"; break;
      case '\f': saida += "\\f"; break;
      case '\r': saida += "\\r"; break;
      default: {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(c));
        saida += u;
      }
    }
  }
  saida.append(s.data() + desde, s.size() - desde);
  saida += '"';
}

void escrever(const Json& v, std::string& saida) {
  switch (v.type()) {
    case Json::value_t::object: {
      saida += '{';
      bool primeiro = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!primeiro) saida += ',';
        primeiro = false;
        escrever_texto(it.key(), saida);
        saida += ':';
        escrever(it.value(), saida);
      }
      saida += '}';
      return;
    }
    case Json::value_t::array: {
      saida += '[';
      bool primeiro = true;
      for (const auto& e : v) {
        if (!primeiro) saida += ',';
        primeiro = false;
        escrever(e, saida);
      }
      saida += ']';
      return;
    }
    case Json::value_t::string:
      escrever_texto(v.get_ref<const std::string&>(), saida);
      return;
    default:
      // Numbers keep the library's own formatting.
      saida += v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

}  // namespace

std::string json_texto(const Json& v) {
  std::string saida;
  escrever(v, saida);
  return saida;
}

}  // namespace framework
