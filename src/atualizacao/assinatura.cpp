/*
 * Checks a package's bytes against a signature and a public key, both of which arrive under two
 * layers of base64: one around the whole file, one around the key or signature lines inside it.
 * verificar_pacote goes from shape to algorithm, key id, file signature, comment signature and
 * version, and stops at the first step that fails. The line views point into the decoded buffers,
 * so those buffers must stay alive while the lines are in use.
 */
#include "atualizacao/assinatura.hpp"

#include <sodium.h>

#include <mutex>
#include <vector>

#include "atualizacao/textos.hpp"

namespace atualizacao {
namespace {

bool iniciar_sodium() {
  // sodium_init returns 1 when the library was already initialised, so only a negative value is a
  // failure. The static runs it once, even with several threads calling.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::optional<std::vector<std::uint8_t>> de_base64(std::string_view t) {
  // Four characters give three bytes, and the extra 3 cover an incomplete last group. A key line
  // of 56 characters gets 45 bytes of room and fills 42.
  std::vector<std::uint8_t> saida(t.size() / 4 * 3 + 3);
  std::size_t tamanho = 0;
  const char* fim = nullptr;
  if (sodium_base642bin(saida.data(), saida.size(), t.data(), t.size(), nullptr, &tamanho, &fim,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // Given an end pointer, sodium_base642bin can succeed and stop at the first character that is
  // not base64. This test refuses such trailing text, a final newline included.
  if (fim != t.data() + t.size()) return std::nullopt;
  saida.resize(tamanho);
  return saida;
}

// The text's lines, each without its "\n" (and a "\r" before it).
std::vector<std::string_view> linhas(std::string_view t) {
  // A final "\n" adds no empty line: "a\n" gives one line, "a\n\n" gives two. The callers' line
  // counts rely on this.
  std::vector<std::string_view> r;
  while (!t.empty()) {
    auto p = t.find('\n');
    std::string_view l = t.substr(0, p);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    r.push_back(l);
    if (p == std::string_view::npos) break;
    t.remove_prefix(p + 1);
  }
  return r;
}

constexpr std::string_view COMENTARIO = "untrusted comment: ";
constexpr std::string_view CONFIAVEL = "trusted comment: ";

bool tem_palavra(std::string_view texto, std::string_view palavra) {
  std::size_t i = 0;
  while (i < texto.size()) {
    while (i < texto.size() && (texto[i] == ' ' || texto[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < texto.size() && texto[j] != ' ' && texto[j] != '\t') ++j;
    // Whole words are compared, so "version:1.2" is not found in "version:1.2.3".
    if (j > i && texto.substr(i, j - i) == palavra) return true;
    i = j;
  }
  return false;
}

}  // namespace

std::optional<ChavePublica> ler_chave_publica(std::string_view base64) {
  const auto arquivo = de_base64(base64);
  if (!arquivo) return std::nullopt;
  const std::string_view texto(reinterpret_cast<const char*>(arquivo->data()), arquivo->size());
  const auto l = linhas(texto);
  if (l.size() != 2 || !l[0].starts_with(COMENTARIO)) return std::nullopt;
  const auto chave = de_base64(l[1]);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which is where the
  // copies below get their offsets.
  if (!chave || chave->size() != 42 || (*chave)[0] != 'E' || (*chave)[1] != 'd') return std::nullopt;
  ChavePublica c;
  std::copy(chave->begin() + 2, chave->begin() + 10, c.id.begin());
  std::copy(chave->begin() + 10, chave->end(), c.chave.begin());
  return c;
}

platform::Feito verificar_pacote(std::string_view chave_base64, std::string_view assinatura_base64,
                                 std::string_view bytes, std::string_view versao) {
  if (!iniciar_sodium()) return platform::falha(std::string(SEM_CRIPTOGRAFIA));
  const auto chave = ler_chave_publica(chave_base64);
  if (!chave) return platform::falha(std::string(CHAVE_MALFORMADA));

  const auto arquivo = de_base64(assinatura_base64);
  if (!arquivo) return platform::falha(std::string(ASSINATURA_MALFORMADA));
  const auto l = linhas(std::string_view(reinterpret_cast<const char*>(arquivo->data()), arquivo->size()));
  if (l.size() < 4 || !l[0].starts_with(COMENTARIO) || !l[2].starts_with(CONFIAVEL))
    return platform::falha(std::string(ASSINATURA_MALFORMADA));
  // Lines past the fourth are tolerated only when empty.
  for (std::size_t i = 4; i < l.size(); ++i)
    if (!l[i].empty()) return platform::falha(std::string(ASSINATURA_MALFORMADA));
  const auto assinatura = de_base64(l[1]);
  const auto global = de_base64(l[3]);
  // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature. The indexing
  // and the pointer at offset 10 below depend on this check.
  if (!assinatura || assinatura->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return platform::falha(std::string(ASSINATURA_MALFORMADA));

  const std::uint8_t a0 = (*assinatura)[0], a1 = (*assinatura)[1];
  const bool pre_hash = a0 == 'E' && a1 == 'D';
  if (!pre_hash && !(a0 == 'E' && a1 == 'd')) return platform::falha(std::string(ALGORITMO_DESCONHECIDO));
  // The id only tells which key was meant, so that a different key gets its own message. Proof
  // comes from the signature checks below.
  if (!std::equal(chave->id.begin(), chave->id.end(), assinatura->begin() + 2))
    return platform::falha(std::string(OUTRA_CHAVE));
  const std::uint8_t* sig = assinatura->data() + 10;

  bool valida;
  if (pre_hash) {
    // The signature covers the full 64-byte hash, so a shorter digest would make every pre-hashed
    // package fail.
    std::uint8_t resumo[crypto_generichash_BYTES_MAX];
    crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       nullptr, 0);
    valida = crypto_sign_verify_detached(sig, resumo, sizeof resumo, chave->chave.data()) == 0;
  } else {
    valida = crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                         chave->chave.data()) == 0;
  }
  if (!valida) return platform::falha(std::string(ASSINATURA_NAO_CONFERE));

  // The trusted comment counts only because the global signature covers it
  // together with the file's signature.
  const std::string_view comentario = l[2].substr(CONFIAVEL.size());
  // The order matters: the 64 signature bytes first, then the comment without its prefix or line
  // ending, as they were signed.
  std::vector<std::uint8_t> coberto(sig, sig + crypto_sign_BYTES);
  coberto.insert(coberto.end(), comentario.begin(), comentario.end());
  if (crypto_sign_verify_detached(global->data(), coberto.data(), coberto.size(), chave->chave.data()) != 0)
    return platform::falha(std::string(COMENTARIO_NAO_CONFERE));

  // The version is read only now, once the comment is known to be signed.
  if (!tem_palavra(comentario, "version:" + std::string(versao))) return platform::falha(OUTRA_VERSAO.com({versao}));
  return {};
}

}  // namespace atualizacao
