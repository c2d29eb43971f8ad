/*
 * Reads the kernel's mount table text and decides from it whether a path lies on a network file
 * system. ler_mountinfo turns each usable line into a mount point and a type; partes_de_rede makes
 * the path absolute, finds the mount that covers it and asks tipo_de_rede about that mount's type.
 * The work is on text alone: the path itself is not opened or resolved, so links in it are not
 * followed.
 */
#include "alcance/mountinfo.hpp"

#include <array>

#include "platform/caminho.hpp"
#include "platform/caminhos.hpp"

namespace alcance {

namespace {

// The kernel writes blank, tab, newline and backslash in a mount point as
// three octal digits after a backslash.
std::string decodificar(std::string_view campo) {
  auto octal = [&](std::size_t k) { return campo[k] >= '0' && campo[k] <= '7'; };
  std::string s;
  s.reserve(campo.size());
  for (std::size_t i = 0; i < campo.size(); ++i) {
    // All three digits must lie inside the field, otherwise the backslash is copied as it stands.
    // "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
    if (campo[i] == '\\' && i + 3 < campo.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      const int v = (campo[i + 1] - '0') * 64 + (campo[i + 2] - '0') * 8 + (campo[i + 3] - '0');
      // Three octal digits reach 511 ("\777"), which does not fit a byte; such a sequence stays
      // literal.
      if (v < 256) {
        s += static_cast<char>(v);
        i += 3;
        continue;
      }
    }
    s += campo[i];
  }
  return s;
}

// Splits on runs of blanks. The pieces are views into `linha`, and they are decoded only after the
// split, so an escaped blank in a mount point does not cut it in two.
std::vector<std::string_view> campos(std::string_view linha) {
  std::vector<std::string_view> c;
  std::size_t i = 0;
  while (i < linha.size()) {
    while (i < linha.size() && linha[i] == ' ') ++i;
    if (i >= linha.size()) break;
    std::size_t fim = linha.find(' ', i);
    if (fim == std::string_view::npos) fim = linha.size();
    c.push_back(linha.substr(i, fim - i));
    i = fim;
  }
  return c;
}

constexpr std::array<std::string_view, 17> TIPOS_DE_REDE{
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "ceph", "glusterfs", "afs", "coda",
    "lustre", "gpfs", "beegfs", "orangefs", "davfs", "autofs"};

// FUSE file systems that reach other machines; the kernel names them
// "fuse.<program>" (sometimes "fuseblk.<program>").
constexpr std::array<std::string_view, 15> FUSE_DE_REDE{
    "sshfs",  "rclone", "gvfsd-fuse", "s3fs",     "glusterfs", "ceph-fuse", "cephfs", "davfs2",
    "davfs", "curlftpfs", "gcsfuse",    "goofys", "juicefs",   "smbnetfs",  "afpfs"};

// The slash check keeps "/mnt/ab" from counting as under "/mnt/a". For "/" it would fail on "/x",
// which is why partes_de_rede treats the root mount apart.
bool sob(std::string_view caminho, std::string_view pasta) {
  return caminho == pasta || (caminho.starts_with(pasta) && caminho.size() > pasta.size() &&
                              caminho[pasta.size()] == '/');
}

}  // namespace

std::vector<Montagem> ler_mountinfo(std::string_view texto) {
  std::vector<Montagem> tabela;
  std::size_t i = 0;
  while (i < texto.size()) {
    std::size_t fim = texto.find('\n', i);
    if (fim == std::string_view::npos) fim = texto.size();
    const auto c = campos(texto.substr(i, fim - i));
    i = fim + 1;
    // id parent major:minor root mount-point options [optional…] - type source super-options
    if (c.size() < 9) continue;
    // Six fixed fields come first, so the dash is at index 6 when there are no optional fields.
    // With one, such as "shared:1", it is at 7 and the type at 8.
    std::size_t traco = 6;
    while (traco < c.size() && c[traco] != "-") ++traco;
    if (traco + 1 >= c.size()) continue;
    const std::string ponto = decodificar(c[4]);
    if (!ponto.starts_with('/')) continue;
    tabela.push_back({platform::normalizar_lexico(ponto), decodificar(c[traco + 1])});
  }
  return tabela;
}

bool tipo_de_rede(std::string_view tipo) {
  for (auto t : TIPOS_DE_REDE)
    if (tipo == t) return true;
  std::string_view sub;
  if (tipo.starts_with("fuse.")) {
    // "fuse.sshfs" leaves "sshfs"; the whole remainder must match, so "fuse.sshfs2" is not a
    // network type.
    sub = tipo.substr(5);
  } else if (tipo.starts_with("fuseblk.")) {
    sub = tipo.substr(8);
  } else {
    return false;
  }
  for (auto t : FUSE_DE_REDE)
    if (sub == t) return true;
  return false;
}

PartesDeRede partes_de_rede(std::string_view caminho, const std::vector<Montagem>& montagens,
                            std::string_view pasta_atual) {
  using Tipo = PartesDeRede::Tipo;
  // Tested before the single-slash case, which would otherwise take "//server/share" for a plain
  // absolute path.
  if (caminho.starts_with("//") || caminho.starts_with("\\\\")) return {Tipo::Outro, {}};
  std::string absoluto;
  if (caminho.starts_with('/')) {
    absoluto = platform::normalizar_lexico(caminho);
  } else {
    if (!pasta_atual.starts_with('/')) return {Tipo::Outro, {}};
    absoluto = platform::normalizar_lexico(platform::juntar_caminho(pasta_atual, caminho));
  }
  for (std::string_view sistema : {"/proc", "/sys", "/dev"})
    if (sob(absoluto, sistema)) return {Tipo::Outro, {}};

  // With "/" and "/mnt/a" mounted, "/mnt/a/b" fits both and the second wins, 6 characters against
  // 1. If nothing fits, the answer is Local.
  const Montagem* achada = nullptr;
  for (const Montagem& m : montagens) {
    const bool contem = m.ponto == "/" || sob(absoluto, m.ponto);
    // The longest point wins; at equal length the later mount lies on top.
    if (contem && (!achada || m.ponto.size() >= achada->ponto.size())) achada = &m;
  }
  if (achada && tipo_de_rede(achada->tipo)) return {Tipo::Compartilhamento, achada->ponto};
  return {Tipo::Local, {}};
}

}  // namespace alcance
