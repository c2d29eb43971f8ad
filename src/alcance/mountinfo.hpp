#pragma once
// Which paths lie on another machine. Decided from the kernel's mount table
// text alone, so that asking never touches the remote file system itself.
#include <string>
#include <string_view>
#include <vector>

namespace alcance {

struct Montagem {
  std::string ponto;  // mount point, escapes (\040 …) decoded
  std::string tipo;   // file system type, "fuse.sshfs" for FUSE ones
};

// The lines of /proc/self/mountinfo, in their order (a later mount at the
// same point hides the earlier one). Lines that do not parse are skipped.
std::vector<Montagem> ler_mountinfo(std::string_view texto);

// Remote and network-backed types, and automount points (touching one would
// mount whatever lies behind it).
bool tipo_de_rede(std::string_view tipo);

struct PartesDeRede {
  enum class Tipo { Local, Compartilhamento, Outro };
  Tipo tipo = Tipo::Local;
  std::string montagem;  // Compartilhamento: the mount point that names it

  bool operator==(const PartesDeRede&) const = default;
};

// "//…" and "\\…" texts and paths under /proc, /sys and /dev are Outro; a
// path whose mount is of a network type is a Compartilhamento named by that
// mount point; everything else is Local. `pasta_atual` places a relative
// path (it is Outro when that folder is unknown, "").
PartesDeRede partes_de_rede(std::string_view caminho, const std::vector<Montagem>& montagens,
                            std::string_view pasta_atual);

}  // namespace alcance
