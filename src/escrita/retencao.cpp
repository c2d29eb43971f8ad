/*
 * Cleans up what editing leaves behind: drafts past their age, backup copies past their number or
 * age, and temporary files of unfinished saves. One function handles the drafts and backup
 * folders, another walks the allowed roots, and each has a wrapper that queues it on the blocking
 * pool and turns an exception into a log line. Nothing is remembered between runs: what goes is
 * decided from folder listings and file times.
 */
#include "escrita/retencao.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string_view>

#include "alcance/cerca.hpp"
#include "escrita/backup.hpp"
#include "escrita/erro.hpp"
#include "escrita/rascunhos.hpp"
#include "framework/tarefas.hpp"
#include "platform/caminhos.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace escrita {
namespace {

// Deletes the regular files of `pasta` that `aceito` takes and that are more
// than `idade` old; links and folders stay whatever their age.
template <class Aceito>
std::size_t apagar_velhos(const std::string& pasta, std::int64_t agora, std::int64_t idade, std::string_view o_que,
                          Aceito aceito) {
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return 0;
  std::size_t apagados = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view nome = e->d_name;
    if (nome == "." || nome == ".." || !aceito(nome)) continue;
    struct stat st {};
    // Looked up through the open folder and without following a link, so the time and type tested
    // are those of the entry itself. An entry that vanished since the listing is skipped.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) continue;
    if (!mais_velho_que(st.st_mtim, agora, idade)) continue;
    // A failed delete is not counted and does not end the loop.
    if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) {
      ++apagados;
    } else {
      platform::log_linha("[escrita] " + std::string(o_que) + " velho não apagado (" +
                          platform::escapar_controles(platform::texto_do_caminho(platform::juntar_caminho(pasta, nome))) +
                          "): " + falha_do_sistema(errno).texto);
    }
  }
  ::closedir(d);
  return apagados;
}

// Takes the text before the first hyphen of each name ending in `.bak`, as `ab12` from
// `ab12-7.bak`. The set holds a key once however many copies it has, so each is pruned a single
// time. A `.bak` name without a hyphen gives no key and is left to the age pass.
std::set<std::string> chaves_de_backup(const std::string& pasta) {
  std::set<std::string> chaves;
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return chaves;
  while (const dirent* e = ::readdir(d)) {
    const std::string nome = platform::texto_do_caminho(e->d_name);
    if (!nome.ends_with(".bak")) continue;
    const std::size_t hifen = nome.find('-');
    // The name ends in `.bak` here, so it has at least four characters and the subtraction cannot
    // wrap.
    if (hifen == std::string::npos || hifen >= nome.size() - 4) continue;
    chaves.insert(nome.substr(0, hifen));
  }
  ::closedir(d);
  return chaves;
}

// The extension is what follows the last dot, and a name whose only dot
// leads it (".bak") has none.
bool extensao_bak(std::string_view nome) {
  const std::size_t ponto = nome.rfind('.');
  return ponto != std::string_view::npos && ponto != 0 && nome.substr(ponto + 1) == "bak";
}

}  // namespace

Apagados aplicar_retencao(const std::optional<std::string>& rascunhos, const std::optional<std::string>& backups,
                          std::int64_t agora) {
  Apagados r;
  if (rascunhos)
    r.rascunhos = apagar_velhos(*rascunhos, agora, IDADE_DO_RASCUNHO, "rascunho", [](std::string_view) { return true; });
  if (backups) {
    platform::remover_temporarios_abandonados(*backups);
    // Number first, age after: the age pass lists the folder anew, so a copy pruned here is not
    // counted twice.
    for (const std::string& chave : chaves_de_backup(*backups)) r.backups += podar_backups(*backups, chave);
    r.backups += apagar_velhos(*backups, agora, IDADE_DO_BACKUP, "backup", extensao_bak);
  }
  return r;
}

void retencao(std::optional<std::string> rascunhos, std::optional<std::string> backups) {
  framework::tarefas::bloqueante([rascunhos = std::move(rascunhos), backups = std::move(backups)] {
    try {
      const Apagados a = aplicar_retencao(rascunhos, backups, agora_em_filetime());
      platform::log_linha("[escrita] retenção: " + std::to_string(a.rascunhos) + " rascunhos, " +
                          std::to_string(a.backups) + " backups");
    } catch (const std::exception&) {
      platform::log_linha("[escrita] retenção falhou: " + std::string(despacho::LEITURA_INTERROMPIDA));
    }
  });
}

std::size_t limpar_temporarios_das_raizes(alcance::RaizesPermitidas& raizes) {
  std::vector<std::string> pastas, arquivos;
  {
    // The lists are copied so that this lock is not held during the walk over the folders.
    std::lock_guard lk(raizes.trava);
    pastas = raizes.pastas;
    arquivos = raizes.arquivos;
  }
  std::size_t removidos = 0;
  for (const std::string& p : pastas) {
    alcance::NaCerca n = alcance::abrir_na_cerca(p, raizes);
    if (auto* a = std::get_if<alcance::Aberto>(&n); a && a->arquivo.pasta())
      removidos += platform::remover_temporarios_abandonados(a->arquivo.descritor(), a->canonico);
  }
  for (const std::string& f : arquivos) {
    alcance::LugarNaCerca l = alcance::abrir_lugar_na_cerca(f, raizes, false);
    if (auto* a = std::get_if<alcance::LugarAberto>(&l)) {
      // `/notas.txt` has its last slash at 0 and gives `/`; `/home/u/a.txt` gives `/home/u`.
      const std::size_t barra = a->canonico.rfind('/');
      removidos += platform::remover_temporarios_abandonados(
          a->pasta.get(), barra == 0 ? std::string("/") : a->canonico.substr(0, barra));
    }
  }
  return removidos;
}

void limpar_temporarios_das_raizes_depois(alcance::RaizesPermitidas& raizes) {
  framework::tarefas::bloqueante([&raizes] {
    try {
      limpar_temporarios_das_raizes(raizes);
    } catch (const std::exception& e) {
      platform::log_linha(std::string("[escrita] limpeza de temporários nas raízes falhou: ") + e.what());
    }
  });
}

}  // namespace escrita
