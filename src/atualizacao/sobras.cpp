/*
 * Removes package folders that earlier updater runs left in a temporary folder. limpar_sobras
 * lists the folder, keeps the names nome_de_sobra accepts that are real directories of this user,
 * then removes each and logs the outcome.
 */
#include "atualizacao/sobras.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "configuracao/configuracao.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/log.hpp"
#include "platform/pastas_de_trabalho.hpp"

namespace atualizacao {
namespace {

bool ascii_alfanumerico(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool nome_de_sobra(std::string_view nome) {
  // Every character the rule accepts is ASCII, so a name that is not valid
  // UTF-8 never passes.
  const std::string prefixo = std::string(configuracao::NOME_DO_PRODUTO) + "-";
  if (!nome.starts_with(prefixo)) return false;
  const std::string_view resto = nome.substr(prefixo.size());
  constexpr std::string_view MEIO = "-updater-";
  // The last mark is taken because a version may hold hyphens: 1.0-updater-2-updater-a1B2c3 splits
  // into 1.0-updater-2 and a1B2c3.
  const auto p = resto.rfind(MEIO);
  if (p == std::string_view::npos) return false;
  const std::string_view versao = resto.substr(0, p), sufixo = resto.substr(p + MEIO.size());
  if (versao.empty() || versao[0] < '0' || versao[0] > '9') return false;
  for (char c : versao)
    if (!ascii_alfanumerico(c) && c != '.' && c != '+' && c != '-') return false;
  // mkdtemp fills in exactly six characters.
  if (sufixo.size() != 6) return false;
  for (char c : sufixo)
    if (!ascii_alfanumerico(c)) return false;
  return true;
}

// A relative or empty TMPDIR is passed over, since a relative one would depend on the current
// directory.
std::string pasta_temporaria() {
  const char* t = std::getenv("TMPDIR");
  if (t && t[0] == '/') return t;
  return "/tmp";
}

void limpar_sobras(const std::string& pasta, const std::function<void(const std::string&)>& log) {
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // On success the stream owns fd and closedir closes it; on failure it must be closed here.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  // The whole listing first: removing while reading would disturb it.
  std::vector<std::string> achados;
  const uid_t eu = ::geteuid();
  while (dirent* ent = ::readdir(d)) {
    if (!nome_de_sobra(ent->d_name)) continue;
    struct stat st{};
    // Looks at the entry itself, so a link to a directory is not taken for one.
    if (::fstatat(fd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Only our own real folders: a shared /tmp holds other users' names too.
    if (!S_ISDIR(st.st_mode) || st.st_uid != eu) continue;
    achados.emplace_back(ent->d_name);
  }
  const std::string base = pasta.ends_with('/') ? pasta : pasta + "/";
  for (const auto& nome : achados) {
    const std::string caminho = platform::escapar_controles(base + nome);
    // Works from the open folder, not from its path; a failure is logged and the next name still
    // gets its turn.
    if (int e = platform::remover_arvore(fd, nome.c_str()))
      log("sobra do updater ficou: " + caminho + " (" + platform::mensagem_do_sistema(e) + ")");
    else
      log("sobra do updater apagada: " + caminho);
  }
  ::closedir(d);
}

}  // namespace atualizacao
