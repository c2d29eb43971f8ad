#include "escrita/diff.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "escrita/textos.hpp"

namespace escrita {
namespace {

// Each line with its LF; the text after the last LF, when there is any, is a
// last line without one.
std::vector<std::string_view> linhas(std::string_view t) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t fim = t.find('\n', i);
    fim = fim == std::string_view::npos ? t.size() : fim + 1;
    r.push_back(t.substr(i, fim - i));
    i = fim;
  }
  return r;
}

// Myers' algorithm in linear space: each region is split at a point of an
// optimal path found by the forward and backward searches meeting in the
// middle, and the halves are compared in turn. Lines are compared as numbers.
class Comparacao {
 public:
  Comparacao(std::vector<int> a, std::vector<int> b, const Relogio& relogio, std::chrono::steady_clock::time_point fim)
      : a_(std::move(a)), b_(std::move(b)), removida(a_.size()), inserida(b_.size()), relogio_(relogio), fim_(fim) {}

  void comparar(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1;
    if (a0 == a1 || b0 == b1 || esgotado()) return inteiro(a0, a1, b0, b1);
    std::size_t x, y;
    if (!meio(a0, a1, b0, b1, x, y) || (x == a0 && y == b0) || (x == a1 && y == b1)) return inteiro(a0, a1, b0, b1);
    comparar(a0, x, b0, y);
    comparar(x, a1, y, b1);
  }

  std::vector<int> a_, b_;
  std::vector<bool> removida, inserida;

 private:
  bool esgotado() {
    if (!passou_) passou_ = relogio_() >= fim_;
    return passou_;
  }

  void inteiro(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    for (std::size_t i = a0; i < a1; ++i) removida[i] = true;
    for (std::size_t j = b0; j < b1; ++j) inserida[j] = true;
  }

  // A point on an optimal path through the region, inside it; false when
  // the time ran out first.
  bool meio(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1, std::size_t& sx, std::size_t& sy) {
    const std::int64_t n = static_cast<std::int64_t>(a1 - a0), m = static_cast<std::int64_t>(b1 - b0);
    const std::int64_t delta = n - m;
    const bool impar = (delta & 1) != 0;
    const std::int64_t maximo = (n + m + 1) / 2;
    const std::int64_t base = maximo + 1;
    // Furthest x reached on each diagonal k = x - y, forwards from the start
    // and backwards from the end (in reversed coordinates).
    std::vector<std::int64_t> vf(2 * base + 1, 0), vb(2 * base + 1, 0);
    auto A = [&](std::int64_t i) { return a_[a0 + static_cast<std::size_t>(i)]; };
    auto B = [&](std::int64_t j) { return b_[b0 + static_cast<std::size_t>(j)]; };
    for (std::int64_t d = 0; d <= maximo; ++d) {
      if (esgotado()) return false;
      for (std::int64_t k = -d; k <= d; k += 2) {
        std::int64_t x = (k == -d || (k != d && vf[base + k - 1] < vf[base + k + 1])) ? vf[base + k + 1]
                                                                                      : vf[base + k - 1] + 1;
        std::int64_t y = x - k;
        while (x < n && y < m && A(x) == B(y)) ++x, ++y;
        vf[base + k] = x;
        const std::int64_t kr = delta - k;
        if (impar && kr >= -(d - 1) && kr <= d - 1 && x + vb[base + kr] >= n) {
          sx = a0 + static_cast<std::size_t>(x);
          sy = b0 + static_cast<std::size_t>(y);
          return true;
        }
      }
      for (std::int64_t k = -d; k <= d; k += 2) {
        std::int64_t x = (k == -d || (k != d && vb[base + k - 1] < vb[base + k + 1])) ? vb[base + k + 1]
                                                                                      : vb[base + k - 1] + 1;
        std::int64_t y = x - k;
        while (x < n && y < m && A(n - x - 1) == B(m - y - 1)) ++x, ++y;
        vb[base + k] = x;
        const std::int64_t kf = delta - k;
        if (!impar && kf >= -d && kf <= d && vf[base + kf] + x >= n) {
          sx = a0 + static_cast<std::size_t>(n - x);
          sy = b0 + static_cast<std::size_t>(m - y);
          return true;
        }
      }
    }
    return false;
  }

  const Relogio& relogio_;
  std::chrono::steady_clock::time_point fim_;
  bool passou_ = false;
};

enum class Op : char { igual = ' ', removida = '-', inserida = '+' };

struct Passo {
  Op op;
  std::size_t i, j;  // line of the disk and of the editor where it stands
};

std::string intervalo(std::size_t primeira, std::size_t quantas) {
  if (quantas == 1) return std::to_string(primeira + 1);
  // An empty range names the line before it.
  return std::to_string(quantas == 0 ? primeira : primeira + 1) + "," + std::to_string(quantas);
}

void escrever_linha(std::string& r, char marca, std::string_view linha) {
  r += marca;
  r += linha;
  if (linha.empty() || linha.back() != '\n') r += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string diff_unificado(std::string_view disco, std::string_view editor, const Relogio& relogio,
                           std::chrono::steady_clock::duration limite) {
  const auto fim = relogio() + limite;
  const std::vector<std::string_view> la = linhas(disco), lb = linhas(editor);
  std::unordered_map<std::string_view, int> ids;
  auto numerar = [&](const std::vector<std::string_view>& ls) {
    std::vector<int> r;
    r.reserve(ls.size());
    for (auto l : ls) r.push_back(ids.try_emplace(l, static_cast<int>(ids.size())).first->second);
    return r;
  };
  Comparacao c(numerar(la), numerar(lb), relogio, fim);
  c.comparar(0, la.size(), 0, lb.size());

  // Within a changed region every removed line comes before every inserted one.
  std::vector<Passo> passos;
  for (std::size_t i = 0, j = 0; i < la.size() || j < lb.size();) {
    if (i < la.size() && c.removida[i]) passos.push_back({Op::removida, i++, j});
    else if (j < lb.size() && c.inserida[j]) passos.push_back({Op::inserida, i, j++});
    else passos.push_back({Op::igual, i++, j++});
  }

  std::string r;
  std::size_t p = 0;
  while (p < passos.size()) {
    while (p < passos.size() && passos[p].op == Op::igual) ++p;
    if (p == passos.size()) break;
    const std::size_t inicio = p >= LINHAS_DE_CONTEXTO ? p - LINHAS_DE_CONTEXTO : 0;
    // The hunk runs on while the next change is at most 6 unchanged lines away.
    std::size_t ultima = p;
    for (std::size_t q = p + 1; q < passos.size(); ++q) {
      if (passos[q].op == Op::igual) {
        if (q - ultima > 2 * LINHAS_DE_CONTEXTO) break;
        continue;
      }
      ultima = q;
    }
    const std::size_t fim_do_trecho = std::min(passos.size(), ultima + 1 + LINHAS_DE_CONTEXTO);
    std::size_t velhas = 0, novas = 0;
    for (std::size_t q = inicio; q < fim_do_trecho; ++q) {
      if (passos[q].op != Op::inserida) ++velhas;
      if (passos[q].op != Op::removida) ++novas;
    }
    if (r.empty()) r = CABECALHO_DO_DIFF;
    r += "@@ -" + intervalo(passos[inicio].i, velhas) + " +" + intervalo(passos[inicio].j, novas) + " @@\n";
    for (std::size_t q = inicio; q < fim_do_trecho; ++q) {
      const Passo& s = passos[q];
      escrever_linha(r, static_cast<char>(s.op), s.op == Op::inserida ? lb[s.j] : la[s.i]);
    }
    p = fim_do_trecho;
  }
  return r;
}

}  // namespace escrita
