/*
 * Reads and writes the document files and the index that lists them, and rebuilds the index when
 * it is missing or damaged. File reads share one bounded reader, whose answer decides whether to
 * start empty, set the file aside or give up. A save writes the document first and the index after
 * it, so the index may lag behind but can be rebuilt from the documents. No function here takes
 * the marks lock: the caller has to hold it around the whole sequence.
 */
#include "marcas/loja.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "configuracao/dados.hpp"
#include "escrita/teto_da_pasta.hpp"
#include "platform/caminhos.hpp"
#include "platform/dados.hpp"
#include "platform/descritor.hpp"
#include "platform/gravar_atomico.hpp"
#include "platform/leitura_limitada.hpp"
#include "platform/log.hpp"
#include "platform/pasta_privada.hpp"
#include "platform/texto_do_caminho.hpp"

namespace marcas {
namespace {

// When an index or a document is loaded, `Ausente` means there is nothing to read yet, `Ilegivel`
// gets the file set aside, and `ErroMarcas` ends the load with the file left as it is.
struct Ausente {};
struct Ilegivel {};
using Lido = std::variant<std::string, Ausente, Ilegivel, ErroMarcas>;

// A document is written only up to MAXIMO_DE_BYTES; an index entry is
// smaller than the document it names, and the documents together stay within
// the folder's ceiling.
constexpr std::uint64_t TETO_DO_DOCUMENTO = 4 * MAXIMO_DE_BYTES;
constexpr std::uint64_t TETO_DO_INDICE = escrita::TETO_DE_BYTES_DA_PASTA;

// A store file whole. Anything but a regular file in its place is as
// unreadable as bad JSON, and so is a file larger than `teto`, which no
// write of the store makes; a link is never followed out of the folder.
Lido ler_arquivo(const std::string& caminho, std::uint64_t teto) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the type check then turns down; with
  // O_NOFOLLOW a link as the last component fails with ELOOP.
  platform::Descritor fd(::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return Ausente{};
    if (errno == ELOOP) return Ilegivel{};
    return erro_de_leitura(errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return erro_de_leitura(errno);
  if (!S_ISREG(st.st_mode)) return Ilegivel{};
  const auto tamanho = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (tamanho > teto) return Ilegivel{};
  auto lido = platform::ler_ate_o_teto(fd.get(), tamanho, teto);
  if (!lido.ok()) return erro_de_leitura(lido.erro());
  auto& bytes = lido.valor();
  // The file may have grown since `fstat`, so the limit is tested again on what was read.
  if (bytes.passou_do_teto) return Ilegivel{};
  return std::move(bytes.bytes);
}

// The names in the folder, in the order the listing gives them.
std::vector<std::string> nomes_da_pasta(const std::string& pasta) {
  std::vector<std::string> r;
  // A folder that can't be opened gives an empty list, so a store not yet created looks like one
  // without documents.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(pasta.c_str()), ::closedir);
  if (!d) return r;
  while (const dirent* e = ::readdir(d.get())) r.emplace_back(e->d_name);
  return r;
}

// Files that can't be read or parsed are skipped and left in place, and documents without marks
// get no entry. The key is the first 16 characters of the file name, not a field of the document.
Indice reconstruir(const std::string& pasta, const std::vector<std::string>& nomes) {
  Indice i;
  for (const std::string& nome : nomes) {
    const std::string texto_do_nome = platform::texto_do_caminho(nome);
    if (!eh_arquivo_de_documento(texto_do_nome)) continue;
    auto lido = ler_arquivo(platform::juntar_caminho(pasta, nome), TETO_DO_DOCUMENTO);
    auto* bytes = std::get_if<std::string>(&lido);
    if (!bytes) continue;
    auto doc = documento_do_texto(*bytes);
    if (!doc || doc->marks.empty()) continue;
    i.arquivos.push_back({texto_do_nome.substr(0, 16), doc->path, doc->fileId, doc->marks.size()});
  }
  return i;
}

bool tem_documentos(const std::vector<std::string>& nomes) {
  for (const std::string& n : nomes)
    if (eh_arquivo_de_documento(platform::texto_do_caminho(n))) return true;
  return false;
}

IndiceLido reconstruir_e_gravar(const std::string& pasta) {
  IndiceLido r{reconstruir(pasta, nomes_da_pasta(pasta)), true};
  // The rebuilt index serves this call even when it can't be written, so the failure is only
  // logged.
  if (auto e = gravar_indice(pasta, r.indice))
    platform::log_linha("[marcas] índice reconstruído não gravado: " + platform::escapar_controles(depuracao(*e)));
  return r;
}

bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::mutex& trava_das_marcas() {
  // Not recursive: a thread that holds it must not lock it again.
  static std::mutex m;
  return m;
}

std::variant<std::string, ErroMarcas> pasta_das_marcas() {
  auto dados = configuracao::pasta_de_dados();
  if (!dados) return Io{std::string(PASTA_INDISPONIVEL)};
  return platform::juntar_caminho(*dados, PASTA);
}

std::string arquivo_de_marcas(std::string_view pasta, std::string_view chave) {
  return platform::juntar_caminho(pasta, std::string(chave) + ".json");
}

bool eh_arquivo_de_documento(std::string_view nome) {
  // 16 digits and 5 characters of extension make 21, which also keeps index.json, with its 10,
  // from passing as a document.
  if (nome.size() != 21 || !nome.ends_with(".json")) return false;
  for (std::size_t i = 0; i < 16; ++i)
    if (!hex(nome[i])) return false;
  return true;
}

std::variant<IndiceLido, ErroMarcas> ler_indice(const std::string& pasta) {
  const std::string caminho = platform::juntar_caminho(pasta, ARQUIVO_DE_INDICE);
  Lido lido = ler_arquivo(caminho, TETO_DO_INDICE);
  if (auto* e = std::get_if<ErroMarcas>(&lido)) return *e;
  if (std::holds_alternative<Ausente>(lido)) {
    // Without documents an absent index is just an empty store, and nothing is written.
    if (!tem_documentos(nomes_da_pasta(pasta))) return IndiceLido{};
    return reconstruir_e_gravar(pasta);
  }
  if (auto* bytes = std::get_if<std::string>(&lido))
    if (auto i = indice_do_texto(*bytes)) return IndiceLido{std::move(*i), false};
  // Has to come before the rebuild, which writes to this same path and would replace the damaged
  // file; if it can't be moved, nothing is overwritten.
  if (auto e = guardar_de_lado(caminho)) return *e;
  return reconstruir_e_gravar(pasta);
}

std::variant<DocumentoCarregado, ErroMarcas> carregar_documento(const std::string& pasta, const std::string& chave,
                                                               Indice& indice) {
  const std::string caminho = arquivo_de_marcas(pasta, chave);
  Lido lido = ler_arquivo(caminho, TETO_DO_DOCUMENTO);
  if (auto* e = std::get_if<ErroMarcas>(&lido)) return *e;
  if (std::holds_alternative<Ausente>(lido)) return DocumentoCarregado{};
  if (auto* bytes = std::get_if<std::string>(&lido)) {
    auto doc = documento_do_texto(*bytes);
    if (doc && doc->schema == 1) return DocumentoCarregado{std::move(doc), false};
  }
  if (auto e = guardar_de_lado(caminho)) return *e;
  // The entry would offer an adoption that cannot succeed and count marks
  // that are no longer there.
  const std::size_t antes = indice.arquivos.size();
  tirar_do_indice(indice, chave);
  // Written only when an entry was dropped. A failure is already logged by `erro_de_gravacao` and
  // does not stop the load.
  if (indice.arquivos.size() != antes) gravar_indice(pasta, indice);
  return DocumentoCarregado{std::nullopt, true};
}

std::optional<ErroMarcas> conferir_limites(const MarksDoc& d) {
  // Exactly 500 marks pass; 501 give "501 marcas (máximo 500)" before the document is turned into
  // text.
  if (d.marks.size() > MAXIMO_DE_MARCAS)
    return Teto{std::to_string(d.marks.size()) + " marcas (máximo " + std::to_string(MAXIMO_DE_MARCAS) + ")"};
  const std::size_t bytes = texto_do_documento(d).size();
  if (bytes > MAXIMO_DE_BYTES)
    return Teto{std::to_string(bytes) + " bytes (máximo " + std::to_string(MAXIMO_DE_BYTES) + ")"};
  return std::nullopt;
}

std::optional<ErroMarcas> gravar_documento(const std::string& pasta, const MarksDoc& d, Indice& indice) {
  if (auto e = conferir_limites(d)) return e;
  // Cleared so that a refusal that sets no `errno` is reported as ENOTDIR and not with a value
  // left by an earlier call.
  errno = 0;
  if (!platform::preparar_pasta_privada(pasta, ::geteuid()))
    return erro_de_gravacao(errno ? errno : ENOTDIR);
  const std::string texto = texto_do_documento(d);
  const std::string alvo = arquivo_de_marcas(pasta, d.chave);
  if (auto recusa = escrita::conferir_teto_da_pasta(pasta, alvo, texto.size(), MAXIMO_DE_ARQUIVOS)) {
    platform::log_linha("[marcas] teto da pasta: " + *recusa);
    return Teto{*recusa};
  }
  if (auto falha = platform::gravar_atomico(alvo, texto)) return erro_de_gravacao(falha->texto);
  // Removing before adding keeps a single entry for the key. A document saved without marks keeps
  // its file but loses its entry.
  tirar_do_indice(indice, d.chave);
  if (!d.marks.empty()) indice.arquivos.push_back({d.chave, d.path, d.fileId, d.marks.size()});
  indice.schema = 1;
  if (auto e = gravar_indice(pasta, indice))
    platform::log_linha("[marcas] documento " + d.chave + " gravado, índice não: " +
                        platform::escapar_controles(depuracao(*e)));
  return std::nullopt;
}

std::optional<ErroMarcas> gravar_indice(const std::string& pasta, const Indice& indice) {
  if (auto falha = platform::gravar_atomico(platform::juntar_caminho(pasta, ARQUIVO_DE_INDICE), texto_do_indice(indice)))
    return erro_de_gravacao(falha->texto);
  return std::nullopt;
}

void tirar_do_indice(Indice& indice, std::string_view chave) {
  // A key that isn't listed changes nothing, which `carregar_documento` relies on when it compares
  // sizes.
  std::erase_if(indice.arquivos, [&](const EntradaIndice& e) { return e.chave == chave; });
}

std::optional<ErroMarcas> guardar_de_lado(const std::string& caminho) {
  if (platform::guardar_de_lado(caminho, "marcas")) return std::nullopt;
  return Io{std::string(NAO_GUARDADO_DE_LADO)};
}

void avisar_marcas_mudaram(framework::App& app, const std::string& chave) {
  (void)app.emitir("kl://marks-changed", framework::Json(chave));
}

}  // namespace marcas
