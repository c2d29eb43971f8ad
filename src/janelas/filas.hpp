#pragma once
// The per-window open-with queues: paths, refused paths and one menu action
// waiting for a window's page to take them.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "janelas/recusa.hpp"

namespace janelas {

struct PendingFiles {
  std::mutex trava;
  std::map<std::string, std::vector<std::string>> por_rotulo;
};

struct PendingRefusals {
  std::mutex trava;
  std::map<std::string, std::vector<Recusa>> por_rotulo;
};

struct PendingAction {
  std::mutex trava;
  std::map<std::string, std::string> por_rotulo;
};

// Whether the launch queue was handed over: set once by the setup sequence
// after it queued the program's own command line; until then a batch that
// finds no window waits under "main".
struct FilaDeLancamento {
  std::atomic<bool> entregue{false};
};

// Places items in a queue: at the end, or in front keeping their own order
// ([a, b] given [x, y] in front becomes [x, y, a, b]).
void enfileirar_caminhos(std::vector<std::string>& lista, const std::vector<std::string>& caminhos, bool no_fim);
void enfileirar_recusas(std::vector<Recusa>& lista, const std::vector<Recusa>& recusas, bool no_fim);

// Removes a label's entry and answers what it held.
std::vector<std::string> tirar(PendingFiles& f, const std::string& rotulo);
std::vector<Recusa> tirar(PendingRefusals& f, const std::string& rotulo);
std::optional<std::string> tirar(PendingAction& f, const std::string& rotulo);

}  // namespace janelas
