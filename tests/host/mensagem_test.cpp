#include "framework/mensagem.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/tarefas.hpp"

namespace {

using framework::ArgumentosIlegiveis;
using framework::Json;
using framework::PROFUNDIDADE_MAXIMA;

std::string arrays(int n, const std::string& dentro = "1") {
  return std::string(n, '[') + dentro + std::string(n, ']');
}

std::string objetos(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "{\"k\":";
  s += "1";
  s += std::string(n, '}');
  return s;
}

TEST(Mensagem, NestingIsCountedFromTheArgumentObjectAndRefusedBeyondTheLimit) {
  ASSERT_EQ(PROFUNDIDADE_MAXIMA, 512);
  struct Caso {
    const char* nome;
    std::string texto;
    bool aceito;
    const char* chave;
  };
  const int L = PROFUNDIDADE_MAXIMA;
  const Caso casos[] = {
      // A field of the argument object: the object is level 1.
      {"arrays just under", "{\"termo\":\"x\",\"extra\":" + arrays(L - 1) + "}", true, ""},
      {"arrays just over", "{\"termo\":\"x\",\"extra\":" + arrays(L) + "}", false, "extra"},
      {"objects just under", "{\"extra\":" + objetos(L - 1) + ",\"termo\":\"x\"}", true, ""},
      {"objects just over", "{\"extra\":" + objetos(L) + ",\"termo\":\"x\"}", false, "extra"},
      {"empty innermost array over", "{\"a\":" + arrays(L, "") + "}", false, "a"},
      // The key is the top-level one, however deep the excess begins.
      {"deep under a nested key", "{\"p\":{\"q\":" + arrays(L) + "}}", false, "p"},
      {"first key wins", "{\"a\":" + arrays(L) + ",\"b\":" + arrays(L) + "}", false, "a"},
      // Arguments that are not an object have no key to name.
      {"whole array just under", arrays(L), true, ""},
      {"whole array just over", arrays(L + 1), false, "args"},
      // What killed the host: an ignored field some 55,000 arrays deep, an
      // event payload 70,000 objects deep.
      {"55000 arrays", "{\"path\":\"/x\",\"ignorado\":" + arrays(55000) + "}", false, "ignorado"},
      {"70000 objects", "{\"event\":\"kl://pref\",\"payload\":" + objetos(70000) + "}", false, "payload"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = framework::ler_argumentos(c.texto);
    if (c.aceito) {
      ASSERT_TRUE(std::holds_alternative<Json>(r));
      // Read whole: nothing of a value within the limit is dropped.
      EXPECT_EQ(std::get<Json>(r), Json::parse(c.texto));
    } else {
      ASSERT_TRUE(std::holds_alternative<ArgumentosIlegiveis>(r));
      const auto& e = std::get<ArgumentosIlegiveis>(r);
      EXPECT_EQ(e.chave, c.chave);
      EXPECT_EQ(e.motivo, "nested more than 512 levels deep");
    }
  }
}

TEST(Mensagem, TextThatIsNotJsonNamesTheKeyBeingReadAndNoInput) {
  struct Caso {
    std::string texto;
    const char* chave;
    const char* motivo;
  };
  const Caso casos[] = {
      // JSON.stringify writes a lone surrogate as an escape the parser refuses.
      {R"({"level":"info","message":"a\ud800"})", "message", "malformed JSON at byte 35"},
      {R"({"level":"info","mes\udc00":"m"})", "args", "malformed JSON at byte 26"},
      {R"({"a":[1,2,{"b":"\ud800"}]})", "a", "malformed JSON at byte 23"},
      {"", "args", "malformed JSON at byte 1"},
      {"{\"a\":1} x", "args", "malformed JSON at byte 9"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto r = framework::ler_argumentos(c.texto);
    ASSERT_TRUE(std::holds_alternative<ArgumentosIlegiveis>(r));
    EXPECT_EQ(std::get<ArgumentosIlegiveis>(r).chave, c.chave);
    EXPECT_EQ(std::get<ArgumentosIlegiveis>(r).motivo, c.motivo);
  }
  // Valid escapes, a pair included, are read as usual.
  auto ok = framework::ler_argumentos(R"({"m":"\ud83d\ude00 \u00e9"})");
  ASSERT_TRUE(std::holds_alternative<Json>(ok));
  EXPECT_EQ(std::get<Json>(ok)["m"], "\xF0\x9F\x98\x80 \xC3\xA9");
}

}  // namespace

// The bound lets through the largest text a command takes even when JSON
// writes every byte of it as six, and says why it refused a longer one.
TEST(Mensagem, TheBoundOnArgumentsLetsTheLargestTextThroughHoweverItIsEscaped) {
  constexpr std::size_t maior = 26214400;
  const std::size_t limite = framework::limite_dos_argumentos(maior);
  EXPECT_GE(limite, 6 * maior + std::string_view("{\"path\":\"\",\"texto\":\"\"}").size() + 4096);
  const auto motivo = framework::argumentos_longos_demais(limite);
  EXPECT_EQ(motivo.chave, "args");
  EXPECT_EQ(motivo.motivo, "longer than " + std::to_string(limite) + " bytes");
}

// The bridge hands each window's calls to a queue of its own: they run one
// at a time, in the order given, however many arrive at once.
TEST(Mensagem, AQueueRunsItsTasksOneAtATimeInOrder) {
  auto fila = framework::FilaEmOrdem::criar();
  std::mutex trava;
  std::condition_variable cv;
  std::vector<int> vistas;
  std::atomic<int> dentro{0};
  bool sobreposta = false;
  constexpr int N = 2000;
  for (int i = 0; i < N; ++i) {
    fila->executar([&, i] {
      if (dentro.fetch_add(1) != 0) sobreposta = true;
      if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      dentro.fetch_sub(1);
      std::lock_guard lk(trava);
      vistas.push_back(i);
      cv.notify_all();
    });
  }
  std::unique_lock lk(trava);
  ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(20), [&] { return vistas.size() == N; }));
  EXPECT_FALSE(sobreposta);
  for (int i = 0; i < N; ++i) ASSERT_EQ(vistas[i], i);
}

// The bridge and the command table refuse arguments with one text.
TEST(Mensagem, TheArgumentErrorTextNamesTheKeyTheCommandAndTheReason) {
  EXPECT_EQ(framework::texto_de_erro_de_argumento("kl_stat", "path", "command kl_stat missing required key path"),
            "invalid args `path` for command `kl_stat`: command kl_stat missing required key path");
  EXPECT_EQ(framework::texto_de_erro_de_argumento("emit", "event", ""), "invalid args `event` for command `emit`: ");
}
