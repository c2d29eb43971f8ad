#pragma once
// Where a user's file is written: the folder that holds it, held open since
// the path was judged, and the file's name in it. Every step of a save goes
// through the two (openat, renameat, unlinkat): looking a path text up again
// would let a name on the way, swapped for a link meanwhile, send the write
// outside the folders the user opened.
#include <memory>
#include <string>

#include "alcance/cerca.hpp"
#include "escrita/erro.hpp"
#include "platform/descritor.hpp"
#include "platform/resultado.hpp"

namespace escrita {

struct Lugar {
  // Shared: a read that outlives its caller (a share that stopped
  // answering) keeps the folder open on its own thread.
  std::shared_ptr<const platform::Descritor> pasta;
  std::string nome;
  // The canonical path: for the log, the document key, the backups' names
  // and the page; never looked up.
  std::string caminho;

  int fd() const { return pasta ? pasta->get() : -1; }
};

Lugar lugar_de(alcance::LugarAberto&& aberto);

// What a writer answers when the fence found no file at `path` (`erro`, its
// errno): a folder standing there now is `movido`, so the user is offered to
// save the text elsewhere; a name that is not UTF-8 is refused by its own
// text; anything else is a file that is gone.
ErroEscrita sem_arquivo(std::string_view path, int erro);

// The folder `pasta` opened as the user named it (links followed) and `nome`
// in it: for a destination the user picked in a dialog, which lies outside
// the fence by choice. The errno of a failure.
platform::OuErrno<Lugar> lugar_na_pasta(const std::string& pasta, const std::string& nome);

// The same for a whole path: its folder and its last name.
platform::OuErrno<Lugar> lugar_do_caminho(const std::string& caminho);

// The folder opened for reading, which fsync needs (an O_PATH descriptor
// cannot be flushed); an invalid descriptor when it cannot be.
platform::Descritor abrir_para_sincronizar(const Lugar& l);

}  // namespace escrita
