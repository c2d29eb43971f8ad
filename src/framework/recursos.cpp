/*
 * Turns a request address into a page file held compressed in memory. The address is reduced to a
 * decoded path, the path is normalised into a table key, and a few candidate keys are tried in
 * order until one decompresses. The content type is then chosen from the decompressed bytes and
 * the requested path. The table and its blob are only read, so lookups share no changing state.
 */
#include "framework/recursos.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace framework {

const EntradaDeRecurso* TabelaDeRecursos::achar(std::string_view chave) const {
  const EntradaDeRecurso* fim = entradas + n;
  // Binary search: the entries must be sorted by the same byte order that string_view's `<` uses,
  // or existing keys would be missed.
  const EntradaDeRecurso* it = std::lower_bound(
      entradas, fim, chave, [](const EntradaDeRecurso& e, std::string_view k) { return std::string_view(e.chave) < k; });
  if (it == fim || std::string_view(it->chave) != chave) return nullptr;
  return it;
}

std::optional<std::string> TabelaDeRecursos::ler(std::string_view chave) const {
  const EntradaDeRecurso* e = achar(chave);
  if (!e) return std::nullopt;
  std::string saida;
  saida.reserve(e->tamanho);
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  size_t disp_in = e->tamanho_comprimido;
  const uint8_t* in = blob + e->deslocamento;
  BrotliDecoderResult r;
  // The whole compressed stream is offered at once, so the loop continues only for output beyond
  // the 4096-byte buffer. A request for more input means a truncated stream, which ends the loop
  // and counts as failure below.
  do {
    uint8_t buf[4096];
    size_t disp_out = sizeof buf;
    uint8_t* out = buf;
    r = BrotliDecoderDecompressStream(st, &disp_in, &in, &disp_out, &out, nullptr);
    saida.append(reinterpret_cast<char*>(buf), sizeof buf - disp_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return saida;
}

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodificar_percentual(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text. "%2F" gives 2 * 16 + 15 = 47, which is "/"; an
    // incomplete or non-hex escape is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      int a = hex(s[i + 1]), b = hex(s[i + 2]);
      if (a >= 0 && b >= 0) {
        r += static_cast<char>(a * 16 + b);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

bool termina_com(std::string_view s, std::string_view fim) {
  return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

}  // namespace

std::string caminho_do_pedido(std::string_view endereco, std::string_view origem) {
  std::string_view s = endereco;
  // Cut before decoding, so an encoded "%3F" or "%23" stays part of the path instead of starting a
  // query or fragment.
  if (auto p = s.find_first_of("?#"); p != std::string_view::npos) s = s.substr(0, p);
  if (s.substr(0, origem.size()) == origem) s.remove_prefix(origem.size());
  if (!s.empty() && s.back() == '/') s.remove_suffix(1);
  std::string r = decodificar_percentual(s);
  if (!r.empty() && r.front() == '/') r.erase(0, 1);
  return r;
}

// Builds a key with one "/" before each non-empty part: "a//b\c" becomes "/a/b/c", and a path with
// no parts becomes "/".
static std::string chave_de(std::string_view caminho) {
  // "\" separates too, and repeated separators collapse.
  std::string chave;
  std::string parte;
  auto fechar = [&] {
    if (!parte.empty()) {
      chave += '/';
      chave += parte;
      parte.clear();
    }
  };
  for (char c : caminho) {
    if (c == '/' || c == '\\') fechar();
    else parte += c;
  }
  fechar();
  return chave.empty() ? "/" : chave;
}

std::optional<Servido> servir(const TabelaDeRecursos& tabela, std::string_view caminho) {
  const std::string pedido = caminho.empty() ? std::string("index.html") : std::string(caminho);
  const std::string chave = chave_de(pedido);
  const std::string tentativas[] = {chave, chave + ".html", chave + "/index.html", "/index.html"};
  for (const auto& k : tentativas) {
    if (auto corpo = tabela.ler(k)) {
      Servido s;
      // Typed by the path as requested, not by the key that matched, and before the body is moved
      // out on the next line.
      s.tipo = tipo_de_conteudo(*corpo, pedido);
      s.corpo = std::move(*corpo);
      s.chave = k;
      return s;
    }
  }
  return std::nullopt;
}

std::string tipo_de_conteudo(std::string_view corpo, std::string_view caminho) {
  const bool svg = termina_com(caminho, ".svg");
  if (!svg) {
    auto comeca = [&](std::string_view sig) { return corpo.substr(0, sig.size()) == sig; };
    if (comeca("\x89PNG\r\n\x1a\n")) return "image/png";
    // The length is explicit because the signature starts with a zero byte: read as a C string it
    // would be empty and match every body.
    if (comeca(std::string_view("\0\0\1\0", 4))) return "image/vnd.microsoft.icon";
    if (comeca("wOF2")) return "font/woff2";
    if (comeca("wOFF")) return "font/woff";
    if (comeca("GIF87a") || comeca("GIF89a")) return "image/gif";
    if (comeca("\xff\xd8\xff")) return "image/jpeg";
    if (corpo.size() >= 12 && comeca("RIFF") && corpo.substr(8, 4) == "WEBP") return "image/webp";
    if (comeca("%PDF-")) return "application/pdf";
  }
  auto barra = caminho.find_last_of('/');
  // Only the last component counts, so the dot in "v1.2/readme" is not taken for an extension.
  std::string_view nome = barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
  auto ponto = nome.rfind('.');
  if (ponto == std::string_view::npos) return "application/octet-stream";
  std::string ext(nome.substr(ponto + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Par { const char* ext; const char* tipo; };
  static constexpr Par tabela[] = {
      {"html", "text/html"}, {"js", "text/javascript"}, {"mjs", "text/javascript"},
      {"css", "text/css"}, {"less", "text/css"}, {"sass", "text/css"}, {"styl", "text/css"},
      {"json", "application/json"}, {"jsonld", "application/ld+json"}, {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"}, {"txt", "text/plain"}, {"csv", "text/csv"},
      {"rtf", "application/rtf"}, {"mp4", "video/mp4"}, {"bin", "application/octet-stream"},
  };
  for (const auto& p : tabela)
    if (ext == p.ext) return p.tipo;
  // An extension outside the table is served as HTML, while a name with no dot has already
  // returned as a byte stream.
  return "text/html";
}

}  // namespace framework
