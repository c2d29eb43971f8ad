/*
 * Replaces a file's content without losing the old version half-way. The usual path writes a
 * temporary file in the same folder and renames it over the target; where a rename would lose hard
 * links, owner or attributes, or the folder refuses new files, the target is written in place,
 * which requires a backup copy. Before either, the file's identity is compared with the one seen
 * when it was read, so a change made elsewhere ends as a conflict. The outer functions read, back
 * up and retry when the metadata alone changed. The hooks in `Ganchos` let a test fail chosen
 * steps.
 */
#include "escrita/substituicao.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "alcance/leitura.hpp"
#include "platform/atributos_estendidos.hpp"
#include "platform/caminhos.hpp"
#include "platform/descritor.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace escrita {
namespace {

constexpr std::size_t NOMES_TENTADOS = 65536;

// 0, or the errno a test wants this step to fail with.
int ponto(const Ganchos& g, std::string_view nome) { return g.ponto ? g.ponto(nome) : 0; }

std::string plano(std::string_view caminho) { return platform::escapar_controles(platform::texto_do_caminho(caminho)); }

// Syncing a file does not make its folder entry durable; that takes an fsync of the folder. A
// failure is ignored because the content is already in place.
void sincronizar_pasta(const Lugar& l) {
  if (platform::Descritor fd = abrir_para_sincronizar(l); fd) ::fsync(fd.get());
}

std::string pasta_para_o_log(const Lugar& l) {
  const std::size_t barra = l.caminho.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? std::string("/") : l.caminho.substr(0, barra);
}

// Writes the range [desde, ate) at the same offsets in the file, going on after a short write: of
// 10 bytes, if 6 are taken, the next call sends 4 at offset 6. A write of 0 bytes becomes EIO,
// since repeating it could loop forever. Returns the errno, or nothing on success.
std::optional<int> escrever_de(int fd, std::string_view bytes, std::size_t desde, std::size_t ate) {
  while (desde < ate) {
    const ssize_t w = ::pwrite(fd, bytes.data() + desde, ate - desde, static_cast<off_t>(desde));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    desde += static_cast<std::size_t>(w);
  }
  return std::nullopt;
}

// All of `bytes` from the file's start; with `meio`, a test may stop half-way.
std::optional<int> escrever_tudo(const Ganchos& g, int fd, std::string_view bytes, std::string_view meio = {}) {
  if (meio.empty()) return escrever_de(fd, bytes, 0, bytes.size());
  // Five bytes split into 2 and 3; the hook between them can leave the file half written.
  const std::size_t metade = bytes.size() / 2;
  if (auto e = escrever_de(fd, bytes, 0, metade)) return e;
  if (int e = ponto(g, meio)) return e;
  return escrever_de(fd, bytes, metade, bytes.size());
}

// What one step of the replacement ends with before the final conversion.
using Passo = std::variant<ComoGravou, FalhaDeArquivo, ErroEscrita>;

// Nothing means the same file, unchanged. An identity that cannot be read is a system failure,
// kept apart from a changed one because no_lugar treats its backup differently in the two cases.
std::optional<FalhaDeArquivo> conferir_identidade(const IdentidadeLida& esperada,
                                                  const platform::OuErrno<IdentidadeLida>& achada) {
  if (!achada.ok()) return falha_do_sistema(achada.erro());
  const auto& id = achada.valor();
  if (id == esperada) return std::nullopt;
  platform::log_linha("[escrita] o arquivo mudou entre a leitura e a gravação: " + texto_da_identidade(esperada) +
                      " → " + texto_da_identidade(id));
  return arquivo_mudou();
}

// An attribute that this user, the security policy or the file system does
// not let the temporary file have; `nome` empty when the target's own could
// not be read.
struct AtributoRecusado {
  std::string nome;
  int erro = 0;
};

// These three errors send the save to the in-place path, where the file keeps its own attributes;
// any other error ends it.
bool recusa_do_atributo(int e) { return e == EPERM || e == EACCES || e == ENOTSUP; }

using AtributosDoAlvo = std::variant<std::vector<platform::AtributoEstendido>, AtributoRecusado, FalhaDeArquivo>;

// Read through a descriptor of its own: the kernel lists no attributes of an
// O_PATH one. Opened by name again, so checked to be the file compared.
AtributosDoAlvo atributos_do_alvo(const Lugar& alvo, const IdentidadeLida& esperada) {
  // O_NONBLOCK keeps the open from hanging if a pipe has taken the name meanwhile.
  platform::Descritor fd(
      ::openat(alvo.fd(), alvo.nome.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    const int e = errno;
    if (recusa_do_atributo(e)) return AtributoRecusado{"", e};
    return falha_do_sistema(e);
  }
  if (auto f = conferir_identidade(esperada, platform::identidade_do_descritor(fd.get()))) return *f;
  auto lidos = platform::atributos_estendidos(fd.get());
  if (lidos.ok()) return std::move(lidos).valor();
  const int e = lidos.erro();
  if (recusa_do_atributo(e)) return AtributoRecusado{"", e};
  return falha_do_sistema(e);
}

// Gives the temporary file the target's attributes. One it already has with
// the same value (a security label the folder gave it) is left alone, so a
// user who may not relabel still gets the swap.
std::variant<std::monostate, AtributoRecusado, FalhaDeArquivo> copiar_atributos(
    const Ganchos& g, const std::vector<platform::AtributoEstendido>& do_alvo, int temporario) {
  if (do_alvo.empty()) return {};
  const auto proprios = platform::atributos_estendidos(temporario);
  // If the temporary file's own attributes cannot be read, nothing is skipped and every one of the
  // target's is set.
  const auto* ja = proprios.ok() ? &proprios.valor() : nullptr;
  for (const auto& a : do_alvo) {
    if (ja && std::find(ja->begin(), ja->end(), a) != ja->end()) continue;
    int e = ponto(g, "copiar_atributo");
    if (e == 0) e = platform::definir_atributo_estendido(temporario, a);
    if (e == 0) continue;
    // Some attributes may already be set by now; that does no harm, as the caller deletes the
    // temporary file.
    if (recusa_do_atributo(e)) return AtributoRecusado{a.nome, e};
    return falha_do_sistema(e);
  }
  return {};
}

// Overwrites the file itself, so its links, owner and attributes stay. A full copy must exist
// first: the caller's `copia_feita` or one made here. The two are kept apart because only the copy
// made here is deleted here, once it is no longer needed.
Passo no_lugar(const Ganchos& g, const Lugar& alvo, std::string_view novos, const ArquivoLido& lido, const ConfigBackup& config,
               std::string_view bytes_do_disco, const std::optional<std::string>& copia_feita,
               std::string_view razao, ComoGravou como) {
  platform::log_linha("[escrita] no lugar (" + std::string(razao) + "): " + plano(alvo.caminho));
  std::optional<std::string> copia;
  if (!copia_feita) {
    auto b = criar_backup(config, alvo.caminho, bytes_do_disco);
    if (auto* f = std::get_if<FalhaDeArquivo>(&b)) {
      platform::log_linha("[escrita] backup antes de gravar no lugar falhou; nada gravado: " + f->texto);
      return FalhaDeArquivo{f->codigo, GUARDAR_ANTES_FALHOU.com({f->texto})};
    }
    copia = std::get<std::optional<std::string>>(b);
    // Writing over the only version: a failure half-way would lose it.
    if (!copia) {
      // With a backup folder set, the lack of a copy means this file never gets one; otherwise the
      // folder itself is what is missing.
      const Frase& porque = config.pasta ? NUNCA_TEM_COPIA : SEM_PASTA_DE_BACKUP;
      platform::log_linha("[escrita] no lugar recusado sem cópia (" + std::string(porque.pt) + "): " + plano(alvo.caminho));
      return Io{NO_LUGAR_SEM_COPIA.com({porque})};
    }
    if (int e = ponto(g, "backup_feito")) return falha_do_sistema(e);
  }
  // Called after a complete write or a conflict found before writing, when the target is whole.
  // After a failed write the copy stays, as it may be the sole full version. A failure to delete
  // it is logged and does not spoil the save.
  auto apagar_copia = [&](std::string_view depois) {
    if (!copia) return;
    if (::unlink(copia->c_str()) == 0) {
      if (depois == "gravou") platform::log_linha("[escrita] backup apagado (gravou): " + plano(*copia));
    } else {
      platform::log_linha("[escrita] backup não apagado depois " + std::string(depois == "gravou" ? "de gravar" : "do conflito") +
                          " (" + plano(*copia) + "): " + falha_do_sistema(errno).texto);
    }
  };
  auto com_copia = [&](FalhaDeArquivo f) {
    if (copia) f.texto += BACKUP_EM.com({plano(*copia)});
    return f;
  };

  // Opened without O_TRUNC: truncating here would empty the file before its identity is checked.
  platform::Descritor fd(::openat(alvo.fd(), alvo.nome.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return com_copia(falha_do_sistema(errno));
  if (auto f = conferir_identidade(lido.identidade, platform::identidade_do_descritor(fd.get()))) {
    // The file changed and nothing was written, so the copy of the version read before has no use.
    // When the identity just could not be read, the copy is kept and named in the error.
    if (f->mudou) {
      apagar_copia("conflito");
      return *f;
    }
    return com_copia(*f);
  }
  if (auto e = escrever_tudo(g, fd.get(), novos, "no_lugar_meio")) return com_copia(falha_do_sistema(*e));
  // Cuts the old tail: 60 new bytes over a file of 100 would otherwise leave the last 40 behind
  // them.
  if (::ftruncate(fd.get(), static_cast<off_t>(novos.size())) != 0) return com_copia(falha_do_sistema(errno));
  if (::fsync(fd.get()) != 0) return com_copia(falha_do_sistema(errno));
  fd = platform::Descritor();
  // The copy goes after fsync has succeeded; earlier, a crash could take both versions.
  apagar_copia("gravou");
  return como;
}

// One attempt at the swap, with no retry. Whatever may divert to the in-place path is settled
// before the rename, so until then the target is untouched and giving up means deleting the
// temporary file.
Passo uma_vez(const Ganchos& g, const Lugar& alvo, std::string_view novos, const ArquivoLido& lido, const ConfigBackup& config,
              std::string_view bytes_do_disco, const std::optional<std::string>& copia_feita) {
  auto no_lugar_por = [&](std::string_view razao, ComoGravou como = ComoGravou::normal) {
    return no_lugar(g, alvo, novos, lido, config, bytes_do_disco, copia_feita, razao, como);
  };
  // The file by name, without following a link put in its place.
  platform::Descritor alvo_fd(::openat(alvo.fd(), alvo.nome.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!alvo_fd) return falha_do_sistema(errno);
  if (auto f = conferir_identidade(lido.identidade, platform::identidade_do_descritor(alvo_fd.get()))) return *f;
  struct stat st {};
  if (::fstat(alvo_fd.get(), &st) != 0) return falha_do_sistema(errno);

  // A rename asks for write permission on the folder, not on the file, so without this test a
  // read-only file would be replaced.
  if (!(g.pode_escrever ? g.pode_escrever(alvo_fd.get(), alvo) : pode_escrever(alvo_fd.get(), alvo))) {
    platform::log_linha("[escrita] somente leitura: " + plano(alvo.caminho));
    return SomenteLeitura{};
  }
  // A rename would give the other names the old content.
  if (st.st_nlink >= 2) return no_lugar_por("hardlink");
  // The new file takes the old one's extended attributes too (notes, access
  // lists, labels, capabilities); where one cannot go with it, the file is
  // written in place so that none is lost.
  AtributosDoAlvo atributos = atributos_do_alvo(alvo, lido.identidade);
  if (auto* f = std::get_if<FalhaDeArquivo>(&atributos)) return *f;
  if (auto* r = std::get_if<AtributoRecusado>(&atributos)) {
    platform::log_linha("[escrita] atributos estendidos ilegíveis (" + falha_do_sistema(r->erro).texto + "); no lugar");
    return no_lugar_por("atributos");
  }
  const std::string pasta = pasta_para_o_log(alvo);

  std::string temporario;
  platform::Descritor fd;
  // O_EXCL refuses a name already taken, even by a link, and the loop then tries another. Mode
  // 0600 keeps other users out until owner and mode are settled. Being in the target's folder, the
  // file can be renamed without crossing file systems.
  for (std::size_t i = 0; i < NOMES_TENTADOS && !fd; ++i) {
    temporario = platform::nome_temporario();
    const int simulado = ponto(g, "criar_temporario");
    if (simulado == 0)
      fd = platform::Descritor(::openat(alvo.fd(), temporario.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd) break;
    const int e = simulado ? simulado : errno;
    if (e == EEXIST) continue;
    // The folder takes no new files, but the target may still be writable. `sem_pasta` lets the
    // caller tell the user.
    if (e == EACCES || e == EPERM) {
      platform::log_linha("[escrita] temporário sem permissão na pasta (" + falha_do_sistema(e).texto + "); no lugar");
      return no_lugar_por("pasta sem escrita", ComoGravou::sem_pasta);
    }
    return falha_do_sistema(e);
  }
  if (!fd) return falha_com_texto("too many temporary files exist at path " + platform::caminho_entre_aspas(pasta), EEXIST);
  // Its argument is built before the call, so the errno is captured before unlinkat can change it.
  auto desfazer = [&](FalhaDeArquivo f) -> Passo {
    ::unlinkat(alvo.fd(), temporario.c_str(), 0);
    return f;
  };

  // The new file takes the old one's place, so it takes its owner and mode.
  struct stat meu {};
  if (::fstat(fd.get(), &meu) != 0) return desfazer(falha_do_sistema(errno));
  if (meu.st_uid != st.st_uid || meu.st_gid != st.st_gid) {
    int e = ponto(g, "mudar_dono");
    if (e == 0 && ::fchown(fd.get(), st.st_uid, st.st_gid) != 0) e = errno;
    if (e != 0) {
      ::unlinkat(alvo.fd(), temporario.c_str(), 0);
      platform::log_linha("[escrita] dono não pode ser mantido (" + falha_do_sistema(e).texto + "); no lugar");
      return no_lugar_por("dono");
    }
  }
  // After the owner, because changing the owner may clear the setuid and setgid bits. The mask
  // drops the file type: 0100644 becomes 0644.
  if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return desfazer(falha_do_sistema(errno));

  if (auto e = escrever_tudo(g, fd.get(), novos)) {
    FalhaDeArquivo f = falha_do_sistema(*e);
    f.texto += " at path " + plano(platform::juntar_caminho(pasta, temporario));
    return desfazer(f);
  }
  // After the content: a write takes a file's capabilities away.
  auto copiados = copiar_atributos(g, std::get<std::vector<platform::AtributoEstendido>>(atributos), fd.get());
  if (auto* f = std::get_if<FalhaDeArquivo>(&copiados)) return desfazer(*f);
  if (auto* r = std::get_if<AtributoRecusado>(&copiados)) {
    ::unlinkat(alvo.fd(), temporario.c_str(), 0);
    platform::log_linha("[escrita] atributo " + platform::escapar_controles(r->nome) + " não pode ser copiado (" +
                        falha_do_sistema(r->erro).texto + "); no lugar");
    return no_lugar_por("atributos");
  }
  if (int e = ponto(g, "temporario_escrito")) return desfazer(falha_do_sistema(e));
  // Synced before the rename; otherwise a crash could leave the target's name on a file whose
  // content never reached the disk.
  if (::fsync(fd.get()) != 0) return desfazer(falha_do_sistema(errno));
  fd = platform::Descritor();

  // Looked up by name again, since the target may have been changed or replaced while the
  // temporary file was being written.
  if (auto f = conferir_identidade(lido.identidade, platform::identidade_na_pasta(alvo.fd(), alvo.nome.c_str())))
    return desfazer(*f);
  int e = ponto(g, "antes_de_renomear");
  if (e == 0 && ::renameat(alvo.fd(), temporario.c_str(), alvo.fd(), alvo.nome.c_str()) != 0) e = errno;
  if (e != 0) return desfazer(falha_do_sistema(e));
  sincronizar_pasta(alvo);
  // The result is ignored: the swap is done and can no longer be reported as failed.
  ponto(g, "depois_de_renomear");
  return ComoGravou::normal;
}

}  // namespace

Substituicao gravar_com_seguranca(const Ganchos& g, const Lugar& alvo, std::string_view novos, const ArquivoLido& lido,
                                  const ConfigBackup& config, std::string_view bytes_do_disco,
                                  const std::optional<std::string>& copia_feita) {
  platform::remover_temporarios_abandonados(alvo.fd(), pasta_para_o_log(alvo));
  Passo p = uma_vez(g, alvo, novos, lido, config, bytes_do_disco, copia_feita);
  if (auto* como = std::get_if<ComoGravou>(&p)) return *como;
  ErroEscrita erro = std::holds_alternative<FalhaDeArquivo>(p) ? erro_de_arquivo(std::get<FalhaDeArquivo>(p))
                                                                 : std::get<ErroEscrita>(p);
  // The disk is read again for the conflict, whose hash gravar_com_releitura compares with the
  // content it expects.
  if (std::holds_alternative<Conflito>(erro)) return conflito_do_disco(alvo, g);
  if (auto* io = std::get_if<Io>(&erro); io && copia_feita) io->msg += BACKUP_EM.com({plano(*copia_feita)});
  return erro;
}

// A touch or chmod changes the identity but not the content. When the conflict carries the
// expected hash, the file is read again and the write repeated with the fresh identity, at most
// twice, so three attempts in all. Success, another error or different content ends the loop at
// once; a conflict left after the third attempt is returned.
Substituicao gravar_com_releitura(const Ganchos& g, const Lugar& alvo, std::string_view novos, const ArquivoLido& lido,
                                  const ConfigBackup& config, std::string_view bytes_do_disco,
                                  const std::optional<std::string>& copia_feita,
                                  std::optional<std::string> hash_do_disco) {
  const std::string esperado = hash_do_disco ? std::move(*hash_do_disco) : alcance::sha256_hex(bytes_do_disco);
  Substituicao r = gravar_com_seguranca(g, alvo, novos, lido, config, bytes_do_disco, copia_feita);
  for (int releituras = 0; releituras < 2; ++releituras) {
    const auto* c = std::get_if<ErroEscrita>(&r) ? std::get_if<Conflito>(&std::get<ErroEscrita>(r)) : nullptr;
    if (!c || c->hash != esperado) break;
    platform::log_linha("[escrita] só os metadados mudaram (mesmo conteúdo); relendo para gravar: " + plano(alvo.caminho));
    Leitura nova = ler_com_prazo(alvo, g);
    if (std::holds_alternative<SemResposta>(nova)) return Nuvem{};
    if (auto* e = std::get_if<ErroEscrita>(&nova)) return *e;
    const ArquivoLido& a = std::get<ArquivoLido>(nova);
    // The content changed between the conflict and this reading, so it is reported rather than
    // overwritten. Past this line `bytes_do_disco` still equals what is on disk, and the existing
    // copy remains valid.
    if (alcance::sha256_hex(a.bytes) != esperado) return carimbo(a);
    r = gravar_com_seguranca(g, alvo, novos, a, config, bytes_do_disco, copia_feita);
  }
  return r;
}

std::variant<GravadoSobre, ErroEscrita> gravar_sobre_arquivo(const Ganchos& g, const ConfigBackup& config, const Lugar& alvo,
                                                             std::string_view novos) {
  Leitura l = ler_com_prazo(alvo, g);
  if (std::holds_alternative<SemResposta>(l)) return Nuvem{};
  if (auto* e = std::get_if<ErroEscrita>(&l)) return *e;
  const ArquivoLido& lido = std::get<ArquivoLido>(l);
  // Refused before the backup, so a file that cannot be saved leaves no copy behind.
  if (lido.somente_leitura) return SomenteLeitura{};
  // The version replaced was never seen in this program: keep it.
  auto b = criar_backup(config, alvo.caminho, lido.bytes);
  if (auto* f = std::get_if<FalhaDeArquivo>(&b)) return Io{GUARDAR_FALHOU.com({f->texto})};
  GravadoSobre feito;
  // May be empty even without a failure. The swap then goes ahead, while no_lugar tries to make a
  // copy itself and refuses if there is none.
  feito.copia = std::get<std::optional<std::string>>(b);
  Substituicao r = gravar_com_releitura(g, alvo, novos, lido, config, lido.bytes, feito.copia);
  if (auto* e = std::get_if<ErroEscrita>(&r)) return *e;
  feito.como = std::get<ComoGravou>(r);
  return feito;
}

// Creates the file under its final name, with no temporary one, since there is no old content to
// protect. O_EXCL makes an existing file or link an error. The umask narrows 0666 as for any new
// file.
std::optional<FalhaDeArquivo> gravar_arquivo_novo(const Ganchos& g, const Lugar& alvo, std::string_view novos) {
  platform::Descritor fd(
      ::openat(alvo.fd(), alvo.nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd) return falha_do_sistema(errno);
  std::optional<int> e = escrever_tudo(g, fd.get(), novos);
  if (!e && ::fsync(fd.get()) != 0) e = errno;
  fd = platform::Descritor();
  // O_EXCL proves that this call created the file, so deleting the partial one cannot remove
  // somebody else's.
  if (e) {
    ::unlinkat(alvo.fd(), alvo.nome.c_str(), 0);
    return falha_do_sistema(*e);
  }
  sincronizar_pasta(alvo);
  return std::nullopt;
}

}  // namespace escrita
