#pragma once
// Handing a file to the desktop: opening it with its default app and showing
// it selected in the file manager. Behind an interface, so tests see what was
// asked without starting programs.
#include <functional>
#include <memory>
#include <string>

#include "platform/resultado.hpp"

namespace platform {

class Entregador {
 public:
  virtual ~Entregador() = default;
  // Starts the desktop's default app for the file's type (judged by its
  // name) with the file as its argument; does not wait for it. The error
  // text when no app could be started.
  virtual Feito abrir_com_app_padrao(const std::string& caminho) = 0;
  // Shows the item selected in its folder (a folder is selected in its
  // parent). Asks and does not wait: done once the request is on its way;
  // the error text when it could not even be formed. A failure known only
  // later (nobody could show it, and the fallback failed too) goes to
  // `falhou_depois`, on the main loop's thread.
  using FalhaDepois = std::function<void(const std::string& erro)>;
  virtual Feito revelar(const std::string& caminho, FalhaDepois falhou_depois = {}) = 0;
};

// GIO for the default app; the file manager's D-Bus interface
// (org.freedesktop.FileManager1.ShowItems), else, once the bus says nobody
// can show it, the parent folder opened with the default app for folders.
// Programs get argument lists, never a shell line.
std::shared_ptr<Entregador> entregador_do_sistema();

}  // namespace platform
