#pragma once
// Where this program keeps its data files: the platform's data folder under
// the program's identifier.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "configuracao/configuracao.hpp"
#include "platform/dados.hpp"

#include <utility>

namespace configuracao {

inline std::optional<std::string> pasta_de_dados() { return platform::pasta_de_dados(IDENTIFICADOR); }

inline std::optional<std::string> caminho_de_dados(std::string_view nome) {
  return platform::caminho_de_dados(IDENTIFICADOR, nome);
}

// platform::ler_dados on this program's data file `nome`.
template <class Ler>
auto ler_dados(std::string_view nome, std::string_view etiqueta, std::uint64_t teto, Ler ler) {
  return platform::ler_dados(IDENTIFICADOR, nome, etiqueta, teto, std::move(ler));
}

}  // namespace configuracao
