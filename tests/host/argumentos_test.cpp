/*
 * Checks how a command's arguments are decoded from its JSON payload, and the exact text given
 * when one is missing or has the wrong type. Most failures sit in one table whose rows pair a
 * payload with a decoding function; falha runs that function and turns the thrown error into text
 * to compare. The later tests cover long strings, payloads of raw bytes, values at the limits of
 * their types, optional values and extra keys.
 */
#include "despacho/argumentos.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using despacho::Argumentos;
using despacho::ErroDeArgumento;
using framework::Json;

// Runs `ler` and returns the failure text, or "" when decoding succeeded.
std::string falha(const char* comando, const Json* payload,
                  const std::function<void(const Argumentos&)>& ler) {
  // Only ErroDeArgumento is caught; another exception escapes and fails the test. Building
  // Argumentos is inside the try as well, so an error thrown there would count too.
  try {
    ler(Argumentos(comando, payload));
  } catch (const ErroDeArgumento& e) {
    // The message must read the same through the standard interface and through the field.
    EXPECT_STREQ(e.what(), e.texto.c_str());
    return e.texto;
  }
  return "";
}

// One row of the failure table. The payload is kept as text and parsed when the test runs.
struct CasoDeFalha {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* nome;
  const char* comando;
  const char* payload;  // JSON text
  std::function<void(const Argumentos&)> ler;
  std::string esperado;
};

class FalhasDeDecodificacao : public testing::TestWithParam<CasoDeFalha> {};

TEST_P(FalhasDeDecodificacao, AnswerTheExactText) {
  const CasoDeFalha& c = GetParam();
  // Lives until the end of the test, since Argumentos receives only its address.
  const Json payload = Json::parse(c.payload);
  EXPECT_EQ(falha(c.comando, &payload, c.ler), c.esperado);
}

// These helpers each return a function that decodes one key and drops the value, because only the
// failure matters here. They capture the pointer and not the text, so `k` has to be a string
// literal or something else that lives until the tests run.
auto texto(const char* k) { return [k](const Argumentos& a) { a.texto(k); }; }
auto booleano(const char* k) { return [k](const Argumentos& a) { a.booleano(k); }; }
auto numero(const char* k) { return [k](const Argumentos& a) { a.numero(k); }; }
auto contagem(const char* k) { return [k](const Argumentos& a) { a.contagem(k); }; }
auto linha(const char* k) { return [k](const Argumentos& a) { a.numero_de_linha(k); }; }
auto lista(const char* k) { return [k](const Argumentos& a) { a.lista_de_textos(k); }; }
auto opcional(const char* k) { return [k](const Argumentos& a) { a.texto_opcional(k); }; }
auto registro(const char* k) { return [k](const Argumentos& a) { a.registro(k); }; }

// The command's own order: the first failing argument ends the call.
void kl_log(const Argumentos& a) {
  // Read before "message": when both are bad, the error names "level".
  a.texto("level");
  a.texto("message");
}

// Two wordings are kept apart. "invalid type" means the wrong kind of value, and "invalid value"
// means an integer outside the range. So a count of -1 is an invalid value, while 1.0 is an
// invalid type although it is whole. 18446744073709551616 is one above the u64 limit, so it is
// held as a float and reported as one. An array or null payload has no keys, so the first key
// asked for is reported missing. In a list, the first element that is not a string is the one
// named.
INSTANTIATE_TEST_SUITE_P(
    Tabela, FalhasDeDecodificacao,
    testing::Values(
        CasoDeFalha{"LevelIsANumber", "kl_log", R"({"level":3,"message":"x"})", kl_log,
                    "invalid args `level` for command `kl_log`: invalid type: integer `3`, expected a string"},
        CasoDeFalha{"MessageMissing", "kl_log", R"({"level":"info"})", kl_log,
                    "invalid args `message` for command `kl_log`: command kl_log missing required key message"},
        CasoDeFalha{"ArrayPayloadFailsFirstKey", "kl_log", R"(["info","x"])", kl_log,
                    "invalid args `level` for command `kl_log`: command kl_log missing required key level"},
        CasoDeFalha{"NullPayload", "kl_send_to_window", "null", texto("label"),
                    "invalid args `label` for command `kl_send_to_window`: command kl_send_to_window missing required key label"},
        CasoDeFalha{"KeyIsCaseSensitive", "kl_stat", R"({"Path":"/a"})", texto("path"),
                    "invalid args `path` for command `kl_stat`: command kl_stat missing required key path"},
        CasoDeFalha{"StringGotBoolean", "kl_stat", R"({"path":true})", texto("path"),
                    "invalid args `path` for command `kl_stat`: invalid type: boolean `true`, expected a string"},
        CasoDeFalha{"StringGotNull", "kl_stat", R"({"path":null})", texto("path"),
                    "invalid args `path` for command `kl_stat`: invalid type: null, expected a string"},
        CasoDeFalha{"StringGotMap", "kl_stat", R"({"path":{}})", texto("path"),
                    "invalid args `path` for command `kl_stat`: invalid type: map, expected a string"},
        CasoDeFalha{"BooleanGotString", "kl_set_dock", R"({"valor":"true"})", booleano("valor"),
                    "invalid args `valor` for command `kl_set_dock`: invalid type: string \"true\", expected a boolean"},
        CasoDeFalha{"BooleanGotInteger", "kl_set_dock", R"({"valor":1})", booleano("valor"),
                    "invalid args `valor` for command `kl_set_dock`: invalid type: integer `1`, expected a boolean"},
        CasoDeFalha{"NumberGotString", "kl_window_at", R"({"x":"1"})", numero("x"),
                    "invalid args `x` for command `kl_window_at`: invalid type: string \"1\", expected f64"},
        CasoDeFalha{"CountGotNegative", "kl_search_names", R"({"cap":-1})", contagem("cap"),
                    "invalid args `cap` for command `kl_search_names`: invalid value: integer `-1`, expected u64"},
        CasoDeFalha{"CountGotWholeFloat", "kl_search_names", R"({"cap":1.0})", contagem("cap"),
                    "invalid args `cap` for command `kl_search_names`: invalid type: floating point `1.0`, expected u64"},
        CasoDeFalha{"CountBeyondU64IsAFloat", "kl_search_names", R"({"cap":18446744073709551616})", contagem("cap"),
                    "invalid args `cap` for command `kl_search_names`: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        CasoDeFalha{"LineNegative", "kl_open_in_editor", R"({"linha":-1})", linha("linha"),
                    "invalid args `linha` for command `kl_open_in_editor`: invalid value: integer `-1`, expected u32"},
        CasoDeFalha{"LineAboveU32", "kl_open_in_editor", R"({"linha":4294967296})", linha("linha"),
                    "invalid args `linha` for command `kl_open_in_editor`: invalid value: integer `4294967296`, expected u32"},
        CasoDeFalha{"LineGotFloat", "kl_open_in_editor", R"({"linha":2.5})", linha("linha"),
                    "invalid args `linha` for command `kl_open_in_editor`: invalid type: floating point `2.5`, expected u32"},
        CasoDeFalha{"ListGotString", "kl_are_dirs", R"({"paths":"/a"})", lista("paths"),
                    "invalid args `paths` for command `kl_are_dirs`: invalid type: string \"/a\", expected a sequence"},
        CasoDeFalha{"ListWithNonStringElement", "kl_are_dirs", R"({"paths":["/a",7,"/b"]})", lista("paths"),
                    "invalid args `paths` for command `kl_are_dirs`: invalid type: integer `7`, expected a string"},
        CasoDeFalha{"OptionalGotNumber", "kl_pick_folder", R"({"inicial":5})", opcional("inicial"),
                    "invalid args `inicial` for command `kl_pick_folder`: invalid type: integer `5`, expected a string"},
        CasoDeFalha{"RecordGotSequence", "kl_print", R"({"cabecalho":[]})", registro("cabecalho"),
                    "invalid args `cabecalho` for command `kl_print`: invalid type: sequence, expected a map"},
        CasoDeFalha{"RecordMissing", "kl_print", R"({})", registro("cabecalho"),
                    "invalid args `cabecalho` for command `kl_print`: command kl_print missing required key cabecalho"},
        CasoDeFalha{"StringValueIsQuotedAsJson", "kl_set_dock", R"({"valor":"a\"b\nc"})", booleano("valor"),
                    "invalid args `valor` for command `kl_set_dock`: invalid type: string \"a\\\"b\\nc\", expected a boolean"}),
    [](const testing::TestParamInfo<CasoDeFalha>& info) { return std::string(info.param.nome); });

// A page that sends megabytes in the wrong place gets back only the start.
TEST(Argumentos, AHugeStringIsQuotedOnlyInPart) {
  // 200 characters but 201 bytes, since "é" takes two in UTF-8. This places the cut where counting
  // bytes would split the last letter.
  const std::string inicio = std::string(198, 'a') + "\n\u00e9";  // 200 characters
  const Json payload{{"valor", inicio + std::string(1'000'000, 'z')}};
  // The newline counts as one character though it is printed as two. The ellipsis comes after the
  // closing quote, so it cannot be taken for part of the value.
  EXPECT_EQ(falha("kl_set_dock", &payload, booleano("valor")),
            "invalid args `valor` for command `kl_set_dock`: invalid type: string \"" + std::string(198, 'a') +
                "\\n\u00e9\"…, expected a boolean");
  // Exactly at the limit nothing is cut, and no ellipsis appears.
  const Json exato{{"valor", inicio}};
  EXPECT_EQ(falha("kl_set_dock", &exato, booleano("valor")),
            "invalid args `valor` for command `kl_set_dock`: invalid type: string \"" + std::string(198, 'a') +
                "\\n\u00e9\", expected a boolean");
}

TEST(Argumentos, BytesPayloadFailsEveryNamedArgumentOptionalToo) {
  const std::string motivo =
      "command kl_pick_folder expected a value for key inicial but the IPC call used a bytes payload";
  // A null pointer means the call carried bytes instead of JSON. Even an optional argument fails
  // then, whereas a JSON null payload counts as "not given".
  EXPECT_EQ(falha("kl_pick_folder", nullptr, opcional("inicial")),
            "invalid args `inicial` for command `kl_pick_folder`: " + motivo);
  // Both arguments would fail; the text names only the first one read.
  EXPECT_EQ(falha("kl_log", nullptr, kl_log),
            "invalid args `level` for command `kl_log`: command kl_log expected a value for key level but the IPC "
            "call used a bytes payload");
}

TEST(Argumentos, DecodesPresentValues) {
  // "cap" and "linha" hold the largest values their types accept; one more is refused in the table
  // above. "extra" is not asked for and must do no harm.
  const Json p = Json::parse(R"({
    "path": "/tmp/ação.txt", "extra": [1, 2], "valor": false, "x": -12.5, "y": 3,
    "cap": 18446744073709551615, "zero": 0, "linha": 4294967295,
    "paths": ["/a", "", "/b"], "vazia": [], "inicial": "/home",
    "base": {"modified": 1, "size": 2, "hash": "h"}
  })");
  const Argumentos a("kl_test", &p);
  EXPECT_EQ(a.texto("path"), "/tmp/ação.txt");
  EXPECT_FALSE(a.booleano("valor"));
  EXPECT_DOUBLE_EQ(a.numero("x"), -12.5);
  // An integer is accepted where a floating-point number is wanted; the reverse is refused.
  EXPECT_DOUBLE_EQ(a.numero("y"), 3.0);
  EXPECT_EQ(a.contagem("cap"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(a.contagem("zero"), 0u);
  EXPECT_EQ(a.numero_de_linha("linha"), std::numeric_limits<std::uint32_t>::max());
  // An empty string inside a list is kept as an element, not skipped.
  EXPECT_EQ(a.lista_de_textos("paths"), (std::vector<std::string>{"/a", "", "/b"}));
  EXPECT_TRUE(a.lista_de_textos("vazia").empty());
  EXPECT_EQ(a.texto_opcional("inicial"), "/home");
  EXPECT_EQ(a.registro("base").at("hash"), "h");
}

TEST(Argumentos, SignedIntegersBuiltInCodeDecodeLikeParsedOnes) {
  // Values built in C++ are signed integers, unlike parsed non-negative ones.
  const Json p = {{"cap", 7}, {"linha", 12}, {"neg", -3}};
  // Confirms the premise: if these values were stored as unsigned, the test would only repeat the
  // parsed case and prove nothing about signed ones.
  ASSERT_TRUE(p.at("cap").is_number_integer() && !p.at("cap").is_number_unsigned());
  const Argumentos a("kl_test", &p);
  EXPECT_EQ(a.contagem("cap"), 7u);
  EXPECT_EQ(a.numero_de_linha("linha"), 12u);
  // The range check still applies to signed storage: 7 and 12 pass, and -3 fails with the wording
  // a parsed negative gets.
  EXPECT_EQ(falha("kl_test", &p, contagem("neg")),
            "invalid args `neg` for command `kl_test`: invalid value: integer `-3`, expected u64");
}

TEST(Argumentos, OptionalStringMissingOrNullIsNone) {
  // The key is absent, null, or impossible to find because the payload is an array, null or a
  // string. All five give "no value", not an error; a value of the wrong type, such as 5, does
  // fail.
  for (const char* texto_payload : {R"({})", R"({"inicial":null})", R"([1])", "null", R"("x")"}) {
    SCOPED_TRACE(texto_payload);
    const Json p = Json::parse(texto_payload);
    EXPECT_EQ(Argumentos("kl_pick_folder", &p).texto_opcional("inicial"), std::nullopt);
  }
}

TEST(Argumentos, ExtraKeysAreIgnored) {
  const Json so = Json::parse(R"({"path":"/a"})");
  // The unknown keys stand on both sides of "path" and hold other types, which shows that neither
  // their position nor their content is checked.
  const Json com_extra = Json::parse(R"({"outra":1,"path":"/a","mais":{"x":[]}})");
  EXPECT_EQ(Argumentos("kl_stat", &so).texto("path"), Argumentos("kl_stat", &com_extra).texto("path"));
}

}  // namespace
