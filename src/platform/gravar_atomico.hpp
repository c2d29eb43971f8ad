#pragma once
// The one way the host writes its own data files (preferences, allowed roots,
// window state, marks, drafts): a reader finds the whole old file or the
// whole new one, never a mixture or a truncated file.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ErroDeGravacao {
  std::optional<int> codigo;  // errno, when the system refused a step
  std::string texto;          // what callers log or show
};

// Writes `bytes` to a new temporary file beside `caminho` (".tmp" and six
// random letters or digits, created exclusively, 0600), flushes it to the
// disk, gives it the target's mode (and owner, when allowed), renames it over
// the target and flushes the folder. A target the user may not write (mode
// without write permission) is not replaced: marking a data file read-only
// freezes it. On failure the temporary file is gone and the target is as it
// was. Creates no folders.
//
// A `caminho` that is a symbolic link is written through: the file at the
// end of its links (created when missing) is the one replaced, with the
// temporary file beside it, and the links stay as they are. Only a regular
// file is ever replaced: a folder, FIFO, device or socket there, at the end
// of the links or in their place, is refused before anything is created.
// Through the real system calls.
std::optional<ErroDeGravacao> gravar_atomico(const std::string& caminho, std::string_view bytes);

// A fresh name of that form: ".tmp" and six random letters or digits.
std::string nome_temporario();

// Whether `nome` has the form of gravar_atomico's temporary files.
bool eh_nome_temporario(std::string_view nome);

// A write finishes in far less; a temporary file this old was left by a
// process that died between creating and renaming it.
inline constexpr std::chrono::seconds IDADE_DE_TEMPORARIO_ABANDONADO{60};

// Removes from `pasta` itself (no subfolders) the regular files named as
// temporary files, owned by this process's user, whose last change is more
// than a minute old, logging each. Links, folders, other names, other
// users' files and younger files stay. A folder that cannot be listed is
// left alone. Returns how many were removed.
std::size_t remover_temporarios_abandonados(const std::string& pasta);

// The same in the folder `pasta` (any descriptor of it, O_PATH too);
// `nome_da_pasta` is only for the log.
std::size_t remover_temporarios_abandonados(int pasta, const std::string& nome_da_pasta);

// Every system call a write makes, given by the caller so tests can show what
// a full disk, a refused rename or a vanished folder leaves behind.
struct ChamadasDoSistema {
  std::function<int(const char* caminho, int flags, mode_t modo)> abrir;
  std::function<ssize_t(int fd, const void* dados, std::size_t n)> escrever;
  std::function<int(int fd)> sincronizar;
  std::function<int(int fd, mode_t modo)> mudar_modo;
  std::function<int(const char* caminho, int modo)> acessar;  // faccessat, effective ids
  std::function<int(const char* de, const char* para)> renomear;
  std::function<int(const char* caminho, struct stat* st)> estado_sem_seguir;  // lstat
  std::function<ssize_t(const char* caminho, char* destino, std::size_t n)> ler_link;
  std::function<int(int fd, struct stat* st)> estado_do_descritor;  // fstat
  std::function<int(int fd, uid_t dono, gid_t grupo)> mudar_dono;
  std::function<int(const char* caminho)> apagar;
  std::function<int(int fd)> fechar;
  std::function<int(const char* pasta)> abrir_pasta;  // for the flush of the folder
};

// The same write through the calls given.
std::optional<ErroDeGravacao> gravar_atomico(const std::string& caminho, std::string_view bytes,
                                             const ChamadasDoSistema& chamadas);

ChamadasDoSistema chamadas_reais();

}  // namespace platform
