#pragma once
// What the file system says one file is, read in one statx call: enough to
// recognise the file across time and names, and to notice that it was
// rewritten, replaced or given another name meanwhile.
#include <cstdint>

#include "platform/resultado.hpp"

namespace platform {

struct Identidade {
  std::uint64_t tamanho = 0;
  std::uint64_t escrita = 0;  // last write, FILETIME (100 ns since 1601)
  std::uint64_t criacao = 0;  // birth time, FILETIME; 0 where the file system keeps none
  std::uint64_t volume = 0;   // st_dev
  std::uint64_t indice = 0;   // st_ino
  std::uint32_t ligacoes = 0; // hard links (names) of the file

  bool operator==(const Identidade&) const = default;
};

// Of an open descriptor (O_PATH ones too). The errno of a failure.
OuErrno<Identidade> identidade_do_descritor(int fd);

// Of the entry `nome` of the folder `pasta`, never following a link there.
OuErrno<Identidade> identidade_na_pasta(int pasta, const char* nome);

// Of a path; a link at its end is followed only when `seguir` is set.
OuErrno<Identidade> identidade_do_caminho(const char* caminho, bool seguir);

}  // namespace platform
