/*
 * Computes the hunks of a unified diff. Equal lines at both ends are set aside, the distinct lines
 * left get integer ids, the edit script is searched over those ids, and the changes are grouped
 * with their context. Lines are views into the caller's texts, which must outlive the steps.
 */
#include "marcas/diferenca.hpp"

#include <algorithm>
#include <unordered_map>

namespace marcas {
namespace {

constexpr std::size_t CONTEXTO = 3;

// The search keeps every diagonal it reached, so its memory grows with the
// square of the edits: past this many edits (about 32 MiB kept), the region
// is given as all its old lines out and all its new lines in. Coarser, still
// a patch that applies.
constexpr long EDICOES_NO_MAXIMO = 2000;

enum class Tipo : char { Igual = ' ', Sai = '-', Entra = '+' };

struct Passo {
  Tipo tipo;
  std::string_view linha;
};

// Myers' greedy search for the shortest edit script, keeping for each
// number of edits d only the diagonals it can reach (-d..d), then walking
// back from the end.
std::vector<Passo> script(const std::vector<int>& a, const std::vector<int>& b,
                          const std::vector<std::string_view>& la, const std::vector<std::string_view>& lb) {
  const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
  std::vector<std::vector<long>> rastro;
  // Row d has 2d+1 slots and diagonal k = x - y sits in slot k + d. Only slots with the parity of
  // d are filled, and the others are not read.
  auto x_em = [&](long d, long k) { return rastro[d][k + d]; };
  for (long d = 0;; ++d) {
    if (d > EDICOES_NO_MAXIMO) {
      std::vector<Passo> tudo;
      for (auto l : la) tudo.push_back({Tipo::Sai, l});
      for (auto l : lb) tudo.push_back({Tipo::Entra, l});
      return tudo;
    }
    std::vector<long> v(2 * d + 1);
    bool fim = false;
    // Each diagonal extends the neighbour that got further: from k+1 a new line enters and x
    // stays, from k-1 an old line leaves and x grows. The outermost diagonals have a single
    // neighbour. For old A and new B, d=1 reaches (0,1) and (1,0); at d=2, k=0 takes the larger x,
    // 1, and ends at (1,1), giving -A then +B.
    for (long k = -d; k <= d; k += 2) {
      long x;
      if (d == 0) x = 0;
      else if (k == -d || (k != d && x_em(d - 1, k - 1) < x_em(d - 1, k + 1))) x = x_em(d - 1, k + 1);
      else x = x_em(d - 1, k - 1) + 1;
      long y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[k + d] = x;
      if (x >= n && y >= m) fim = true;
    }
    rastro.push_back(std::move(v));
    if (fim) break;
  }
  std::vector<Passo> r;
  long x = n, y = m;
  for (long d = static_cast<long>(rastro.size()) - 1; d > 0; --d) {
    const long k = x - y;
    // This must be the same test as in the forward search, or the walk would follow a path that
    // was not taken.
    const bool desce = k == -d || (k != d && x_em(d - 1, k - 1) < x_em(d - 1, k + 1));
    const long k0 = desce ? k + 1 : k - 1;
    const long x0 = x_em(d - 1, k0), y0 = x0 - k0;
    // (xm, ym) is the point just after the edit; whatever lies between it and (x, y) is a run of
    // equal lines.
    const long xm = desce ? x0 : x0 + 1, ym = desce ? y0 + 1 : y0;
    while (x > xm && y > ym) r.push_back({Tipo::Igual, la[--x]}), --y;
    if (desce) r.push_back({Tipo::Entra, lb[y0]});
    else r.push_back({Tipo::Sai, la[x0]});
    x = x0;
    y = y0;
  }
  while (x > 0 && y > 0) r.push_back({Tipo::Igual, la[--x]}), --y;
  std::reverse(r.begin(), r.end());
  return r;
}

// `inicio` counts from 0 and the header from 1, a count of 1 is left out, and an empty range names
// the line before it: (4,3) gives "5,3", (4,1) gives "5", (4,0) gives "4,0".
std::string faixa(std::size_t inicio, std::size_t n) {
  if (n == 1) return std::to_string(inicio + 1);
  return std::to_string(n == 0 ? inicio : inicio + 1) + "," + std::to_string(n);
}

}  // namespace

std::vector<std::string_view> linhas_com_fim(std::string_view t) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t lf = t.find('\n', i);
    const std::size_t fim = lf == std::string_view::npos ? t.size() : lf + 1;
    r.push_back(t.substr(i, fim - i));
    i = fim;
  }
  return r;
}

std::string hunks(const std::vector<std::string_view>& antes, const std::vector<std::string_view>& depois) {
  // Equal lines at both ends need no search.
  std::size_t ini = 0;
  while (ini < antes.size() && ini < depois.size() && antes[ini] == depois[ini]) ++ini;
  std::size_t fim = 0;
  // Leaving out `ini` on both sides stops a line from being counted at both ends: for old A A and
  // new A, the start takes one and the end none.
  while (fim < antes.size() - ini && fim < depois.size() - ini &&
         antes[antes.size() - 1 - fim] == depois[depois.size() - 1 - fim])
    ++fim;

  std::unordered_map<std::string_view, int> ids;
  auto id = [&](std::string_view l) { return ids.emplace(l, static_cast<int>(ids.size())).first->second; };
  std::vector<int> a, b;
  std::vector<std::string_view> la(antes.begin() + ini, antes.end() - fim), lb(depois.begin() + ini, depois.end() - fim);
  for (auto l : la) a.push_back(id(l));
  for (auto l : lb) b.push_back(id(l));

  std::vector<Passo> passos;
  for (std::size_t i = 0; i < ini; ++i) passos.push_back({Tipo::Igual, antes[i]});
  for (Passo& p : script(a, b, la, lb)) passos.push_back(p);
  for (std::size_t i = antes.size() - fim; i < antes.size(); ++i) passos.push_back({Tipo::Igual, antes[i]});

  // Lines of each side before each step.
  std::vector<std::size_t> na(passos.size() + 1), nb(passos.size() + 1);
  for (std::size_t i = 0; i < passos.size(); ++i) {
    na[i + 1] = na[i] + (passos[i].tipo != Tipo::Entra);
    nb[i + 1] = nb[i] + (passos[i].tipo != Tipo::Sai);
  }
  std::vector<std::size_t> mudancas;
  for (std::size_t i = 0; i < passos.size(); ++i)
    if (passos[i].tipo != Tipo::Igual) mudancas.push_back(i);

  std::string r;
  for (std::size_t g = 0; g < mudancas.size();) {
    // Changes with at most 6 equal lines between them share a hunk, as their contexts would touch
    // or overlap. Changes at steps 10 and 17 give one hunk over steps 7 to 20; at 10 and 18 they
    // give two.
    std::size_t h = g;
    while (h + 1 < mudancas.size() && mudancas[h + 1] - mudancas[h] - 1 <= 2 * CONTEXTO) ++h;
    const std::size_t de = mudancas[g] >= CONTEXTO ? mudancas[g] - CONTEXTO : 0;
    const std::size_t ate = std::min(passos.size(), mudancas[h] + CONTEXTO + 1);
    r += "@@ -" + faixa(na[de], na[ate] - na[de]) + " +" + faixa(nb[de], nb[ate] - nb[de]) + " @@\n";
    for (std::size_t i = de; i < ate; ++i) {
      r += static_cast<char>(passos[i].tipo);
      r += passos[i].linha;
      // Only the last line of a text can lack its LF, so one is added to close it before the
      // marker.
      if (!passos[i].linha.ends_with('\n')) r += "\n\\ No newline at end of file\n";
    }
    g = h + 1;
  }
  return r;
}

}  // namespace marcas
