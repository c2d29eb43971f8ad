/*
 * Splits paths at "/" and compares them as text. The normaliser takes the whole list of names and
 * resolves ".." with a stack, while the two comparisons step a pair of cursors side by side. Those
 * comparisons treat ".." as an ordinary name, so a path holding one must be normalised first for
 * its meaning to count.
 */
#include "platform/caminho.hpp"

namespace platform {

Componentes componentes(std::string_view caminho) {
  // The names are views into `caminho`, whose text must outlive the result.
  Componentes c;
  c.absoluto = caminho.starts_with('/');
  std::size_t i = 0;
  // The last name sets `i` to size() + 1, which ends the loop. "/a//b" yields "", "a", "", "b",
  // and the empty ones are dropped.
  while (i <= caminho.size()) {
    std::size_t fim = caminho.find('/', i);
    if (fim == std::string_view::npos) fim = caminho.size();
    const std::string_view nome = caminho.substr(i, fim - i);
    if (!nome.empty() && nome != ".") c.nomes.push_back(nome);
    i = fim + 1;
  }
  return c;
}

std::string normalizar_lexico(std::string_view caminho) {
  Componentes c = componentes(caminho);
  std::vector<std::string_view> feitos;
  for (std::string_view nome : c.nomes) {
    if (nome == "..") {
      // "a/../../b" becomes "b": the second ".." finds nothing left to remove.
      if (!feitos.empty()) feitos.pop_back();
      continue;
    }
    feitos.push_back(nome);
  }
  std::string s = c.absoluto ? "/" : "";
  for (std::size_t i = 0; i < feitos.size(); ++i) {
    if (i > 0) s += '/';
    s += feitos[i];
  }
  return s;
}

namespace {

// Walks the names of a path without copying them: comparisons run against
// hundreds of roots on every fenced call.
class Nomes {
 public:
  explicit Nomes(std::string_view c) : c_(c) {}
  bool proximo(std::string_view& nome) {
    while (i_ <= c_.size()) {
      std::size_t fim = c_.find('/', i_);
      if (fim == std::string_view::npos) fim = c_.size();
      nome = c_.substr(i_, fim - i_);
      i_ = fim + 1;
      if (!nome.empty() && nome != ".") return true;
    }
    return false;
  }

 private:
  std::string_view c_;
  std::size_t i_ = 0;
};

}  // namespace

bool mesmo_caminho(std::string_view a, std::string_view b) {
  if (a.starts_with('/') != b.starts_with('/')) return false;
  Nomes na(a), nb(b);
  std::string_view x, y;
  for (;;) {
    const bool ha = na.proximo(x), hb = nb.proximo(y);
    if (ha != hb) return false;
    if (!ha) return true;
    if (x != y) return false;
  }
}

bool dentro_de(std::string_view caminho, std::string_view pasta) {
  if (caminho.starts_with('/') != pasta.starts_with('/')) return false;
  Nomes nc(caminho), np(pasta);
  std::string_view x, y;
  // A `pasta` of "/" has no names, so it holds every absolute path.
  while (np.proximo(y)) {
    if (!nc.proximo(x) || x != y) return false;
  }
  return true;
}

}  // namespace platform
