// Bridge benchmark: the round trip of a small command and the time and the
// worst main-thread stall of a 25 MiB answer, in the real web view.
//
//   xvfb-run -a build/bench_ponte
//
// With KELVARO_BENCH_SMOKE=1: 100 small calls and one large answer.
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "framework/gtk/aplicacao.hpp"
#include "framework/tarefas.hpp"

namespace framework::recursos {
const TabelaDeRecursos& bench_paginas();
}

namespace {

using Relogio = std::chrono::steady_clock;

// Shared by the timer, which measures the gaps, and by bench_marca, which opens and closes the
// measured stretch and hands back its worst gap.
struct Vigia {
  bool ligada = false;
  Relogio::time_point ultimo;
  double pior_ms = 0;
} vigia;

// Runs on the main loop about every millisecond, so a late tick shows how long the loop was held:
// ticks at 10 ms and 52 ms give a gap of 42 ms. An idle loop still reads about 1 ms, not zero.
gboolean tique(gpointer) {
  auto agora = Relogio::now();
  if (vigia.ligada) {
    double ms = std::chrono::duration<double, std::milli>(agora - vigia.ultimo).count();
    if (ms > vigia.pior_ms) vigia.pior_ms = ms;
  }
  vigia.ultimo = agora;
  return G_SOURCE_CONTINUE;
}

// Starts as failure: only a bench_fim without "erro" clears it, so a window closed before the
// results arrive does not pass.
int codigo = 1;

bool despachar(framework::Chamada& c) {
  const framework::Json& a = *c.args;
  if (c.nome == "bench_eco") {
    // Without "bytes" the answer is an empty string.
    std::size_t n = a.value("bytes", 0);
    // Built and encoded on a worker, as a file read would be.
    framework::tarefas::bloqueante([n, r = c.resposta] { r->ok(framework::Json(std::string(n, 'x'))); });
    return true;
  }
  // The page takes its round counts from here, since the environment variable is read on this
  // side.
  if (c.nome == "bench_rodadas") {
    const char* fumaca = std::getenv("KELVARO_BENCH_SMOKE");
    const bool so_ver = fumaca && std::string(fumaca) == "1";
    c.resposta->ok(framework::Json{{"pequenas", so_ver ? 100 : 1000}, {"grandes", so_ver ? 1 : 5}});
    return true;
  }
  if (c.nome == "bench_marca") {
    if (a.value("ligada", false)) {
      vigia.ligada = true;
      vigia.pior_ms = 0;
      // Restarts the clock at the mark, so time since the last tick before it is not charged to
      // this stretch.
      vigia.ultimo = Relogio::now();
      c.resposta->ok(nullptr);
    } else {
      vigia.ligada = false;
      c.resposta->ok(vigia.pior_ms);
    }
    return true;
  }
  if (c.nome == "bench_fim") {
    if (a.contains("erro")) {
      std::printf("bench_ponte: erro na página: %s\n", a["erro"].get<std::string>().c_str());
    } else {
      const auto& p = a["pequeno"];
      std::printf("comando pequeno, ida e volta: %.3f ms em média (%d chamadas em sequência)\n",
                  p["media"].get<double>(), p["chamadas"].get<int>());
      for (const auto& g : a["grandes"])
        std::printf("resposta de 25 MiB: %.1f ms na página, pior parada da thread principal %.1f ms\n",
                    g["ms"].get<double>(), g["parada_ms"].get<double>());
      codigo = 0;
    }
    c.resposta->ok(nullptr);
    c.app->sair(codigo);
    return true;
  }
  // Any other name is left unanswered and reported as not handled.
  return false;
}

}  // namespace

int main() {
  framework::gtk::Configuracao cfg;
  cfg.identificador = "app.kelvaro.viewer.bench";
  cfg.nome = "kelvaro-bench";
  cfg.versao = "0";
  cfg.politica = "default-src 'self'; script-src 'self'; connect-src 'self'";
  cfg.esquema = "kl";
  cfg.janela_principal.titulo = "bench";
  cfg.janela_principal.visivel = true;
  cfg.paginas = &framework::recursos::bench_paginas();
  framework::gtk::Ganchos g;
  g.despachar = despachar;
  g.preparar = [](framework::App&) { g_timeout_add(1, tique, nullptr); };
  int r = framework::gtk::rodar(cfg, g);
  // A nonzero code from the framework wins over the benchmark's own result.
  return r == 0 ? codigo : r;
}
