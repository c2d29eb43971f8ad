#pragma once
// Folders of the program's own in the temporary folder, each holding the
// files of one piece of work (a print's laid-out pages) while it runs. A
// process killed mid-work cannot remove its own: the next start removes what
// an earlier run left, and passes over the folders a running instance still
// uses, which it keeps locked.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/descritor.hpp"
#include "platform/resultado.hpp"

namespace platform {

// Empties and removes the folder `nome` inside the open folder `pai`. Every
// open is relative to an already opened folder and refuses links, so a link
// inside, or one swapped in meanwhile, is removed as a name, never followed.
// Answers 0 or the first errno met.
int remover_arvore(int pai, const char* nome);

// Whether `nome` is `prefixo` followed by six ASCII letters or digits, the
// names PastaDeTrabalho gives.
bool nome_de_pasta_de_trabalho(std::string_view nome, std::string_view prefixo);

// A folder `<temporaria>/<prefixo>XXXXXX`, mode 0700, locked (flock) for as
// long as this object holds it, and removed with everything in it when the
// object goes or remover() is called.
class PastaDeTrabalho {
 public:
  static OuErrno<PastaDeTrabalho> criar(const std::string& temporaria, std::string_view prefixo);

  PastaDeTrabalho(PastaDeTrabalho&&) = default;
  PastaDeTrabalho& operator=(PastaDeTrabalho&& outra) noexcept {
    if (this != &outra) {
      remover();
      pai_ = std::move(outra.pai_);
      pasta_ = std::move(outra.pasta_);
      nome_ = std::move(outra.nome_);
      caminho_ = std::move(outra.caminho_);
    }
    return *this;
  }
  ~PastaDeTrabalho() { remover(); }

  const std::string& caminho() const { return caminho_; }
  // Removes the folder; nothing when it is already gone.
  void remover();

 private:
  PastaDeTrabalho() = default;
  Descritor pai_, pasta_;  // the temporary folder; this one, holding the lock
  std::string nome_, caminho_;
};

// Removes each folder directly in `temporaria` named as above with `prefixo`
// that belongs to this process's user and is a real folder (a link of that
// name is left as it is), unless a running process holds it locked, and
// reports each outcome through `log`. A temporary folder that cannot be
// listed is passed over. Answers how many were removed.
std::size_t limpar_pastas_de_trabalho(const std::string& temporaria, std::string_view prefixo,
                                      const std::function<void(const std::string&)>& log);

}  // namespace platform
