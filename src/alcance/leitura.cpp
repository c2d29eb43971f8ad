/*
 * Turns one file into the payload for the page: the bytes are read from an open descriptor, hashed
 * raw, decoded to text, then described by line endings, repository root and flags. The overload
 * taking only a path has the fence open it and passes the result to the overload that reads.
 * Failures come back in the variant as an ErroLeitura. The hash covers the raw bytes, so it must
 * finish before their buffer is moved away.
 */
#include "alcance/leitura.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

#include "platform/caminho.hpp"
#include "alcance/cerca.hpp"
#include "alcance/escrita_negada.hpp"
#include "alcance/ilegivel.hpp"
#include "alcance/repositorio.hpp"
#include "alcance/sensivel.hpp"
#include "platform/texto_do_caminho.hpp"
#include "codificacao/decodificar.hpp"
#include "codificacao/utf8_do_padrao.hpp"
#include "platform/arquivo_regular.hpp"

namespace alcance {

namespace {

// From this size on the hash runs beside the decoding instead of before it.
constexpr std::size_t HASH_EM_PARALELO_A_PARTIR_DE = 1u << 20;

// Errors a file on a network mount can give. `texto_do_erro` asks only after its own cases, so
// ESTALE, which it treats as a vanished file, is not listed here.
bool erro_de_conexao(int e) {
  switch (e) {
    case ETIMEDOUT:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ENOLINK:
    case ECOMM:
    case EREMOTEIO:
      return true;
    default:
      return false;
  }
}

// No byte-order mark of the three the decoder looks for.
bool sem_marca(std::string_view b) {
  // The UTF-8 mark is itself valid UTF-8, so `utf8_valido` alone would let it through and leave it
  // at the start of the text.
  return !b.starts_with("\xEF\xBB\xBF") && !b.starts_with("\xFF\xFE") && !b.starts_with("\xFE\xFF");
}

}  // namespace

ErroLeitura erro_de_cerca(std::string mensagem) { return {"cerca", std::move(mensagem)}; }
ErroLeitura erro_de_io(std::string mensagem) { return {"io", std::move(mensagem)}; }

ContagemDeFins contar_fins_de_linha(std::string_view t) {
  // Counts the LF of each CR LF too; the pairs are taken off at the end, which cannot go below
  // zero. "a\r\nb\nc\r" has two LF here, one pair and one lone CR, giving lf 1, crlf 1, cr 1.
  const auto todos_lf = static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
  std::size_t crlf = 0, cr = 0;
  const char* p = t.data();
  const char* const fim = p + t.size();
  while (p < fim) {
    p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(fim - p)));
    if (!p) break;
    // The bound comes first because a CR may be the last byte, with nothing after it to look at.
    if (p + 1 < fim && p[1] == '\n') {
      ++crlf;
    } else {
      ++cr;
    }
    ++p;
  }
  return {static_cast<std::uint32_t>(todos_lf - crlf), static_cast<std::uint32_t>(crlf),
          static_cast<std::uint32_t>(cr)};
}

std::string_view fim_de_linha(const ContagemDeFins& c) {
  // Counts the kinds present, not the lines: one stray CR LF among a thousand LF already makes 2,
  // hence "misto".
  const int tipos = (c.lf > 0) + (c.crlf > 0) + (c.cr > 0);
  if (tipos > 1) return "misto";
  if (c.crlf > 0) return "crlf";
  if (c.cr > 0) return "cr";
  return "lf";
}

framework::Json json(FilePayload&& p) {
  framework::Json j = framework::Json::object();
  j["name"] = std::move(p.name);
  j["path"] = std::move(p.path);
  j["text"] = std::move(p.text);
  j["size"] = p.size;
  j["modified"] = p.modified;
  j["encoding"] = std::move(p.encoding);
  j["hash"] = std::move(p.hash);
  j["repo_root"] = p.repo_root ? framework::Json(std::move(*p.repo_root)) : framework::Json(nullptr);
  j["bom"] = p.bom;
  j["eol"] = std::move(p.eol);
  framework::Json contagem = framework::Json::object();
  contagem["lf"] = p.eol_contagem.lf;
  contagem["crlf"] = p.eol_contagem.crlf;
  contagem["cr"] = p.eol_contagem.cr;
  j["eol_contagem"] = std::move(contagem);
  j["decode_perda"] = p.decode_perda;
  j["escrita_negada"] = p.escrita_negada;
  j["sensivel"] = p.sensivel;
  if (p.desde) j["desde"] = *p.desde;
  return j;
}

std::string nome_do_caminho(std::string_view caminho) {
  const platform::Componentes c = platform::componentes(caminho);
  if (c.nomes.empty() || c.nomes.back() == "..") return platform::texto_do_caminho(caminho);
  return platform::texto_do_caminho(c.nomes.back());
}

namespace {

// The text for the errno alone.
std::string texto_do_erro(int erro, std::string_view caminho) {
  const std::string nome = nome_do_caminho(caminho);
  switch (erro) {
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
      return SUMIU.com({nome});
    case EACCES:
    case EPERM:
      return SEM_PERMISSAO.com({nome});
    case EISDIR:
      return VIROU_PASTA.com({nome});
    default:
      if (erro_de_conexao(erro)) return CONEXAO_PERDIDA.com({nome});
      return NAO_DEU_PARA_LER.com({nome});
  }
}

}  // namespace

ErroLeitura erro_de_leitura(int erro, std::string_view caminho) {
  // Asked before the errno is put into words, since ENOENT would otherwise be reported as a file
  // that is gone.
  if (auto recusa = recusa_de_nome_ilegivel(caminho, erro)) return {std::string(NOME_ILEGIVEL), std::move(*recusa)};
  return erro_de_io(texto_do_erro(erro, caminho));
}

std::string mensagem_de_erro_de_leitura(int erro, std::string_view caminho) {
  return erro_de_leitura(erro, caminho).mensagem;
}

std::string megabytes(std::uint64_t bytes) {
  char buf[64];
  // The largest 64-bit size gives 17592186044416.0, 16 characters, so the buffer always suffices.
  // Rounding hides small excesses: 26214401 bytes, one over the ceiling, still reads "25.0".
  const auto r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(bytes) / 1048576.0, std::chars_format::fixed, 1);
  return std::string(buf, r.ptr);
}

std::variant<FilePayload, ErroLeitura> ler_arquivo_de_texto(const std::string& caminho, RaizesPermitidas& r,
                                                           const std::optional<JaLido>& ja_lido) {
  NaCerca aberto = abrir_na_cerca(caminho, r);
  if (auto* recusa = std::get_if<Recusado>(&aberto)) return erro_de_cerca(std::move(recusa->texto));
  if (const auto* falta = std::get_if<Inalcancavel>(&aberto)) {
    // ELOOP has no case in `texto_do_erro` and would get its general text there.
    if (falta->erro == ELOOP) return erro_de_io(std::string(NAO_APONTA_PARA_ARQUIVO));
    return erro_de_leitura(falta->erro, caminho);
  }
  return ler_arquivo_de_texto(caminho, std::get<Aberto>(aberto), r, ja_lido);
}

std::variant<FilePayload, ErroLeitura> ler_arquivo_de_texto(const std::string& caminho, const Aberto& aberto,
                                                           RaizesPermitidas& r, const std::optional<JaLido>& ja_lido) {
  const platform::ArquivoAberto& arquivo = aberto.arquivo;
  const struct stat& st = arquivo.metadados();
  if (arquivo.pasta())
    return erro_de_io(VIROU_PASTA.com({nome_do_caminho(caminho)}));
  if (!arquivo.legivel()) return erro_de_io(std::string(NAO_APONTA_PARA_ARQUIVO));
  // `st_size` is signed; a negative value cast directly would become an enormous size.
  const auto tamanho = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (tamanho > TETO_DE_TEXTO)
    return erro_de_io(GRANDE_DEMAIS.com({megabytes(tamanho)}));

  auto lido = arquivo.ler(TETO_DE_TEXTO);
  if (!lido.ok()) return erro_de_io(mensagem_de_erro_de_leitura(lido.erro(), caminho));
  auto& bytes = lido.valor();
  // Catches a file that yields more than its metadata announced, for example one that grew after
  // it was opened.
  if (bytes.passou_do_teto)
    return erro_de_io(GRANDE_DEMAIS.com({megabytes(bytes.bytes.size())}));

  FilePayload p;
  std::string hash;
  codificacao::TextoDecodificado d;
  // Bytes the caller holds, still at the start of a file that is UTF-8 as
  // a whole: the decoder's rule for such a file is that its bytes are its
  // text, so the text after them is the bytes after them.
  const std::string_view todos = bytes.bytes;
  // The size tests come before the hash, and a held length of 0 is excluded because an empty
  // prefix would match every file. With 100 bytes held of a file now 150 long, `desde` is 100 and
  // the text is the last 50; hash and line endings still cover all 150.
  if (ja_lido && ja_lido->tamanho > 0 && ja_lido->tamanho <= todos.size() && sem_marca(todos) &&
      sha256_hex(todos.substr(0, ja_lido->tamanho)) == ja_lido->hash && codificacao::utf8_valido(todos)) {
    hash = sha256_hex(todos);
    p.eol_contagem = contar_fins_de_linha(todos);
    p.desde = ja_lido->tamanho;
    d = {std::string(todos.substr(ja_lido->tamanho)), "UTF-8", false, false};
  } else if (bytes.bytes.size() < HASH_EM_PARALELO_A_PARTIR_DE) {
    hash = sha256_hex(bytes.bytes);
    d = codificacao::decodificar_bytes(std::move(bytes.bytes));
    // Counted on the decoded text because bytes mislead in UTF-16: there CR LF is 0D 00 0A 00,
    // which would count as one CR and one LF.
    p.eol_contagem = contar_fins_de_linha(d.texto);
  } else {
    // The hash runs beside the rest, on the read bytes, which must stay
    // whole until it is done.
    std::jthread t([&] { hash = sha256_hex(bytes.bytes); });
    if (sem_marca(bytes.bytes) && codificacao::utf8_valido(bytes.bytes)) {
      // The decoder's own rule for this case: the bytes are the text, as
      // they are. Counting now overlaps the hash; the buffer changes hands
      // only once the hash is done.
      p.eol_contagem = contar_fins_de_linha(bytes.bytes);
      // The thread reads `bytes.bytes` by reference, so moving the buffer before this join would
      // be a data race.
      t.join();
      d = {std::move(bytes.bytes), "UTF-8", false, false};
    } else {
      // Decodes a copy because the decoder takes over its argument while the hash is still reading
      // the original.
      d = codificacao::decodificar_bytes(std::string(bytes.bytes));
      p.eol_contagem = contar_fins_de_linha(d.texto);
      t.join();
    }
  }

  p.name = nome_do_caminho(caminho);
  p.path = platform::texto_do_caminho(caminho);
  p.text = std::move(d.texto);
  p.size = tamanho;
  p.modified = platform::milissegundos_desde_1970(st.st_mtim);
  p.encoding = std::move(d.codificacao);
  p.hash = std::move(hash);
  p.bom = d.bom;
  p.eol = std::string(fim_de_linha(p.eol_contagem));
  p.decode_perda = d.perda;
  // The canonical path the fence judged is the normal form of this file.
  if (auto raiz = raiz_do_repositorio(aberto.canonico, r)) p.repo_root = platform::texto_do_caminho(*raiz);
  p.escrita_negada = alcance::escrita_negada(caminho, r);
  // Either name is enough: a harmless-looking link to a sensitive file is caught by the canonical
  // path, a sensitive name linking elsewhere by the path asked for.
  p.sensivel = arquivo_sensivel(caminho) || arquivo_sensivel(aberto.canonico);
  return p;
}

}  // namespace alcance
