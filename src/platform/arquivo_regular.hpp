#pragma once
// Reading a user's file without trusting what the name points at: the file
// is first opened by name only, so a FIFO, a device or a file the kernel makes
// up can be turned away before anything could block or have a side effect,
// and the bytes then come from that same opened file.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <variant>

namespace plataforma {

class ArquivoAberto {
 public:
  // Links are followed. The errno of the failure when the name leads nowhere.
  static std::variant<ArquivoAberto, int> abrir(const std::string& caminho);

  ArquivoAberto(ArquivoAberto&& outro) noexcept;
  ArquivoAberto& operator=(ArquivoAberto&& outro) noexcept;
  ArquivoAberto(const ArquivoAberto&) = delete;
  ArquivoAberto& operator=(const ArquivoAberto&) = delete;
  ~ArquivoAberto();

  // Taken when the file was opened.
  const struct stat& metadados() const { return st_; }
  bool pasta() const { return S_ISDIR(st_.st_mode); }
  // A regular file on a real file system: not a FIFO, socket or device, and
  // not a file of proc, sysfs and their kind, whose size says nothing about
  // their content and some of which block a reader.
  bool legivel() const;

  struct Lido {
    std::string bytes;
    bool passou_do_teto = false;  // more than `teto` bytes were there
  };
  // The opened file's bytes from its start: at most `teto` + 1 of them, so a
  // file that grew after the check costs no more than that. The errno of a
  // failure.
  std::variant<Lido, int> ler(std::uint64_t teto);

 private:
  ArquivoAberto(int fd, const struct stat& st, std::string caminho) : fd_(fd), st_(st), caminho_(std::move(caminho)) {}
  int abrir_para_ler() const;

  int fd_ = -1;
  struct stat st_ {};
  std::string caminho_;
};

// FILETIME, the count of 100 ns since 1601-01-01 UTC that the stored time
// rule is written in, of a POSIX time.
std::int64_t filetime(const struct timespec& t);

// Whole milliseconds since 1970-01-01 UTC, 0 before it: the one time rule of
// the file payload and of kl_stat, so an unchanged file compares equal.
double milissegundos_desde_1970(const struct timespec& t);

}  // namespace plataforma
