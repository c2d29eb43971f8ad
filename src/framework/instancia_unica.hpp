#pragma once
// One running process per user. The first start listens on a Unix-domain
// socket; a later start hands its arguments and working folder over the socket
// and ends. GApplication's uniqueness needs a session bus, which a plain X
// session or CI may lack, so this works with the file system alone.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw {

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

  // Primary only: hands each later start to `receber` on the thread of the
  // default GLib main context.
  void ouvir(std::function<void(Encaminhamento)> receber);

  // Used by tests: the receipt a later start waits for before it ends.
  static constexpr int ESPERA_DO_RECIBO_MS = 10000;

 private:
  static int ao_conectar(int fd, unsigned condicao, void* dados);
  void atender(int cliente);

  Papel papel_ = Papel::Erro;
  std::string erro_;
  std::string caminho_;
  int escuta_ = -1;
  unsigned fonte_ = 0;
  std::function<void(Encaminhamento)> receber_;
};

// The wire form: NUL-separated fields, the working folder first, each
// argument after it. Exposed for tests.
std::string codificar_encaminhamento(const Encaminhamento& e);
std::optional<Encaminhamento> decodificar_encaminhamento(const std::string& bytes);

}  // namespace fw
