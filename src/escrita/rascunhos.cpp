#include "escrita/rascunhos.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "escrita/textos.hpp"
#include "alcance/cerca.hpp"
#include "alcance/sensivel.hpp"
#include "configuracao/dados.hpp"
#include "escrita/chave.hpp"
#include "escrita/gravar.hpp"
#include "escrita/teto_da_pasta.hpp"
#include "escrita/trava.hpp"
#include "platform/arquivo_regular.hpp"
#include "platform/caminhos.hpp"
#include "platform/dados.hpp"
#include "platform/descritor.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/json_estrito.hpp"
#include "platform/log.hpp"
#include "platform/pasta_privada.hpp"
#include "platform/texto_do_caminho.hpp"

namespace escrita {
namespace {

using framework::Json;

std::string plano(std::string_view c) { return platform::escapar_controles(platform::texto_do_caminho(c)); }

double agora_em_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0.0 : static_cast<double>(ms);
}

// A draft file the ceiling may give up to make room.
struct Candidato {
  std::string nome;
  std::int64_t escrita = 0;
};

// How every discarded draft file ends as the store writes it: only such a
// file is read whole to make sure, so a full folder of ordinary drafts is
// not read through at every refused save.
constexpr std::string_view FIM_DE_DESCARTADO = ",\"descartado\":true}";
// A draft is written only while its folder, the draft included, stays within
// the folder's ceiling, however its text grows as JSON.
constexpr std::uint64_t TETO_DO_ARQUIVO = TETO_DE_BYTES_DA_PASTA;

bool termina_descartado(int pasta, const char* nome, std::uint64_t tamanho) {
  if (tamanho < FIM_DE_DESCARTADO.size()) return false;
  platform::Descritor fd(::openat(pasta, nome, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return false;
  std::string fim(FIM_DE_DESCARTADO.size(), '\0');
  const auto de = static_cast<off_t>(tamanho - fim.size());
  return ::pread(fd.get(), fim.data(), fim.size(), de) == static_cast<ssize_t>(fim.size()) && fim == FIM_DE_DESCARTADO;
}

// Only drafts the user discarded may go: one that holds unsaved text (a crash
// left it, another session wrote it, a window holds it) is never deleted to
// make room, whatever its age. Neither is a file that does not read as a
// draft: what it holds is not known.
std::vector<Candidato> candidatos(const std::string& pasta, const std::string& poupar,
                                  const std::vector<std::string>& pendentes) {
  std::vector<Candidato> r;
  DIR* d = ::opendir(pasta.c_str());
  if (!d) return r;
  while (const dirent* e = ::readdir(d)) {
    const std::string nome = e->d_name;
    if (nome == "." || nome == ".." || nome == poupar) continue;
    if (std::find(pendentes.begin(), pendentes.end(), nome) != pendentes.end()) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!termina_descartado(::dirfd(d), e->d_name, static_cast<std::uint64_t>(st.st_size))) continue;
    const auto texto = platform::ler_arquivo_de_dados(platform::juntar_caminho(pasta, nome), TETO_DO_ARQUIVO);
    const auto lido = texto ? ler_json_do_rascunho(*texto) : std::nullopt;
    if (!lido || !lido->descartado) continue;
    r.push_back({nome, platform::filetime(st.st_mtim)});
  }
  ::closedir(d);
  std::sort(r.begin(), r.end(), [](const Candidato& a, const Candidato& b) {
    if (a.escrita != b.escrita) return a.escrita < b.escrita;
    return a.nome < b.nome;
  });
  return r;
}

// The names of the draft files whose text a window still holds pending: a
// forced close would write them as ordinary drafts again, so they stay.
std::vector<std::string> nomes_pendentes(EstadoEscrita* e) {
  std::vector<std::string> r;
  if (!e) return r;
  std::lock_guard lk(e->rascunhos_da_janela.trava);
  for (const auto& [rotulo, por_caminho] : e->rascunhos_da_janela.dados)
    for (const auto& [caminho, rascunho] : por_caminho)
      if (!rascunho.descartado) r.push_back(chave_do_documento(caminho) + ".json");
  return r;
}

void apagar_ilegivel(const std::string& arquivo, std::string_view motivo) {
  platform::log_linha("[escrita] rascunho " + plano(arquivo) + " descartado (" + std::string(motivo) + ")");
  ::unlink(arquivo.c_str());
}

}  // namespace

std::optional<std::string> pasta_de_rascunhos() {
  auto dados = configuracao::pasta_de_dados();
  if (!dados) return std::nullopt;
  return platform::juntar_caminho(*dados, "rascunhos");
}

std::int64_t agora_em_filetime() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return platform::filetime(t);
}

bool mais_velho_que(const struct timespec& escrita, std::int64_t agora, std::int64_t idade) {
  const std::int64_t quando = platform::filetime(escrita);
  return quando < agora && agora - quando > idade;
}

std::string caminho_do_rascunho(std::string_view normalizado) {
  std::string texto = platform::texto_do_caminho(normalizado);
  if (texto == normalizado) return texto;
  return platform::escapar_controles(normalizado);
}

Json json(const Rascunho& r) {
  Json j = Json::object();
  j["path"] = r.path;
  j["base_hash"] = r.base_hash;
  j["texto"] = r.texto;
  j["ts"] = r.ts;
  j["descartado"] = r.descartado;
  return j;
}

std::string json_do_rascunho(const Rascunho& r) { return json(r).dump(); }

std::optional<Rascunho> ler_json_do_rascunho(std::string_view texto) {
  const auto j = platform::ler_json_estrito(texto);
  if (!j || !j->is_object()) return std::nullopt;
  auto texto_de = [&](const char* nome) -> std::optional<std::string> {
    auto it = j->find(nome);
    if (it == j->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  Rascunho r;
  auto path = texto_de("path"), base = texto_de("base_hash"), t = texto_de("texto");
  auto ts = j->find("ts");
  if (!path || !base || !t || ts == j->end() || !ts->is_number()) return std::nullopt;
  r.path = std::move(*path);
  r.base_hash = std::move(*base);
  r.texto = std::move(*t);
  r.ts = ts->get<double>();
  if (auto d = j->find("descartado"); d != j->end()) {
    if (!d->is_boolean()) return std::nullopt;
    r.descartado = d->get<bool>();
  }
  return r;
}

std::optional<ErroEscrita> conferir_teto_de_rascunhos(EstadoEscrita* e, const std::string& pasta,
                                                      const std::string& caminho, std::uint64_t tamanho) {
  const std::string arquivo = arquivo_do_documento(pasta, caminho);
  auto motivo = conferir_teto_da_pasta(pasta, arquivo, tamanho, RASCUNHOS_NO_MAXIMO);
  if (!motivo) return std::nullopt;
  // A full folder must not turn crash safety off for the file being edited
  // now while drafts the user threw away take its place: those make room
  // first, oldest first.
  const std::string proprio = arquivo.substr(arquivo.rfind('/') + 1);
  std::size_t apagados = 0;
  for (const Candidato& c : candidatos(pasta, proprio, nomes_pendentes(e))) {
    if (::unlink(platform::juntar_caminho(pasta, c.nome).c_str()) == 0) ++apagados;
    motivo = conferir_teto_da_pasta(pasta, arquivo, tamanho, RASCUNHOS_NO_MAXIMO);
    if (!motivo) break;
  }
  if (apagados > 0)
    platform::log_linha("[escrita] pasta de rascunhos cheia: " + std::to_string(apagados) +
                        " rascunho(s) descartado(s) apagado(s) para guardar o de " + plano(caminho));
  if (!motivo) return std::nullopt;
  platform::log_linha("[escrita] teto da pasta de rascunhos: " + *motivo);
  return RascunhosCheios{*motivo};
}

std::variant<bool, FalhaDeArquivo> gravar_rascunho(EstadoEscrita* e, const std::string& pasta,
                                                   const std::string& caminho, const Rascunho& r) {
  if (alcance::arquivo_sensivel(caminho)) return false;
  std::string texto;
  try {
    texto = json_do_rascunho(r);
  } catch (const std::exception& erro) {
    return falha_com_texto(erro.what());
  }
  const std::string arquivo = arquivo_do_documento(pasta, caminho);
  std::unique_lock<std::mutex> vez;
  if (e) {
    vez = std::unique_lock(e->rascunhos_gravados.trava);
    auto it = e->rascunhos_gravados.dados.find(arquivo);
    if (it != e->rascunhos_gravados.dados.end() && it->second > r.ordem) return false;
  }
  if (auto recusa = conferir_teto_de_rascunhos(e, pasta, caminho, texto.size()))
    return falha_com_texto(depuracao(*recusa));
  if (!platform::preparar_pasta_privada(pasta, ::geteuid()))
    return falha_com_texto(CRIAR_PASTA_DE_RASCUNHOS.com({platform::caminho_entre_aspas(pasta)}));
  if (auto erro = platform::gravar_atomico(arquivo, texto))
    return erro->codigo ? falha_do_sistema(*erro->codigo) : falha_com_texto(erro->texto);
  if (e) e->rascunhos_gravados.dados[arquivo] = r.ordem;
  return true;
}

void ligar_rascunhos(EstadoEscrita& e) {
  e.rascunhos.pasta = [] { return pasta_de_rascunhos(); };
  e.rascunhos.gravar = [&e](const std::string& pasta, const std::string& caminho, const Rascunho& r) {
    GravacaoDeRascunho g;
    auto feito = gravar_rascunho(&e, pasta, caminho, r);
    if (auto* f = std::get_if<FalhaDeArquivo>(&feito)) g.erro = f->texto;
    else g.gravado = std::get<bool>(feito);
    return g;
  };
}

std::variant<std::optional<Rascunho>, ErroEscrita> ler_rascunho(framework::App& app, const std::string& path) {
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(app);
  if (alcance::dentro_das_raizes(path, raizes)) return ForaDaCerca{};
  const auto pasta = pasta_de_rascunhos();
  if (!pasta) return std::optional<Rascunho>{};
  const std::string normalizado = alcance::normalizar(path, raizes);
  const std::int64_t agora = agora_em_filetime();
  if (alcance::arquivo_sensivel(normalizado)) return std::optional<Rascunho>{};
  const std::string arquivo = arquivo_do_documento(*pasta, normalizado);
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0) return std::optional<Rascunho>{};
  if (mais_velho_que(st.st_mtim, agora, IDADE_DO_RASCUNHO)) {
    apagar_ilegivel(arquivo, "mais de 24 h");
    return std::optional<Rascunho>{};
  }
  const auto texto = platform::ler_dados_ate(arquivo, TETO_DO_ARQUIVO);
  if (const auto* sem = std::get_if<platform::SemDados>(&texto); sem && *sem == platform::SemDados::grande_demais) {
    // No draft of ours is that large: what it holds is not known, so it is
    // neither offered nor deleted.
    platform::log_linha("[escrita] rascunho " + plano(arquivo) + " ignorado (grande demais)");
    return std::optional<Rascunho>{};
  }
  std::optional<Rascunho> lido;
  if (const auto* bytes = std::get_if<std::string>(&texto)) lido = ler_json_do_rascunho(*bytes);
  if (!lido) {
    apagar_ilegivel(arquivo, "ilegível");
    return std::optional<Rascunho>{};
  }
  // Names that are not UTF-8 can share a key: the draft must be this file's.
  if (lido->path != caminho_do_rascunho(normalizado)) return std::optional<Rascunho>{};
  return lido;
}

std::optional<ErroEscrita> descartar_rascunho(framework::App& app, const std::string& path, std::uint64_t ordem) {
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(app);
  if (alcance::dentro_das_raizes(path, raizes)) return ForaDaCerca{};
  const std::string normalizado = alcance::normalizar(path, raizes);
  EstadoEscrita& e = app.exigir<EstadoEscrita>();
  {
    std::lock_guard lk(e.rascunhos_da_janela.trava);
    auto& mapa = e.rascunhos_da_janela.dados;
    for (auto it = mapa.begin(); it != mapa.end();) {
      it->second.erase(normalizado);
      it = it->second.empty() ? mapa.erase(it) : std::next(it);
    }
  }
  const auto pasta = pasta_de_rascunhos();
  if (!pasta) return std::nullopt;
  const std::string arquivo = arquivo_do_documento(*pasta, normalizado);
  // A draft sent before this discard and still on its way must not bring the
  // text back.
  std::unique_lock vez(e.rascunhos_gravados.trava);
  auto& n = e.rascunhos_gravados.dados[arquivo];
  n = std::max(n, ordem);
  if (::unlink(arquivo.c_str()) != 0 && errno != ENOENT) return erro_de_arquivo(falha_do_sistema(errno));
  return std::nullopt;
}

std::optional<ErroEscrita> salvar_rascunho(framework::App& app, const std::string& rotulo, const std::string& path,
                                           const std::string& texto, const std::string& base_hash, bool descartado,
                                           std::uint64_t ordem) {
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(app);
  if (alcance::dentro_das_raizes(path, raizes)) return ForaDaCerca{};
  if (texto.size() > TETO_DO_TEXTO) return MuitoGrande{};
  const std::string normalizado = alcance::normalizar(path, raizes);
  EstadoEscrita* e = &app.exigir<EstadoEscrita>();
  {
    std::lock_guard lk(e->edicoes.trava);
    auto it = e->edicoes.dados.find(chave_de_caminho(normalizado));
    if (it == e->edicoes.dados.end()) {
      platform::log_linha("[escrita] rascunho recusado: " + plano(normalizado) + " não está em edição nesta janela");
      return ForaDaCerca{};
    }
    if (it->second != rotulo) return JaEmEdicao{it->second};
  }
  if (alcance::arquivo_sensivel(path) || alcance::arquivo_sensivel(normalizado)) return std::nullopt;
  Rascunho r{caminho_do_rascunho(normalizado), base_hash, texto, agora_em_ms(), descartado, ordem};
  const auto pasta = pasta_de_rascunhos();
  if (!pasta) return Io{std::string(PASTA_DE_RASCUNHOS_INDISPONIVEL)};
  std::uint64_t tamanho = 0;
  try {
    tamanho = json_do_rascunho(r).size();
  } catch (const std::exception& erro) {
    return Io{erro.what()};
  }
  {
    // Room is made under the writers' lock: a draft written meanwhile over a
    // discarded one must not be taken for it and deleted.
    std::lock_guard vez(e->rascunhos_gravados.trava);
    if (auto recusa = conferir_teto_de_rascunhos(e, *pasta, normalizado, tamanho)) return recusa;
  }
  {
    std::lock_guard lk(e->rascunhos_da_janela.trava);
    Rascunho& guardado = e->rascunhos_da_janela.dados[rotulo][normalizado];
    // A later draft of this file already came through: this one is stale.
    if (guardado.ordem > ordem) return std::nullopt;
    guardado = r;
  }
  auto feito = gravar_rascunho(e, *pasta, normalizado, r);
  if (auto* f = std::get_if<FalhaDeArquivo>(&feito)) {
    platform::log_linha("[escrita] rascunho não gravado (" + plano(normalizado) + "): " + f->texto);
    return erro_de_arquivo(*f);
  }
  return std::nullopt;
}

}  // namespace escrita
