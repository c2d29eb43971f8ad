#pragma once
// One running process per user. The first start listens on a Unix-domain
// socket; a later start hands its arguments and working folder over the socket
// and ends. GApplication's uniqueness needs a session bus, which a plain X
// session or CI may lack, so this works with the file system alone.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/descritor.hpp"

namespace framework {

struct Encaminhamento {
  std::vector<std::string> argumentos;  // the program path first
  std::string pasta;                     // the working folder of that start
};

class InstanciaUnica {
 public:
  enum class Papel { Primaria, Encaminhada, Erro };

  // The folder for the socket: $XDG_RUNTIME_DIR, else a 0700 folder of ours
  // under the temporary folder (refused when someone else owns it).
  static std::optional<std::string> pasta_padrao(const std::string& nome);

  // Decides the role of this process. As the primary it keeps listening;
  // otherwise it has already handed `meu` over to the primary (and waited for
  // its receipt). Three starts at the same moment give exactly one primary.
  InstanciaUnica(const std::string& pasta, const std::string& nome, const Encaminhamento& meu);
  ~InstanciaUnica();
  InstanciaUnica(const InstanciaUnica&) = delete;
  InstanciaUnica& operator=(const InstanciaUnica&) = delete;

  Papel papel() const { return papel_; }
  const std::string& erro() const { return erro_; }

  // Primary only. Later starts are read on a thread of this object's own, all
  // at once, each within `prazo` of connecting: one that connects and says
  // nothing holds up neither the others nor the window. Each complete message
  // is receipted there and handed to `receber` on the thread that runs the
  // default GLib main context.
  void ouvir(std::function<void(Encaminhamento)> receber, std::chrono::milliseconds prazo = PRAZO_DO_CLIENTE);

  static constexpr std::chrono::milliseconds PRAZO_DO_CLIENTE{2000};
  // Used by tests: the receipt a later start waits for before it ends.
  static constexpr int ESPERA_DO_RECIBO_MS = 10000;
  // What one message may hold. exec() gives a start at most 6 MiB of
  // arguments and environment together, so only a message no start could
  // send is larger: it is refused whole. Arguments beyond the count are
  // dropped with a log line; the allowed roots keep a few hundred anyway.
  static constexpr std::size_t MAIOR_MENSAGEM = 8u << 20;
  static constexpr std::size_t MAIS_ARGUMENTOS = 1024;

 private:
  void escutar(std::chrono::milliseconds prazo);

  Papel papel_ = Papel::Erro;
  std::string erro_;
  std::string caminho_;
  platform::Descritor escuta_;
  platform::Descritor despertar_;
  std::thread ouvinte_;
  std::shared_ptr<const std::function<void(Encaminhamento)>> receber_;
};

// The wire form: NUL-separated fields, the working folder first, each
// argument after it. Exposed for tests.
std::string codificar_encaminhamento(const Encaminhamento& e);
// Keeps the program path and at most MAIS_ARGUMENTOS arguments after it;
// `fora` gets the count of those left out.
Encaminhamento decodificar_encaminhamento(std::string_view bytes, std::size_t& fora);

}  // namespace framework
