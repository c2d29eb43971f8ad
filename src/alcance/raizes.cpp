/*
 * Keeps the lists of files and folders the user has opened, in memory and in a JSON file. Loading
 * parses either form of the file into Raizes and moves the result into the shared
 * RaizesPermitidas. The two functions that add paths change the lists under `trava`, drop
 * bookmarks left without a path, release the lock and then save if something changed.
 * gravar_raizes takes the same lock itself to copy the lists, so it must be called without it.
 */
#include "alcance/raizes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "configuracao/textos.hpp"
#include "platform/caminho.hpp"
#include "codificacao/utf8_do_padrao.hpp"
#include "platform/gravar_atomico.hpp"
#include "framework/json.hpp"
#include "platform/json_estrito.hpp"
#include "platform/log.hpp"
#include "configuracao/dados.hpp"
#include "alcance/textos.hpp"

namespace alcance {

namespace {

using framework::Json;

// 500 entries of a path and a bookmark each, PATH_MAX bytes that JSON may
// write six bytes a byte: under 25 MB at the very worst.
constexpr std::uint64_t TETO_DO_ARQUIVO = 32u << 20;

// Reads one entry of the current form. "caminho" is required and must be a string; a null
// "bookmark" counts as absent, and one of another type refuses the entry. Unknown keys are passed
// over.
std::optional<EntradaRaiz> ler_entrada(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  EntradaRaiz e;
  bool com_caminho = false;
  for (const auto& [chave, valor] : v.items()) {
    if (chave == "caminho") {
      if (!valor.is_string()) return std::nullopt;
      e.caminho = valor.get<std::string>();
      com_caminho = true;
    } else if (chave == "bookmark") {
      if (valor.is_string()) {
        e.bookmark = valor.get<std::string>();
      } else if (!valor.is_null()) {
        return std::nullopt;
      }
    }
  }
  if (!com_caminho) return std::nullopt;
  return e;
}

// A list member: absent is empty; each element read by `ler`.
template <class Ler>
bool ler_lista(const Json& v, std::vector<EntradaRaiz>& destino, Ler ler) {
  if (!v.is_array()) return false;
  for (const Json& item : v) {
    auto e = ler(item);
    // One bad element refuses the whole list. `destino` may already hold the elements before it,
    // so callers give up their partial result when this answers false.
    if (!e) return false;
    destino.push_back(std::move(*e));
  }
  return true;
}

std::optional<EntradaRaiz> ler_caminho_simples(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return EntradaRaiz{v.get<std::string>(), std::nullopt};
}

// Missing lists stay empty and unknown keys are ignored, but a known key with a wrong value
// refuses the document. "versao" must fit 32 bits: 4294967295 is accepted, 4294967296 and -1 are
// not. No particular version is demanded.
std::optional<Raizes> ler_forma_atual(const Json& doc) {
  Raizes r;
  for (const auto& [chave, valor] : doc.items()) {
    if (chave == "versao") {
      if (!valor.is_number_unsigned() || valor.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
      r.versao = static_cast<std::uint32_t>(valor.get<std::uint64_t>());
    } else if (chave == "arquivos") {
      if (!ler_lista(valor, r.arquivos, ler_entrada)) return std::nullopt;
    } else if (chave == "pastas") {
      if (!ler_lista(valor, r.pastas, ler_entrada)) return std::nullopt;
    }
  }
  return r;
}

std::optional<Raizes> ler_forma_antiga(const Json& doc) {
  Raizes r;
  if (doc.is_object()) {
    for (const auto& [chave, valor] : doc.items()) {
      if (chave == "arquivos" && !ler_lista(valor, r.arquivos, ler_caminho_simples)) return std::nullopt;
      if (chave == "pastas" && !ler_lista(valor, r.pastas, ler_caminho_simples)) return std::nullopt;
    }
    return r;
  }
  // The position tells the lists apart: [["/a"], ["/b"]] is file "/a" and folder "/b", [["/a"]] is
  // files alone, and [] gives two empty lists.
  if (doc.is_array() && doc.size() <= 2) {
    if (doc.size() > 0 && !ler_lista(doc[0], r.arquivos, ler_caminho_simples)) return std::nullopt;
    if (doc.size() > 1 && !ler_lista(doc[1], r.pastas, ler_caminho_simples)) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

// Puts `caminho` first; answers whether the list changed.
bool mesclar(std::vector<std::string>& lista, const std::string& caminho, std::size_t teto) {
  // A path already in front leaves the list as it is, which spares the callers a write when the
  // same thing is opened again.
  if (!lista.empty() && platform::mesmo_caminho(lista.front(), caminho)) return false;
  // Removing the path before inserting it keeps it from being listed twice: adding "/c" to "/a",
  // "/b", "/c" gives "/c", "/a", "/b". When a new path pushes the list over `teto`, the entry at
  // the end, the least recently registered, falls off.
  std::erase_if(lista, [&](const std::string& c) { return platform::mesmo_caminho(c, caminho); });
  lista.insert(lista.begin(), caminho);
  if (lista.size() > teto) lista.resize(teto);
  return true;
}

// With a null buffer realpath allocates the result with malloc, hence std::free as the deleter. It
// fails when some part of the path does not exist, and the answer is then nothing.
std::optional<std::string> canonico(const std::string& caminho) {
  std::unique_ptr<char, decltype(&std::free)> r(::realpath(caminho.c_str(), nullptr), &std::free);
  if (!r) return std::nullopt;
  return std::string(r.get());
}

Json entradas(const std::vector<EntradaRaiz>& lista) {
  Json a = Json::array();
  for (const EntradaRaiz& e : lista) {
    Json o = Json::object();
    o["caminho"] = e.caminho;
    // Written as null rather than left out; ler_entrada reads null back as no bookmark.
    o["bookmark"] = e.bookmark ? Json(*e.bookmark) : Json(nullptr);
    a.push_back(std::move(o));
  }
  return a;
}

// Control characters are escaped so that a newline in a file name cannot split the log line.
void falha_ao_gravar(std::string_view caminho, std::string_view erro) {
  platform::log_linha("[alcance] não foi possível gravar " + platform::escapar_controles(caminho) + ": " +
                        platform::escapar_controles(erro));
}

}  // namespace

std::optional<RaizesLidas> ler_raizes(std::string_view texto) {
  const std::optional<Json> doc = platform::ler_json_estrito(texto);
  if (!doc) return std::nullopt;
  // The presence of "versao" alone picks the form. An object that has it but does not parse is
  // refused, not tried again as the older form.
  if (doc->is_object() && doc->contains("versao")) {
    auto r = ler_forma_atual(*doc);
    if (!r) return std::nullopt;
    return RaizesLidas{std::move(*r), false};
  }
  auto r = ler_forma_antiga(*doc);
  if (!r) return std::nullopt;
  return RaizesLidas{std::move(*r), true};
}

std::optional<std::string> texto_das_raizes(const Raizes& r) {
  // One path or bookmark that is not UTF-8 refuses the whole text, not just its entry.
  for (const auto* lista : {&r.arquivos, &r.pastas})
    for (const EntradaRaiz& e : *lista)
      if (!codificacao::utf8_valido(e.caminho) || (e.bookmark && !codificacao::utf8_valido(*e.bookmark))) return std::nullopt;
  Json o = Json::object();
  o["versao"] = r.versao;
  o["arquivos"] = entradas(r.arquivos);
  o["pastas"] = entradas(r.pastas);
  return o.dump(2);
}

RaizesPermitidas& raizes_de(const framework::App& app) {
  return app.exigir<RaizesPermitidas>();
}

void conjunto_de_caminhos(RaizesPermitidas& r) {
  if (r.bookmarks.empty()) return;
  // A bookmark stays while its path is in either list, compared as exact text. This also clears
  // the bookmark of an entry that mesclar cut off the end.
  std::erase_if(r.bookmarks, [&](const auto& par) {
    auto listado = [&](const std::vector<std::string>& l) {
      return std::find(l.begin(), l.end(), par.first) != l.end();
    };
    return !listado(r.arquivos) && !listado(r.pastas);
  });
}

bool registrar_aberturas(const std::vector<std::string>& caminhos, RaizesPermitidas& r) {
  bool mudou = false;
  {
    // The block ends before gravar_raizes, which locks `trava` again; std::mutex is not recursive,
    // so saving inside the block would deadlock.
    std::lock_guard lk(r.trava);
    // Each path goes to the front in turn, so for "/a", "/b" the list ends up with "/b" first.
    for (const std::string& caminho : caminhos) {
      const auto c = canonico(caminho);
      // A name that is not UTF-8 can reach neither the page nor the file as
      // itself; listing it would only keep the file from being written.
      if (!c || !codificacao::utf8_valido(*c)) continue;
      struct stat st {};
      // realpath has already resolved the links, so lstat sees the target itself. If it fails, the
      // path is listed as a file.
      const bool pasta = ::lstat(c->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      mudou |= pasta ? mesclar(r.pastas, *c, MAXIMO_DE_PASTAS) : mesclar(r.arquivos, *c, MAXIMO_DE_ARQUIVOS);
    }
    if (mudou) conjunto_de_caminhos(r);
  }
  // The grant holds for this run whether or not it reached the disk; a
  // failed write is already logged by gravar_raizes.
  if (mudou) (void)gravar_raizes(r);
  return mudou;
}

// Unlike registrar_aberturas, this neither resolves the path nor checks that it exists or is
// UTF-8. A path that is not UTF-8 would make texto_das_raizes refuse, and so fail each save while
// it is listed.
bool autorizar_arquivo(const std::string& caminho, RaizesPermitidas& r) {
  bool mudou;
  {
    std::lock_guard lk(r.trava);
    mudou = mesclar(r.arquivos, caminho, MAXIMO_DE_ARQUIVOS);
    if (mudou) conjunto_de_caminhos(r);
  }
  // The grant holds for this run whether or not it reached the disk; a
  // failed write is already logged by gravar_raizes.
  if (mudou) (void)gravar_raizes(r);
  return mudou;
}

void carregar_raizes(RaizesPermitidas& r) {
  auto lidas = configuracao::ler_dados(ARQUIVO_DE_RAIZES, "alcance", TETO_DO_ARQUIVO, ler_raizes);
  if (!lidas) return;
  Raizes& raizes = lidas->raizes;
  // Cut before the copy, so that bookmarks of entries past the limit are not loaded either. The
  // first entries, the most recent ones, are those kept.
  if (raizes.arquivos.size() > MAXIMO_DE_ARQUIVOS) raizes.arquivos.resize(MAXIMO_DE_ARQUIVOS);
  if (raizes.pastas.size() > MAXIMO_DE_PASTAS) raizes.pastas.resize(MAXIMO_DE_PASTAS);
  {
    std::lock_guard lk(r.trava);
    r.arquivos.clear();
    r.pastas.clear();
    r.bookmarks.clear();
    for (auto [lista, entradas] : {std::pair{&r.arquivos, &raizes.arquivos}, std::pair{&r.pastas, &raizes.pastas}}) {
      for (EntradaRaiz& e : *entradas) {
        // The bookmark is stored before the next line moves the path it is keyed by.
        if (e.bookmark) r.bookmarks[e.caminho] = *e.bookmark;
        lista->push_back(std::move(e.caminho));
      }
    }
  }
  // Rewriting the old form is only a tidy-up: what was read is in use either
  // way, and a failed write is logged by gravar_raizes.
  if (lidas->forma_antiga) (void)gravar_raizes(r);
}

platform::Feito gravar_raizes(RaizesPermitidas& r) {
  // `versao` keeps its default of 2, whatever number the loaded file had, since carregar_raizes
  // takes over only the lists and bookmarks.
  Raizes raizes;
  {
    // Only the copy is made under the lock; building the text and writing to disk happen after it
    // is released, so a slow disk does not hold up other users of the lists.
    std::lock_guard lk(r.trava);
    auto copiar = [&](const std::vector<std::string>& de, std::vector<EntradaRaiz>& para) {
      for (const std::string& c : de) {
        auto b = r.bookmarks.find(c);
        para.push_back({c, b == r.bookmarks.end() ? std::nullopt : std::optional<std::string>(b->second)});
      }
    };
    copiar(r.arquivos, raizes.arquivos);
    copiar(r.pastas, raizes.pastas);
  }
  const auto caminho = configuracao::caminho_de_dados(ARQUIVO_DE_RAIZES);
  if (!caminho) {
    std::string erro(configuracao::SEM_PASTA_DE_DADOS);
    falha_ao_gravar(ARQUIVO_DE_RAIZES, erro);
    return platform::falha(erro);
  }
  const auto texto = texto_das_raizes(raizes);
  if (!texto) {
    std::string erro(CAMINHO_NAO_UTF8);
    falha_ao_gravar(*caminho, erro);
    return platform::falha(erro);
  }
  if (auto erro = platform::gravar_atomico(*caminho, *texto, r.chamadas)) {
    falha_ao_gravar(*caminho, erro->texto);
    return platform::falha(erro->texto);
  }
  return {};
}

}  // namespace alcance
