#pragma once
// The name search of the find panel: every file whose name holds the term,
// in the given folders and all their sub-folders, breadth first, so that a
// file two levels down is met before the depths of a dependency folder use
// up the budget. Names only, never contents.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "alcance/listagem.hpp"
#include "alcance/raizes.hpp"
#include "framework/json.hpp"

namespace alcance {

// The 20,000th entry read stops the walk before it is looked at.
inline constexpr std::uint64_t ENTRADAS_DA_BUSCA = 19999;
inline constexpr std::chrono::milliseconds TEMPO_DA_BUSCA{400};

struct ResultadoBusca {
  std::vector<EntradaDePasta> itens;
  std::uint64_t total = 0;
  bool truncado = false;
};
framework::Json json(const ResultadoBusca& r);

using Relogio = std::function<std::chrono::steady_clock::time_point()>;

// Every root passes the fence first; the first refusal is the answer (its
// text). Each root is walked from the descriptor the fence opened, and no
// link below it is followed. `relogio` measures the time budget.
std::variant<ResultadoBusca, std::string> buscar_nomes(const std::vector<std::string>& raizes, std::string_view termo,
                                                       const std::vector<std::string>& bloqueadas, std::uint64_t teto,
                                                       const Relogio& relogio, RaizesPermitidas& r);

// The clock kl_search_names measures its budget with, when the application
// holds one (a test's); else the steady clock.
struct RelogioDaBusca {
  Relogio agora;
};
Relogio relogio_da_busca(const framework::App* app);

}  // namespace alcance
