#include "escrita/backup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "alcance/sensivel.hpp"
#include "configuracao/dados.hpp"
#include "escrita/chave.hpp"
#include "platform/caminhos.hpp"
#include "platform/descritor.hpp"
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
  if (!c.pasta || c.sensivel || alcance::arquivo_sensivel(caminho)) return std::optional<std::string>{};
  if (!platform::preparar_pasta_privada(*c.pasta, ::geteuid()))
    return falha_com_texto("não foi possível criar a pasta de backup " + platform::caminho_entre_aspas(*c.pasta));
  const std::string chave = chave_do_documento(caminho);
  const auto ms = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
             .count());
  std::string copia;
  platform::Descritor fd;
  for (int i = 0; i < 1000 && !fd; ++i) {
    char nome[64];
    std::snprintf(nome, sizeof nome, "%s-%013lld.bak", chave.c_str(), static_cast<long long>(ms + i));
    copia = platform::juntar_caminho(*c.pasta, nome);
    fd = platform::Descritor(::open(copia.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) return falha_do_sistema(errno);
  }
  if (!fd) return falha_com_texto("sem nome livre para o backup");
  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  while (falta > 0) {
    const ssize_t n = ::write(fd.get(), p, falta);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      ::unlink(copia.c_str());
      return falha_do_sistema(e);
    }
    p += n;
    falta -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) {
    const int e = errno;
    ::unlink(copia.c_str());
    return falha_do_sistema(e);
  }
  // The copy's name must survive a crash as well as its bytes.
  if (platform::Descritor pasta(::open(c.pasta->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); pasta)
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
    const std::string nome = platform::texto_do_caminho(e->d_name);
    if (nome.starts_with(prefixo) && nome.ends_with(".bak")) nomes.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(nomes.begin(), nomes.end());
  std::size_t apagados = 0;
  for (std::size_t i = 0; i + COPIAS_POR_DOCUMENTO < nomes.size(); ++i) {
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
