#pragma once
// The first file of the command line is read while the window and its page
// load (a quarter of a second and more for a large log), so that the page's
// first read of that path finds its answer ready, written as JSON: for a
// large log that writing is another tenth of a second. The answer is handed
// over once, and only while the path still leads, through the fence, to the
// very file that was read; anything else reads again.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "alcance/leitura.hpp"
#include "framework/app.hpp"

namespace alcance {

struct LeituraAntecipada {
  std::mutex trava;
  std::condition_variable pronta_cv;
  std::string caminho;  // empty: nothing read ahead, or already handed over
  bool pronta = false;
  std::optional<framework::JsonEscrito> resposta;
  struct stat lido {};
};

// Starts the read on the blocking pool; what is not taken goes after a while.
void antecipar_leitura(const framework::App& app, const std::string& caminho);

// The answer read ahead for exactly this path, waiting for the read if it is
// still running. A read of any other path first drops it.
std::optional<framework::JsonEscrito> tomar_leitura_antecipada(const framework::App& app, const std::string& caminho);

}  // namespace alcance
