#include "alcance/ilegivel.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "alcance/listagem.hpp"
#include "platform/caminhos.hpp"
#include "platform/idioma.hpp"
#include "platform/texto_do_caminho.hpp"
#include "platform/utf8.hpp"

namespace alcance {

namespace {

constexpr char HEX[] = "0123456789abcdef";

// `resto` is nothing but U+FFFD: what the listing adds to an entry form
// another entry of the same folder already had.
bool so_substituicoes(std::string_view resto) {
  while (resto.starts_with(platform::SUBSTITUICAO)) resto.remove_prefix(platform::SUBSTITUICAO.size());
  return resto.empty();
}

// The text of the name in `pasta` that `nome` stands for, when it stands for
// one that is not UTF-8.
std::optional<std::string> nome_substituido_em(const std::string& pasta, std::string_view nome) {
  platform::Descritor d(::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d) return std::nullopt;
  std::optional<std::string> achado;
  enumerar(std::move(d), [&](std::string_view real, bool) {
    if (!nome_ilegivel(real)) return true;
    const std::string forma = nome_da_entrada_ilegivel(real);
    std::string texto = platform::texto_do_caminho(real);
    if (nome == texto || (nome.starts_with(forma) && so_substituicoes(nome.substr(forma.size())))) {
      achado = std::move(texto);
      return false;
    }
    return true;
  });
  return achado;
}

}  // namespace

bool nome_ilegivel(std::string_view nome) { return platform::texto_do_caminho(nome) != nome; }

std::string nome_da_entrada_ilegivel(std::string_view nome) {
  const auto* p = reinterpret_cast<const unsigned char*>(nome.data());
  std::string s;
  for (std::size_t i = 0; i < nome.size();) {
    const platform::SequenciaUtf8 seq = platform::examinar_utf8(p + i, nome.size() - i);
    if (seq.valida) {
      s.append(nome, i, seq.comprimento);
    } else {
      s += platform::SUBSTITUICAO;
      for (unsigned k = 0; k < seq.comprimento; ++k) {
        s += "\\x";
        s += HEX[p[i + k] >> 4];
        s += HEX[p[i + k] & 0xF];
      }
    }
    i += seq.comprimento;
  }
  return s;
}

std::string texto_de_nome_ilegivel(std::string_view nome, bool pt) {
  const std::string n(nome);
  if (pt) return "O nome “" + n + "” não é UTF-8 válido: o Kelvaro não consegue abri-lo.";
  return "The name “" + n + "” is not valid UTF-8: Kelvaro cannot open it.";
}

std::optional<std::string> recusa_de_nome_ilegivel(std::string_view caminho) {
  if (caminho.find(platform::SUBSTITUICAO) == std::string_view::npos) return std::nullopt;
  // The system would read such a text only up to its NUL.
  if (caminho.find('\0') != std::string_view::npos) return std::nullopt;
  // Down the path one name at a time to the first that is not there: only
  // that one can be the replaced name, the ones before it named something.
  std::string pasta = caminho.starts_with('/') ? "/" : "";
  std::size_t i = 0;
  while (i < caminho.size()) {
    std::size_t fim = caminho.find('/', i);
    if (fim == std::string_view::npos) fim = caminho.size();
    const std::string_view nome = caminho.substr(i, fim - i);
    i = fim + 1;
    if (nome.empty()) continue;
    std::string proximo = platform::juntar_caminho(pasta, nome);
    struct stat st {};
    if (::lstat(proximo.c_str(), &st) == 0) {
      pasta = std::move(proximo);
      continue;
    }
    if (errno != ENOENT || nome.find(platform::SUBSTITUICAO) == std::string_view::npos) return std::nullopt;
    auto real = nome_substituido_em(pasta, nome);
    if (!real) return std::nullopt;
    return texto_de_nome_ilegivel(*real, platform::idioma_eh_portugues());
  }
  return std::nullopt;
}

std::optional<std::string> recusa_de_nome_ilegivel(std::string_view caminho, int erro) {
  if (erro != ENOENT && erro != ENOTDIR) return std::nullopt;
  return recusa_de_nome_ilegivel(caminho);
}

}  // namespace alcance
