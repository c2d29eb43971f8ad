/*
 * Proposes a file name for a patch and writes the patch's bytes to a destination. The write
 * refuses links, anything but a regular file, denied paths and the file the patch was built from,
 * and only then empties the destination and fills it. `volume` and `indice` must be the device and
 * inode recorded when the patch was generated.
 */
#include "marcas/salvar_patch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "marcas/textos.hpp"
#include "alcance/escrita_negada.hpp"
#include "platform/abrir_sem_seguir.hpp"
#include "platform/caminhos.hpp"
#include "platform/descritor.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"
#include "platform/utf8.hpp"

namespace marcas {
namespace {

// The characters of Unicode's White_Space property; the zero-width space U+200B is not one of them
// and stays in a name.
bool espaco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view aparar(std::string_view s) {
  for (;;) {
    char32_t c = 0;
    const std::size_t n = platform::ler_escalar_utf8(s, c);
    if (n == 0 || !espaco(c)) break;
    s.remove_prefix(n);
  }
  // From the end: step back over continuation bytes to a sequence's start.
  for (;;) {
    // Ends just past the last lead byte. For "a" and a no-break space (61 C2 A0), `i` goes from 3
    // to 2, the sequence at index 1 is 2 bytes long and reaches the end, and "a" remains.
    std::size_t i = s.size();
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) --i;
    if (i == 0) break;
    char32_t c = 0;
    const std::size_t n = platform::ler_escalar_utf8(s.substr(i - 1), c);
    if (n == 0 || i - 1 + n != s.size() || !espaco(c)) break;
    s.remove_suffix(n);
  }
  return s;
}

ErroMarcas link() {
  platform::log_linha("[marcas] .patch recusado: o destino é um link simbólico");
  return Io{std::string(DESTINO_E_LINK)};
}

}  // namespace

std::string nome_padrao(std::string_view sugerido) {
  const std::size_t barra = sugerido.find_last_of("/\\");
  std::string_view nome = aparar(barra == std::string_view::npos ? sugerido : sugerido.substr(barra + 1));
  // These can't name a file. Otherwise "notes.md" becomes "notes.md.patch", and "x/y.PATCH" gives
  // "y.PATCH", as the ending is compared in lower case but the name is kept.
  if (nome.empty() || nome == "." || nome == "..") return "marcacoes.patch";
  std::string minusculo(nome);
  for (char& c : minusculo)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (minusculo.ends_with(".patch")) return std::string(nome);
  return std::string(nome) + ".patch";
}

std::variant<std::string, ErroMarcas> gravar_patch(const std::string& destino, std::string_view bytes,
                                                  std::uint64_t volume, std::uint64_t indice,
                                                  alcance::RaizesPermitidas& r) {
  const std::size_t barra = destino.rfind('/');
  const std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
  if (nome.empty() || nome == "." || nome == "..") return Io{std::string(CAMINHO_SEM_NOME)};
  if (barra == std::string::npos) return Io{std::string(CAMINHO_SEM_PASTA)};
  const std::string pai = barra == 0 ? "/" : destino.substr(0, barra);
  // The folder is opened once and every later step works inside it: its
  // path, looked up again, could lead elsewhere by then.
  platform::Descritor pasta(::open(pai.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!pasta) return erro_de_leitura(errno);
  // Taken from the open descriptor, so the denied list is checked against the folder really
  // written to, even if `pai` passes through a link.
  const std::optional<std::string> canonica = platform::nome_no_sistema(pasta.get());
  if (!canonica) return erro_de_leitura(ENOENT);
  const std::string final = platform::juntar_caminho(*canonica, nome);

  struct stat st {};
  if (::fstatat(pasta.get(), nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return link();
    if (!S_ISREG(st.st_mode)) return Io{std::string(DESTINO_NAO_COMUM)};
  }
  // Has to come before the open, as O_CREAT would already leave an empty file at a denied path.
  if (alcance::escrita_negada(final, r)) {
    platform::log_linha("[marcas] .patch recusado (lista de sempre negados): " +
                        platform::escapar_controles(platform::texto_do_caminho(final)));
    return CaminhoNegado{};
  }
  // Not truncated on open: what is there is checked first through this very
  // descriptor. O_NONBLOCK keeps a FIFO put in place meanwhile from hanging.
  platform::Descritor fd(
      ::openat(pasta.get(), nome.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  // ELOOP here means that a link took the name after the check above.
  if (!fd) return errno == ELOOP ? link() : erro_de_gravacao(errno);
  if (::fstat(fd.get(), &st) != 0) return erro_de_gravacao(errno);
  if (!S_ISREG(st.st_mode)) return Io{std::string(DESTINO_NAO_COMUM)};
  // Device and inode identify the file itself, so another spelling of its path or a hard link to
  // it is caught too.
  if (static_cast<std::uint64_t>(st.st_dev) == volume && static_cast<std::uint64_t>(st.st_ino) == indice)
    return Io{std::string(DESTINO_E_O_PROPRIO)};
  // The old content is gone from here on, so any check that may refuse the destination belongs
  // above.
  if (::ftruncate(fd.get(), 0) != 0) return erro_de_gravacao(errno);
  std::size_t feito = 0;
  // `write` may take only part of the bytes, so the loop goes on from `feito`; an interrupted call
  // is repeated.
  while (feito < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + feito, bytes.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return erro_de_gravacao(errno);
    feito += static_cast<std::size_t>(n);
  }
  // A delayed write error may show up only here, so success is answered after it.
  if (::fsync(fd.get()) != 0) return erro_de_gravacao(errno);
  return final;
}

}  // namespace marcas
