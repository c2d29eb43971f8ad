#include "janelas/lancamento.hpp"

#include <sys/stat.h>

#include <string_view>

#include "platform/caminhos.hpp"
#include "platform/texto_do_caminho.hpp"

namespace janelas {

namespace {

std::string juntar(const std::string& pasta, const std::string& argumento) {
  if (argumento.starts_with('/')) return argumento;
  return platform::juntar_caminho(pasta, argumento);
}

bool existe(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0;
}

}  // namespace

Lote classificar_argumentos(const std::vector<std::string>& argumentos, const std::string& pasta) {
  Lote lote;
  bool depois_do_separador = false;
  for (std::size_t i = 1; i < argumentos.size(); ++i) {
    const std::string& argumento = argumentos[i];
    // An empty argument would otherwise name the working folder itself, and a
    // stray "" from a script would open a whole folder tree.
    if (argumento.empty()) continue;
    bool opcao = false;
    if (!depois_do_separador) {
      if (argumento == "--") {
        depois_do_separador = true;
        continue;
      }
      if (argumento == "--kl-login" || argumento == "--automation") continue;
      opcao = argumento.starts_with('-');
    }
    // A name need not be UTF-8 on Linux, but the page gets only text, and
    // the text of such a name names nothing on disk: the file could be
    // neither allowed nor read by it.
    const std::string caminho = juntar(pasta, argumento);
    const std::string texto = platform::texto_do_caminho(caminho);
    const bool nome_ruim = texto != caminho;
    if (existe(caminho)) {
      if (nome_ruim) {
        lote.recusas.push_back({texto, "badName"});
      } else {
        lote.caminhos.push_back(texto);
      }
    } else if (!opcao) {
      lote.recusas.push_back({texto, nome_ruim ? "badName" : "missing"});
    }
  }
  return lote;
}

bool tem_opcao(const std::vector<std::string>& argumentos, std::string_view opcao) {
  for (std::size_t i = 1; i < argumentos.size(); ++i) {
    if (argumentos[i] == "--") return false;
    if (argumentos[i] == opcao) return true;
  }
  return false;
}

}  // namespace janelas
