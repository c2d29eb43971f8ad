#pragma once
// Reading a user's file without trusting what the name points at: the file
// is first opened by name only, so a FIFO, a device or a file the kernel makes
// up can be turned away before anything could block or have a side effect,
// and the bytes then come from that same opened file.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/descritor.hpp"
#include "platform/leitura_limitada.hpp"
#include "platform/resultado.hpp"

namespace platform {

class ArquivoAberto {
 public:
  // `fd` names the file or folder itself (O_PATH, no link left to follow)
  // and `st` is its metadata. For a file, `pasta` and `nome` say where it was
  // found, so that it can be opened again where /proc is missing.
  ArquivoAberto(Descritor fd, const struct stat& st, Descritor pasta = {}, std::string nome = {})
      : fd_(std::move(fd)), st_(st), pasta_(std::move(pasta)), nome_(std::move(nome)) {}

  int descritor() const { return fd_.get(); }
  // Taken when the file was opened.
  const struct stat& metadados() const { return st_; }
  bool pasta() const { return S_ISDIR(st_.st_mode); }
  // A regular file on a real file system: not a FIFO, socket or device, and
  // not a file of proc, sysfs and their kind, whose size says nothing about
  // their content and some of which block a reader.
  bool legivel() const;

  using Lido = LidoAteOTeto;
  // The opened file's bytes from its start: at most `teto` + 1 of them, so a
  // file that grew after the check costs no more than that. Only for a file
  // that is `legivel`. The errno of a failure.
  OuErrno<Lido> ler(std::uint64_t teto) const;

  // The opened folder, for listing its entries. The errno of a failure.
  OuErrno<Descritor> abrir_pasta() const;

  // Where a file was found: the folder that holds it (as opened by the walk)
  // and its name there. No folder and an empty name for a folder or the root.
  const Descritor& pasta_onde_achado() const { return pasta_; }
  const std::string& nome_na_pasta() const { return nome_; }

  // The descriptor itself, for a caller that keeps working through it.
  Descritor tomar() && { return std::move(fd_); }

 private:
  OuErrno<Descritor> abrir_para_ler() const;

  Descritor fd_;
  struct stat st_ {};
  Descritor pasta_;
  std::string nome_;
};

// FILETIME, the count of 100 ns since 1601-01-01 UTC that the stored time
// rule is written in, of a POSIX time.
std::int64_t filetime(const struct timespec& t);

// Whole milliseconds since 1970-01-01 UTC, 0 before it: the one time rule of
// the file payload and of kl_stat, so an unchanged file compares equal.
double milissegundos_desde_1970(const struct timespec& t);

}  // namespace platform
