#include "framework/acl.hpp"

#include <algorithm>
#include <array>

#include "platform/utf8.hpp"

namespace framework::acl {

namespace {

constexpr std::string_view PREFIXO_DE_PLUGIN = "plugin:";

// All four keys carry the same grant: local pages, the program's window
// patterns. Kept sorted: looked up by binary search.
constexpr std::array<std::string_view, 4> CHAVES_CONCEDIDAS = {
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
};
static_assert(std::is_sorted(CHAVES_CONCEDIDAS.begin(), CHAVES_CONCEDIDAS.end()));

bool chave_concedida(std::string_view nome) {
  return std::binary_search(CHAVES_CONCEDIDAS.begin(), CHAVES_CONCEDIDAS.end(), nome);
}

Decisao recusar(std::string_view nome) {
  std::string erro = "Command ";
  erro += platform::prefixo_limitado(nome);
  erro += " not allowed by ACL";
  return {false, std::move(erro)};
}

}  // namespace

bool padrao_casa(std::string_view padrao, std::string_view rotulo) {
  // Iterative glob with one backtrack point: the last '*' seen absorbs one
  // more character whenever the literal part after it fails to match.
  std::size_t p = 0, r = 0;
  std::size_t estrela = std::string_view::npos, retorno = 0;
  while (r < rotulo.size()) {
    if (p < padrao.size() && padrao[p] == '*') {
      estrela = p++;
      retorno = r;
    } else if (p < padrao.size() && padrao[p] == rotulo[r]) {
      ++p;
      ++r;
    } else if (estrela != std::string_view::npos) {
      p = estrela + 1;
      r = ++retorno;
    } else {
      return false;
    }
  }
  while (p < padrao.size() && padrao[p] == '*') ++p;
  return p == padrao.size();
}

Decisao decidir(std::string_view nome, std::string_view rotulo, bool pagina_local,
                std::span<const std::string> janelas_com_eventos) {
  // Nothing is granted to a page we did not serve, not even our own commands.
  if (!pagina_local) return recusar(nome);
  if (!nome.starts_with(PREFIXO_DE_PLUGIN)) return {true, {}};
  if (!chave_concedida(nome)) return recusar(nome);
  for (std::string_view padrao : janelas_com_eventos) {
    if (padrao_casa(padrao, rotulo)) return {true, {}};
  }
  return recusar(nome);
}

}  // namespace framework::acl
