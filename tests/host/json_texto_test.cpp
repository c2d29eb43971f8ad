// The host's JSON writer must give the library's own compact bytes for every
// value, valid or not as UTF-8: the page and the recorded answers read them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "framework/json.hpp"

namespace {

using framework::Json;

std::string da_biblioteca(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(JsonTexto, EscrevePelaBibliotecaOsMesmosBytes) {
  const std::string casos_de_texto[] = {
      "",
      "simples",
      "aspas \" barra \\ e /",
      std::string("controles \x01\x08\t\n\x0b\x0c\r\x1f e \x7f", 20),
      std::string("nulo \0 no meio", 14),
      "acentos é ç 日本 😀",
      "\xc0\x80",              // overlong
      "\xed\xa0\x80",          // surrogate
      "\xf4\x90\x80\x80",      // past U+10FFFF
      "\xf5\x80\x80\x80",
      "corte \xe2\x82",        // truncated at the end
      "\xe2\x82 no começo",
      "solta \x80 continuação",
      "\xff\xfe",
      "\xe0\x9f\xbf",          // overlong three-byte
      "\xf0\x8f\xbf\xbf",      // overlong four-byte
      "\xef\xbf\xbf\xf4\x8f\xbf\xbf",  // the last valid ones
  };
  for (const auto& t : casos_de_texto) {
    EXPECT_EQ(framework::json_texto(Json(t)), da_biblioteca(Json(t))) << t;
    Json o = Json::object();
    o[t] = t;
    EXPECT_EQ(framework::json_texto(o), da_biblioteca(o)) << t;
  }
  Json composto = Json::parse(R"({"a":[1,-0.0,0.1,1e300,18446744073709551615,-9223372036854775808,true,false,null],
                                  "b":{},"c":[],"d":{"e":[{"f":"g"}]},"z":1,"y":2})");
  composto["h"] = std::string("\x80", 1);
  EXPECT_EQ(framework::json_texto(composto), da_biblioteca(composto));
}

TEST(JsonTexto, BytesAoAcasoSaemComoNaBiblioteca) {
  std::mt19937 g(7);
  // Weighted towards the bytes that start and continue sequences.
  const unsigned char pecas[] = {'a', '"', '\\', '\n', 0x01, 0x7f, 0x80, 0xbf, 0xc2, 0xdf, 0xe0,
                                 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xa0, 0x9f, 0x90, 0x8f, 0xff};
  for (int n = 0; n < 20000; ++n) {
    std::string t;
    const int tam = static_cast<int>(g() % 12);
    for (int i = 0; i < tam; ++i) t += static_cast<char>(pecas[g() % sizeof pecas]);
    ASSERT_EQ(framework::json_texto(Json(t)), da_biblioteca(Json(t))) << n;
  }
}

}  // namespace
