// libFuzzer entry for the lexical path normaliser: any bytes in, and the
// answer must be a fixed point with no ".", "..", empty or trailing names,
// and must keep the path absolute or relative as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/caminho.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
  const std::string_view entrada(reinterpret_cast<const char*>(dados), n);
  const std::string saida = platform::normalizar_lexico(entrada);

  if (platform::normalizar_lexico(saida) != saida) std::abort();
  if (entrada.starts_with('/') != saida.starts_with('/')) std::abort();
  if (saida.size() > entrada.size()) std::abort();
  if (saida.size() > 1 && saida.back() == '/') std::abort();
  if (saida.find("//") != std::string::npos) std::abort();
  std::size_t i = saida.starts_with('/') ? 1 : 0;
  while (i < saida.size()) {
    std::size_t fim = saida.find('/', i);
    if (fim == std::string::npos) fim = saida.size();
    const std::string_view nome(saida.data() + i, fim - i);
    if (nome.empty() || nome == "." || nome == "..") std::abort();
    i = fim + 1;
  }
  return 0;
}
