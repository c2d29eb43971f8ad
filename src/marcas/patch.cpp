/*
 * Builds a unified diff that applies suggestions to one file. The file is opened through the
 * fence, refused if sensitive or too large, and split into lines that keep their raw bytes;
 * decoding serves to find the encoding, to compare the quoted lines and to show the result.
 * Matching suggestions are applied to a copy of the lines, and the diff of old bytes against new
 * ones gets a header that names the file relative to its repository or its folder.
 */
#include "marcas/patch.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "marcas/textos.hpp"
#include "alcance/cerca.hpp"
#include "alcance/leitura.hpp"
#include "alcance/repositorio.hpp"
#include "alcance/sensivel.hpp"
#include "codificacao/codificar.hpp"
#include "codificacao/decodificar.hpp"
#include "codificacao/rotulos.hpp"
#include "marcas/diferenca.hpp"
#include "platform/caminho.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace marcas {
namespace {

constexpr std::string_view BOM_UTF8 = "\xEF\xBB\xBF";

// Both views point into the file's bytes, which must stay alive and unchanged for as long as the
// lines are used.
struct Linha {
  std::string_view corpo;
  std::string_view fim;  // "", "\n" or "\r\n"
};

struct Nome {
  std::string nome;
  std::optional<std::string> pasta;
  std::optional<std::string> repo;
};

// With the repository root /w/r, the path /w/r/src/a.md gives "src/a.md" and sets `repo`. A path
// that isn't below a root gives its last component and sets `pasta`: /notes/a.md becomes "a.md" in
// "/notes".
Nome nome_no_patch(const std::string& caminho, alcance::RaizesPermitidas& r) {
  if (auto raiz = alcance::raiz_do_repositorio(caminho, r)) {
    const auto dentro = platform::componentes(caminho).nomes;
    const auto da_raiz = platform::componentes(*raiz).nomes;
    if (platform::dentro_de(caminho, *raiz) && dentro.size() > da_raiz.size()) {
      Nome n{"", std::nullopt, *raiz};
      for (std::size_t i = da_raiz.size(); i < dentro.size(); ++i) {
        if (dentro[i] == "..") return {};
        if (!n.nome.empty()) n.nome += '/';
        n.nome += platform::texto_do_caminho(dentro[i]);
      }
      return n;
    }
  }
  Nome n;
  const std::size_t barra = caminho.rfind('/');
  n.nome = platform::texto_do_caminho(barra == std::string::npos ? caminho : caminho.substr(barra + 1));
  if (barra != std::string::npos) n.pasta = platform::texto_do_caminho(barra == 0 ? "/" : caminho.substr(0, barra));
  return n;
}

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The suggestion's lines, without its final break; none for an empty text,
// one empty line for a lone break.
std::vector<std::string> pedacos(std::string_view s) {
  std::vector<std::string> r;
  if (s.empty()) return r;
  if (s.ends_with("\r\n")) s.remove_suffix(2);
  else if (s.ends_with('\n') || s.ends_with('\r')) s.remove_suffix(1);
  std::string atual;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      r.push_back(std::move(atual));
      atual.clear();
    } else {
      atual += s[i];
    }
  }
  r.push_back(std::move(atual));
  return r;
}

}  // namespace

std::string citar_nome(std::string_view nome) {
  // C2 followed by 80 to 9F is the UTF-8 form of the control characters U+0080 to U+009F, hence
  // the look at the next byte; an accented letter such as é (C3 A9) needs no quotes.
  auto especial = [](unsigned char c, unsigned char seguinte) {
    return c < 0x20 || c == '"' || c == '\\' || c == 0x7f || (c == 0xc2 && seguinte >= 0x80 && seguinte <= 0x9f);
  };
  bool citar = nome.ends_with(' ');
  for (std::size_t i = 0; i < nome.size() && !citar; ++i)
    citar = especial(nome[i], i + 1 < nome.size() ? nome[i + 1] : 0);
  if (!citar) return std::string(nome);
  std::string r = "\"";
  for (std::size_t i = 0; i < nome.size(); ++i) {
    const unsigned char c = nome[i];
    switch (c) {
      case '\t': r += "\\t"; continue;
      case '\n': r += "\\n"; continue;
      case '\r': r += "\\r"; continue;
      case '"': r += "\\\""; continue;
      case '\\': r += "\\\\"; continue;
      default: break;
    }
    unsigned ponto = 0;
    if (c < 0x20 || c == 0x7f) ponto = c;
    else if (c == 0xc2 && i + 1 < nome.size() && static_cast<unsigned char>(nome[i + 1]) >= 0x80 &&
             static_cast<unsigned char>(nome[i + 1]) <= 0x9f)
      ponto = static_cast<unsigned char>(nome[++i]);
    if (ponto) {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", ponto);
      r += b;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

std::variant<PatchGerado, ErroMarcas> gerar_patch(std::string_view pedido, const std::vector<SugestaoPatch>& sugestoes,
                                                 bool sensivel, alcance::RaizesPermitidas& raizes) {
  alcance::NaCerca aberto = alcance::abrir_na_cerca(pedido, raizes);
  if (std::holds_alternative<alcance::Recusado>(aberto)) return ForaDaCerca{};
  if (auto* falta = std::get_if<alcance::Inalcancavel>(&aberto)) return erro_de_leitura(falta->erro);
  const alcance::Aberto& a = std::get<alcance::Aberto>(aberto);

  PatchGerado p;
  const Nome nome = nome_no_patch(a.canonico, raizes);
  p.relativo_ao_repo = nome.repo.has_value();
  p.raiz_do_repo = nome.repo;
  p.pasta = nome.pasta;
  p.volume = a.arquivo.metadados().st_dev;
  p.indice = a.arquivo.metadados().st_ino;
  const auto total = static_cast<std::uint32_t>(
      std::min<std::size_t>(sugestoes.size(), std::numeric_limits<std::uint32_t>::max()));
  // Refused before the content is read: the answer carries no text, and the whole list of
  // suggestions counts as excluded.
  if (sensivel || alcance::arquivo_sensivel(a.canonico)) {
    platform::log_linha("[marcas] .patch recusado: arquivo sensível");
    p.excluidas = total;
    return p;
  }

  if (a.arquivo.pasta() || !a.arquivo.legivel()) return erro_de_leitura(EINVAL);
  const auto tamanho = static_cast<std::uint64_t>(std::max<off_t>(a.arquivo.metadados().st_size, 0));
  if (tamanho > alcance::TETO_DE_TEXTO) return Teto{std::to_string(tamanho) + " bytes"};
  auto lido = a.arquivo.ler(alcance::TETO_DE_TEXTO);
  if (!lido.ok()) return erro_de_leitura(lido.erro());
  auto& l = lido.valor();
  if (l.passou_do_teto) return Teto{std::to_string(l.bytes.size()) + " bytes"};
  const std::string bytes = std::move(l.bytes);

  const std::string nome_da_codificacao = codificacao::decodificar_bytes(bytes).codificacao;
  const auto cod = codificacao::procurar_rotulo(nome_da_codificacao);
  if (!cod) return Codificacao{CODIFICACAO_DESCONHECIDA.com({nome_da_codificacao})};
  using codificacao::Codificacao;
  // Lines are split at the bytes 0D and 0A, which in UTF-16 are only halves of a unit; ISO-2022-JP
  // carries a shift state from earlier bytes, so a line can't be handled alone; and nothing can be
  // encoded back into the replacement encoding.
  if (*cod == Codificacao::utf_16le || *cod == Codificacao::utf_16be || *cod == Codificacao::replacement ||
      *cod == Codificacao::iso_2022_jp)
    return marcas::Codificacao{PATCH_SEM_CODIFICACAO.com({nome_da_codificacao})};

  std::string_view corpo = bytes;
  const bool bom = corpo.starts_with(BOM_UTF8);
  if (bom) corpo.remove_prefix(BOM_UTF8.size());
  std::vector<Linha> linhas;
  std::size_t crlf = 0, lf = 0;
  for (std::size_t i = 0; i < corpo.size();) {
    std::size_t j = corpo.find_first_of("\r\n", i);
    if (j == std::string_view::npos) {
      linhas.push_back({corpo.substr(i), ""});
      break;
    }
    if (corpo[j] == '\r') {
      if (j + 1 >= corpo.size() || corpo[j + 1] != '\n')
        return marcas::Codificacao{std::string(PATCH_SEM_CR)};
      linhas.push_back({corpo.substr(i, j - i), corpo.substr(j, 2)});
      ++crlf;
      i = j + 2;
    } else {
      linhas.push_back({corpo.substr(i, j - i), corpo.substr(j, 1)});
      ++lf;
      i = j + 1;
    }
  }
  // The commoner ending, used between new lines; a tie or a file without breaks gives "\n".
  const std::string_view novo_fim = crlf > lf ? "\r\n" : "\n";

  auto decodificada = [&](std::size_t i) { return codificacao::decodificar(linhas[i].corpo, *cod).texto; };
  auto confere = [&](const SugestaoPatch& s) {
    const std::size_t n = s.endLine - s.line + 1;
    const auto& e = s.exact;
    if (e.size() == 3 && n >= 9 && eh_miolo(e[1])) {
      if (e[0] != cortar(decodificada(s.line - 1)) || e[2] != cortar(decodificada(s.endLine - 1))) return false;
      std::vector<std::string> meio;
      for (std::size_t i = s.line; i + 1 < s.endLine; ++i) meio.push_back(decodificada(i));
      return e[1] == miolo_de(meio, 0, meio.size());
    }
    if (e.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (e[i] != cortar(decodificada(s.line - 1 + i))) return false;
    return true;
  };

  std::vector<const SugestaoPatch*> ordem;
  for (const SugestaoPatch& s : sugestoes) ordem.push_back(&s);
  // From the bottom up, so that an edit doesn't shift the line numbers of those still to come. On
  // the same first line the longer range goes first, and equal ranges keep their given order.
  std::stable_sort(ordem.begin(), ordem.end(), [](const SugestaoPatch* a, const SugestaoPatch* b) {
    return a->line != b->line ? a->line > b->line : a->endLine > b->endLine;
  });

  std::vector<std::string> trabalho;
  for (const Linha& l : linhas) trabalho.push_back(std::string(l.corpo) + std::string(l.fim));
  std::uint32_t limite = std::numeric_limits<std::uint32_t>::max();
  for (const SugestaoPatch* s : ordem) {
    // `limite` is the first line of the last edit applied, so overlaps are left out: after 5 to 7,
    // a range ending at 5 is excluded and one ending at 4 can pass. The range tests must precede
    // `confere`, which indexes with `line - 1`.
    if (s->line == 0 || s->endLine < s->line || s->endLine > linhas.size() || s->endLine >= limite || !confere(*s)) {
      ++p.excluidas;
      continue;
    }
    std::vector<std::string> novas = pedacos(s->suggestion);
    for (std::size_t i = 0; i < novas.size(); ++i) {
      // ASCII text has the same bytes in the encodings left here. A character that the file's
      // encoding can't hold fails the whole patch, not just its suggestion.
      if (*cod != Codificacao::utf_8 && !ascii(novas[i])) {
        auto c = codificacao::codificar(novas[i], *cod);
        if (!std::holds_alternative<std::string>(c))
          return marcas::Codificacao{SUGESTAO_SEM_MAPA.com({nome_da_codificacao})};
        novas[i] = std::get<std::string>(std::move(c));
      }
      // The last new line takes the ending of the last line replaced, so a file without a final
      // break stays without one.
      novas[i] += i + 1 == novas.size() ? linhas[s->endLine - 1].fim : novo_fim;
    }
    trabalho.erase(trabalho.begin() + (s->line - 1), trabalho.begin() + s->endLine);
    trabalho.insert(trabalho.begin() + (s->line - 1), novas.begin(), novas.end());
    limite = s->line;
  }

  std::string novo = bom ? std::string(BOM_UTF8) : std::string();
  for (const std::string& t : trabalho) novo += t;
  const std::string corpo_do_patch = hunks(linhas_com_fim(bytes), linhas_com_fim(novo));
  // No suggestion was applied, or none changed a byte: `bytes` stays empty, while `excluidas`
  // still tells how many were left out.
  if (corpo_do_patch.empty()) return p;
  p.bytes = "--- " + citar_nome("a/" + nome.nome) + "\n+++ " + citar_nome("b/" + nome.nome) + "\n" + corpo_do_patch;
  p.texto = codificacao::decodificar(p.bytes, *cod).texto;
  return p;
}

// The raw bytes, the repository root and the file's identity are not passed on; `pasta` is null in
// repository mode.
framework::Json json_do_patch(const PatchGerado& p) {
  framework::Json j = framework::Json::object();
  j["texto"] = p.texto;
  j["excluidas"] = p.excluidas;
  j["modo"] = p.relativo_ao_repo ? "relativo_ao_repo" : "relativo_a_pasta";
  j["pasta"] = p.pasta ? framework::Json(*p.pasta) : framework::Json(nullptr);
  return j;
}

}  // namespace marcas
