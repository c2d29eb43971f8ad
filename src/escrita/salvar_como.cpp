/*
 * Saves a tab's text to a file picked in the native dialog. The text is encoded first, then the
 * picked path is resolved to a real place, checked against the denied list and the other windows'
 * edits, and locked. A new file is created exclusively; an existing one goes through the backup
 * and replacement code. The order matters at the end too: the file joins the allowed roots and is
 * claimed for the window after the write has succeeded.
 */
#include "escrita/salvar_como.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "escrita/textos.hpp"
#include "alcance/cerca.hpp"
#include "alcance/escrita_negada.hpp"
#include "alcance/leitura.hpp"
#include "alcance/raizes.hpp"
#include "alcance/sensivel.hpp"
#include "alcance/unicode.hpp"
#include "escrita/backup.hpp"
#include "escrita/gravar.hpp"
#include "escrita/permissao.hpp"
#include "escrita/substituicao.hpp"
#include "escrita/trava.hpp"
#include "framework/textos.hpp"
#include "platform/abrir_sem_seguir.hpp"
#include "platform/arquivo_regular.hpp"
#include "platform/caminhos.hpp"
#include "platform/descritor.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace escrita {
namespace {

std::string plano(std::string_view c) { return platform::escapar_controles(platform::texto_do_caminho(c)); }

// The kernel's name of what `caminho` leads to, links followed.
std::variant<std::string, FalhaDeArquivo> canonico(const std::string& caminho, int flags) {
  // O_PATH needs no read permission on the file itself, just a way through its folders. With
  // O_DIRECTORY in `flags`, something that is not a folder fails here.
  platform::Descritor fd(::open(caminho.c_str(), O_PATH | O_CLOEXEC | flags));
  if (!fd) return falha_do_sistema(errno);
  auto nome = platform::nome_no_sistema(fd.get());
  if (!nome) return falha_com_texto(SEM_NOME_DO_SISTEMA.com({platform::caminho_entre_aspas(caminho)}));
  return *nome;
}

// `novo` chooses between exclusive creation and replacement with a backup.
struct Alvo {
  Lugar lugar;
  bool novo = false;
};

// An existing choice is resolved whole, so picking a link saves into the file it leads to. For a
// new file the folder alone can be resolved: `/home/u/novo.txt` is cut at 7 into `/home/u` and
// `novo.txt`, and the name is joined back to the folder's real path.
std::variant<Alvo, ErroEscrita> resolver(const std::string& escolhido) {
  struct stat st {};
  // stat follows links, so a link to nothing counts as new; the exclusive creation later refuses
  // it rather than write through it.
  const bool existe = ::stat(escolhido.c_str(), &st) == 0;
  std::string caminho;
  if (existe) {
    auto c = canonico(escolhido, 0);
    if (auto* f = std::get_if<FalhaDeArquivo>(&c)) return erro_de_arquivo(*f);
    caminho = std::get<std::string>(c);
  } else {
    const std::size_t barra = escolhido.rfind('/');
    const std::string nome = barra == std::string::npos ? escolhido : escolhido.substr(barra + 1);
    if (nome.empty() || nome == "." || nome == "..") return Io{std::string(CAMINHO_SEM_NOME)};
    if (barra == std::string::npos) return Io{std::string(CAMINHO_SEM_PASTA)};
    auto pasta = canonico(barra == 0 ? "/" : escolhido.substr(0, barra), O_DIRECTORY);
    if (auto* f = std::get_if<FalhaDeArquivo>(&pasta)) return erro_de_arquivo(*f);
    caminho = platform::juntar_caminho(std::get<std::string>(pasta), nome);
  }
  auto lugar = lugar_do_caminho(caminho);
  if (!lugar.ok()) return erro_de_arquivo(falha_do_sistema(lugar.erro()));
  return Alvo{std::move(lugar).valor(), !existe};
}

}  // namespace

framework::Json json(const ResultadoSalvarComo& r) {
  framework::Json j = framework::Json::object();
  j["path"] = platform::texto_do_caminho(r.path);
  j["modified"] = r.modified;
  j["size"] = r.size;
  j["hash"] = r.hash;
  j["aviso"] = r.aviso ? framework::Json(*r.aviso) : framework::Json(nullptr);
  j["sensivel"] = r.sensivel;
  return j;
}

// Both separators cut, whatever the platform: `C:\docs\a.txt` gives `a.txt`, while `notas/` leaves
// nothing and falls back to the default name.
std::string nome_proposto(std::string_view sugerido, bool portugues) {
  const std::size_t corte = sugerido.find_last_of("/\\");
  if (corte != std::string_view::npos) sugerido.remove_prefix(corte + 1);
  const std::string_view nome = alcance::sem_espacos_nas_pontas(sugerido);
  if (nome.empty() || nome == "." || nome == "..") return portugues ? "sem título.txt" : "untitled.txt";
  return std::string(nome);
}

std::variant<std::optional<ResultadoSalvarComo>, ErroEscrita> salvar_como(
    framework::App& app, const std::string& rotulo, const std::string& texto, const std::string& nome_sugerido,
    const std::string& encoding, bool bom, FimDeLinha eol) {
  if (!edicao_habilitada(app)) return EdicaoDesligada{};
  // The text is encoded before the dialog: the bytes do not depend on where
  // they go, and a character the encoding cannot hold must be asked about
  // (the UTF-8 question) before the user picks a name, not after, which
  // would make them pick it twice.
  if (texto.size() > TETO_DO_TEXTO) return MuitoGrande{};
  Bytes codificado = codificar_para_disco(texto, encoding, bom, eol);
  if (auto* erro = std::get_if<ErroEscrita>(&codificado)) return *erro;
  const std::string& novos = std::get<std::string>(codificado);
  // The limit holds for the bytes on disk too, whose number can differ from the text's once
  // encoding, mark and line ends are applied.
  if (novos.size() > TETO_DO_TEXTO) return MuitoGrande{};
  const bool pt = platform::idioma_eh_portugues();
  framework::Destino dialogo;
  dialogo.titulo = pt ? "Salvar em…" : "Save to…";
  dialogo.nome = nome_proposto(nome_sugerido, pt);
  dialogo.janela = rotulo;
  // No lock is held here: the user may take as long as they like.
  const framework::DestinoEscolhido resposta = app.escolher_destino(dialogo);
  if (std::holds_alternative<framework::SeletorJaAberto>(resposta)) return Io{std::string(framework::SELETOR_JA_ABERTO)};
  const std::optional<std::string>& escolhido = std::get<0>(resposta);
  // Cancelling is not an error: the empty result is returned before any lock, backup or write.
  if (!escolhido) return std::optional<ResultadoSalvarComo>{};

  EstadoEscrita* e = &app.exigir<EstadoEscrita>();
  const std::optional<std::string> pasta_backup = pasta_de_backup();
  auto resolvido = resolver(*escolhido);
  if (auto* erro = std::get_if<ErroEscrita>(&resolvido)) return *erro;
  const Alvo destino = std::get<Alvo>(resolvido);
  const auto& alvo = destino.lugar;
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(app);
  // The path tested is the resolved one, so a link with another name does not hide the file it
  // leads to.
  if (escrita_negada(alvo.caminho, raizes)) {
    platform::log_linha("[escrita] Salvar em… negado (lista nominal): " + plano(alvo.caminho));
    return CaminhoNegado{};
  }
  if (auto outra = outra_janela_editando(*e, alvo.caminho, rotulo)) return JaEmEdicao{*outra};

  // Held until the function returns, so it covers the write and also the claim and the file data
  // gathered after it.
  auto trava = travar_gravacao(*e, alvo.caminho);
  if (auto* erro = std::get_if<ErroEscrita>(&trava)) return *erro;
  if (auto limite = passar_pelo_teto(*e, alvo.caminho)) return *limite;

  // Either name is enough: the picked one and the real one differ when a link was chosen. The
  // answer also goes into the backup settings.
  const bool sensivel = alcance::arquivo_sensivel(*escolhido) || alcance::arquivo_sensivel(alvo.caminho);
  std::optional<ErroEscrita> falhou;
  ComoGravou como = ComoGravou::normal;
  // `novo` was decided before the lock. If the file has appeared since, the exclusive creation
  // fails instead of replacing content that was not backed up.
  if (destino.novo) {
    if (auto f = gravar_arquivo_novo(e->ganchos, alvo, novos)) falhou = erro_de_arquivo(*f);
  } else {
    const ConfigBackup config{pasta_backup, sensivel, pt};
    auto g = gravar_sobre_arquivo(e->ganchos, config, alvo, novos);
    if (auto* erro = std::get_if<ErroEscrita>(&g)) falhou = *erro;
    else como = std::get<GravadoSobre>(g).como;
  }
  if (falhou) {
    devolver_teto(*e, alvo.caminho);
    platform::log_linha("[escrita] Salvar em… falhou (" + plano(alvo.caminho) + "): " + depuracao(*falhou));
    return *falhou;
  }

  ResultadoSalvarComo r;
  if (como == ComoGravou::sem_pasta)
    r.aviso = pt ? "Salvo sem cópia de segurança: a pasta não permite criar arquivos"
                 : "Saved without a backup: the folder does not allow creating files";
  // A failed save has already returned, so it leaves the roots, the unlocked files and the claims
  // as they were.
  alcance::autorizar_arquivo(alvo.caminho, raizes);
  desbloquear(*e, alvo.caminho, raizes);
  {
    std::lock_guard lk(e->edicoes.trava);
    e->edicoes.dados[chave_de_caminho(alvo.caminho)] = rotulo;
  }
  struct stat st {};
  if (::fstatat(alvo.fd(), alvo.nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Io{falha_do_sistema(errno).texto};
  r.path = alvo.caminho;
  r.modified = platform::milissegundos_desde_1970(st.st_mtim);
  r.size = static_cast<std::uint64_t>(st.st_size);
  // Hash of the encoded bytes, not of `texto`.
  r.hash = alcance::sha256_hex(novos);
  r.sensivel = sensivel;
  platform::log_linha("[escrita] Salvar em… " + plano(alvo.caminho) + " " + std::to_string(r.size) + " bytes");
  return std::optional<ResultadoSalvarComo>{std::move(r)};
}

}  // namespace escrita
