/*
 * Lists the direct entries of one folder, folders first, and builds a path for each. enumerar
 * walks the directory stream and hands the names to a callback; listar_pasta supplies that
 * callback, gathers the entries and leaves the paths of names that are not UTF-8 blank until the
 * whole folder has been read. Only then is it known which paths the readable names take. Sorting
 * comes last, because filling in those paths relies on the entries still standing in the order
 * they were read.
 */
#include "alcance/listagem.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "platform/texto_do_caminho.hpp"
#include "alcance/ilegivel.hpp"
#include "alcance/unicode.hpp"

namespace alcance {

framework::Json json(const EntradaDePasta& e) {
  framework::Json j = framework::Json::object();
  j["name"] = e.name;
  j["path"] = e.path;
  j["is_dir"] = e.is_dir;
  if (e.nome_ilegivel) j["nome_ilegivel"] = true;
  return j;
}

std::optional<int> enumerar(platform::Descritor pasta, const std::function<bool(std::string_view, bool)>& cada) {
  DIR* d = ::fdopendir(pasta.get());
  if (!d) return errno;
  pasta.soltar();  // the stream owns it now
  // An error in the middle ends the enumeration with what was gathered: the
  // stream cannot be asked for the entry after a failed one.
  while (const dirent* e = ::readdir(d)) {
    const std::string_view nome = e->d_name;
    if (nome == "." || nome == "..") continue;
    bool eh_pasta = e->d_type == DT_DIR;
    // Some file systems do not report the type, so it is asked for here. AT_SYMLINK_NOFOLLOW keeps
    // a link to a folder from counting as one, and an entry whose stat fails is passed on as not a
    // folder.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      eh_pasta = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!cada(nome, eh_pasta)) break;
  }
  ::closedir(d);
  return std::nullopt;
}

std::string caminho_da_entrada(std::string_view pasta, std::string_view nome) {
  std::string s = platform::texto_do_caminho(pasta);
  // "/a" and "b" give "/a/b"; "/" and "b" give "/b", not "//b".
  if (s.empty() || s.back() != '/') s += '/';
  s += nome;
  return s;
}

void ordenar(std::vector<EntradaDePasta>& entradas) {
  if (entradas.size() < 2) return;
  // The lower-cased name is worked out once per entry rather than at each comparison; `i` leads
  // back to the entry it came from.
  struct Chave {
    bool pasta;
    std::string nome;
    std::size_t i;
  };
  std::vector<Chave> chaves;
  chaves.reserve(entradas.size());
  for (std::size_t i = 0; i < entradas.size(); ++i)
    chaves.push_back({entradas[i].is_dir, minusculas(entradas[i].name), i});
  std::stable_sort(chaves.begin(), chaves.end(), [](const Chave& a, const Chave& b) {
    if (a.pasta != b.pasta) return a.pasta;
    return a.nome < b.nome;  // bytes of UTF-8: code point order
  });
  std::vector<EntradaDePasta> ordenadas;
  ordenadas.reserve(entradas.size());
  // Each index stands in exactly one key, so no entry is moved from twice.
  for (const Chave& c : chaves) ordenadas.push_back(std::move(entradas[c.i]));
  entradas = std::move(ordenadas);
}

platform::OuErrno<std::vector<EntradaDePasta>> listar_pasta(const std::string& caminho, const Aberto& aberto) {
  auto pasta = aberto.arquivo.abrir_pasta();
  if (!pasta.ok()) return platform::falha(pasta.erro());
  std::vector<EntradaDePasta> entradas;
  std::vector<std::string> ilegiveis;
  const auto erro =
      enumerar(std::move(pasta).valor(), [&](std::string_view nome, bool eh_pasta) {
        std::string texto = platform::texto_do_caminho(nome);
        // A text that differs from the bytes means the name was not UTF-8. The raw bytes are kept
        // in ilegiveis, in step with the entries flagged here.
        if (texto != nome) {
          ilegiveis.emplace_back(nome);
          entradas.push_back({std::move(texto), std::string(), eh_pasta, true});
          return true;
        }
        // Built before the push, which moves `texto` away.
        std::string completo = caminho_da_entrada(caminho, texto);
        entradas.push_back({std::move(texto), std::move(completo), eh_pasta});
        return true;
      });
  if (erro) return platform::falha(*erro);
  if (!ilegiveis.empty()) {
    // In the order of their bytes, so each keeps its path from one listing
    // to the next whatever order the system gives them in.
    std::vector<std::size_t> ordem(ilegiveis.size());
    for (std::size_t k = 0; k < ordem.size(); ++k) ordem[k] = k;
    std::sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) { return ilegiveis[a] < ilegiveis[b]; });
    std::unordered_set<std::string> usados;
    for (const EntradaDePasta& e : entradas)
      if (!e.nome_ilegivel) usados.insert(e.path);
    // Indexed like ilegiveis, though the loop below fills it in byte order.
    std::vector<std::string> caminhos(ilegiveis.size());
    for (std::size_t k : ordem) {
      std::string c = caminho_da_entrada(caminho, nome_da_entrada_ilegivel(ilegiveis[k]));
      while (usados.contains(c)) c += platform::SUBSTITUICAO;
      usados.insert(c);
      caminhos[k] = std::move(c);
    }
    // The k-th flagged entry belongs to ilegiveis[k], since both were appended in the same
    // callback; sorting the entries before this point would mix up the paths.
    std::size_t k = 0;
    for (EntradaDePasta& e : entradas)
      if (e.nome_ilegivel) e.path = std::move(caminhos[k++]);
  }
  ordenar(entradas);
  return entradas;
}

}  // namespace alcance
