#pragma once
// Walking a path one name at a time, so that the kernel follows no link on
// the way: each step can be judged before the next one is taken, and what the
// walk ends on is the very file that was judged, whatever is renamed or
// relinked meanwhile.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/descritor.hpp"
#include "platform/resultado.hpp"

namespace platform {

// The file system's root, where a walk starts.
OuErrno<Descritor> abrir_raiz_do_sistema();

// The entry `nome` of the folder `pasta`, only named (O_PATH): a link is
// opened as the link itself, and a FIFO or a device is not opened by its
// driver. "", ".", ".." and a name holding "/" or NUL fail with EINVAL: a
// name is one step, never a path.
OuErrno<Descritor> abrir_nome(int pasta, std::string_view nome);

// The folder that holds the folder `pasta`.
OuErrno<Descritor> abrir_pai(int pasta);

// The target of a link opened by abrir_nome; `st` is its metadata.
OuErrno<std::string> ler_link(int link, const struct stat& st);

// The path of an opened file or folder as the kernel knows it now (it
// follows renames), or nothing when it cannot say: /proc missing, a path
// longer than it reports, an object without a name.
std::optional<std::string> nome_no_sistema(int fd);

// The folder `relativo` ("a/b/c": names only, no "." or "..", "" for the
// folder itself) below the folder `raiz`, opened for listing. A link anywhere
// on the way makes it fail instead of being followed. One openat2 call where
// the kernel has it.
OuErrno<Descritor> abrir_pasta_abaixo(int raiz, std::string_view relativo);

// The same, one name at a time: what runs where openat2 is missing.
OuErrno<Descritor> abrir_pasta_abaixo_nome_a_nome(int raiz, std::string_view relativo);

}  // namespace platform
