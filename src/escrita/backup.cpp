/*
 * Saves the given bytes as a timed copy in a private folder, then thins out that document's older
 * copies. The bytes go to a temporary file that is synced and only then renamed to the key and the
 * time in milliseconds, and the folder is synced after that. Pruning runs last, on names alone:
 * the fixed-width time makes name order the same as time order. A failure before the rename
 * removes the temporary file and is returned to the caller.
 */
#include "escrita/backup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "escrita/textos.hpp"
#include "alcance/sensivel.hpp"
#include "configuracao/dados.hpp"
#include "escrita/chave.hpp"
#include "platform/caminhos.hpp"
#include "platform/descritor.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/log.hpp"
#include "platform/pasta_privada.hpp"
#include "platform/texto_do_caminho.hpp"

namespace escrita {

std::optional<std::string> pasta_de_backup() {
  auto dados = configuracao::pasta_de_dados();
  if (!dados) return std::nullopt;
  return platform::juntar_caminho(*dados, "backup");
}

std::variant<std::optional<std::string>, FalhaDeArquivo> criar_backup(const ConfigBackup& c,
                                                                      const std::string& caminho,
                                                                      std::string_view bytes) {
  // Having no copy to make counts as success with an empty path. The caller's flag and the check
  // of the path each suffice to stop the copy.
  if (!c.pasta || c.sensivel || alcance::arquivo_sensivel(caminho)) return std::optional<std::string>{};
  if (!platform::preparar_pasta_privada(*c.pasta, ::geteuid()))
    return falha_com_texto(CRIAR_PASTA_DE_BACKUP.com({platform::caminho_entre_aspas(*c.pasta)}));
  const std::string chave = chave_do_documento(caminho);
  // The temporary file is created, renamed and removed relative to this descriptor, so these steps
  // stay in one folder even if its path is changed meanwhile.
  platform::Descritor pasta(::open(c.pasta->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!pasta) return falha_do_sistema(errno);
  // A copy is written under a temporary name and takes its own name only
  // when whole: a process killed half-way leaves no truncated copy that
  // looks like a version of the file, only a temporary one that the next
  // copy clears away.
  platform::remover_temporarios_abandonados(pasta.get(), *c.pasta);
  std::string temporario;
  platform::Descritor fd;
  // O_EXCL makes a name already in use fail with EEXIST, the one error worth another name; others
  // end the attempt.
  for (int i = 0; i < 1000 && !fd; ++i) {
    temporario = platform::nome_temporario();
    fd = platform::Descritor(
        ::openat(pasta.get(), temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) return falha_do_sistema(errno);
  }
  if (!fd) return falha_com_texto(std::string(SEM_NOME_PARA_BACKUP));
  // The error code is taken by value before unlinkat runs, since unlinkat may overwrite errno.
  auto desistir = [&](int e) {
    ::unlinkat(pasta.get(), temporario.c_str(), 0);
    return falha_do_sistema(e);
  };
  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  // With the hook set, writing pauses once half is left: for 5 bytes metade is 2, so 3 are
  // written, the hook runs, then the last 2. Empty content never calls it.
  const std::size_t metade = bytes.size() / 2;
  while (falta > 0) {
    const std::size_t agora = c.ponto && falta > metade ? falta - metade : falta;
    const ssize_t n = ::write(fd.get(), p, agora);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so EIO stands in for it.
    if (n <= 0) return desistir(n < 0 ? errno : EIO);
    p += n;
    falta -= static_cast<std::size_t>(n);
    if (c.ponto && falta == metade) c.ponto("backup_meio");
  }
  // Synced before the rename, or a crash could leave the final name on incomplete bytes.
  if (::fsync(fd.get()) != 0) return desistir(errno);
  fd = platform::Descritor();
  // A clock before 1970 counts as 0: a minus sign would break the name order.
  const auto ms = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
             .count());
  std::string nome;
  bool posto = false;
  // Each name taken moves the time on by 1 ms, so a second copy in the same millisecond still
  // sorts after the first.
  for (int i = 0; i < 1000 && !posto; ++i) {
    char b[64];
    std::snprintf(b, sizeof b, "%s-%013lld.bak", chave.c_str(), static_cast<long long>(ms + i));
    nome = b;
    // Never over another copy of the same millisecond.
    if (::renameat2(pasta.get(), temporario.c_str(), pasta.get(), nome.c_str(), RENAME_NOREPLACE) == 0) posto = true;
    else if (errno != EEXIST) return desistir(errno);
  }
  if (!posto) {
    ::unlinkat(pasta.get(), temporario.c_str(), 0);
    return falha_com_texto(std::string(SEM_NOME_PARA_BACKUP));
  }
  const std::string copia = platform::juntar_caminho(*c.pasta, nome);
  // The copy's name must survive a crash as well as its bytes.
  ::fsync(pasta.get());
  platform::log_linha("[escrita] backup criado: " + platform::escapar_controles(platform::texto_do_caminho(copia)));
  podar_backups(*c.pasta, chave, copia.substr(copia.rfind('/') + 1));
  return std::optional<std::string>{copia};
}

std::size_t podar_backups(const std::string& pasta, std::string_view chave, std::string_view poupar) {
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return 0;
  const std::string prefixo = std::string(chave) + "-";
  std::vector<std::string> nomes;
  while (const dirent* e = ::readdir(d)) {
    // Matching uses the converted text, but the raw name is kept so that unlink finds the file.
    const std::string nome = platform::texto_do_caminho(e->d_name);
    if (nome.starts_with(prefixo) && nome.ends_with(".bak")) nomes.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(nomes.begin(), nomes.end());
  std::size_t apagados = 0;
  // With 5 copies, i stops at 2 and the two oldest go. Adding on the left avoids unsigned
  // wrap-around when there are fewer than 3.
  for (std::size_t i = 0; i + COPIAS_POR_DOCUMENTO < nomes.size(); ++i) {
    // A spared name is not replaced by another: if it is the oldest of 5, only the second is
    // deleted and 4 stay.
    if (nomes[i] == poupar) continue;
    const std::string caminho = platform::juntar_caminho(pasta, nomes[i]);
    if (::unlink(caminho.c_str()) == 0) {
      ++apagados;
    } else {
      platform::log_linha("[escrita] backup velho não apagado (" +
                          platform::escapar_controles(platform::texto_do_caminho(caminho)) +
                          "): " + falha_do_sistema(errno).texto);
    }
  }
  return apagados;
}

}  // namespace escrita
