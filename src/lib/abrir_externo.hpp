#pragma once
// Handing web addresses from the page to the system browser, under a rate
// limit so a runaway page cannot flood the desktop with browser tabs.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/resultado.hpp"

namespace lib {

class AberturaExterna {
 public:
  using Instante = std::chrono::steady_clock::time_point;
  using Relogio = std::function<Instante()>;
  // Gives the address to the system's handler; the error text on failure.
  using Abridor = std::function<platform::Feito(const std::string&)>;
  using Registrar = std::function<void(std::string_view linha)>;

  static constexpr std::size_t MAIOR_ENDERECO = 4096;  // UTF-8 bytes
  static constexpr std::chrono::seconds JANELA{10};
  static constexpr std::size_t ABERTURAS_POR_JANELA = 8;

  AberturaExterna(Relogio relogio, Registrar registrar);

  // Done when the address went to the browser, else the text to answer.
  platform::Feito abrir(std::string_view url, const Abridor& abridor);

 private:
  bool reservar_vez();

  Relogio relogio_;
  Registrar registrar_;
  std::mutex trava_;
  std::deque<Instante> aberturas_;
};

// The record that the page's calls share: the monotonic clock, the host log.
AberturaExterna& abertura_do_processo();

// Removes Unicode White_Space from both ends.
std::string_view aparar_espacos(std::string_view texto);

// The address as log lines show it: whole up to 200 characters (scalar
// values), else its first 200 followed by "… ({n} bytes no total)".
std::string encurtar_para_log(std::string_view endereco);

}  // namespace lib
