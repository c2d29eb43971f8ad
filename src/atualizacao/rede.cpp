/*
 * Makes one blocking HTTPS GET with libcurl and answers with the response or a failure's text.
 * obter sets up a new handle for each call from the request and its limits; during the transfer
 * curl calls receber to collect the body and conferir_prazo to watch the deadline. Either can stop
 * the transfer, leaving a flag in a struct on obter's stack. obter reads these flags before curl's
 * general error codes, because those do not tell which limit was hit.
 */
#include "atualizacao/rede.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "atualizacao/textos.hpp"
#include "configuracao/configuracao.hpp"
#include "platform/dados.hpp"

namespace atualizacao {
namespace {

constexpr const char* CERTIFICADOS_DO_SISTEMA = "/etc/ssl/certs/ca-certificates.crt";

struct Recebido {
  std::string corpo;
  std::uint64_t teto = 0;
  bool estourou = false;
};

// curl passes 1 as the second argument, so n alone is the byte count, and taking fewer than n
// bytes aborts the transfer. A body of exactly teto bytes is accepted; one byte more sets
// estourou.
std::size_t receber(char* dados, std::size_t, std::size_t n, void* p) {
  auto* r = static_cast<Recebido*>(p);
  // Checked on the stream too: a server may send more than it declared, or
  // declare nothing.
  if (r->corpo.size() + n > r->teto) {
    r->estourou = true;
    return 0;
  }
  r->corpo.append(dados, n);
  return n;
}

// The system's store is some hundreds of kilobytes.
constexpr std::uint64_t TETO_DOS_CERTIFICADOS = 16u << 20;

std::optional<std::string> ler_arquivo(const std::string& caminho) {
  return platform::ler_arquivo_de_dados(caminho, TETO_DOS_CERTIFICADOS);
}

// The deadline that grows with the announced size, checked on each of curl's
// progress reports (at least one a second, even while nothing arrives).
struct Relogio {
  const Limites* limites;
  std::chrono::steady_clock::time_point inicio;
  std::chrono::milliseconds prazo{0};
  bool esgotado = false;
};

// A non-zero answer makes curl abort. The deadline is worked out anew at each report because total
// is 0 until a length is known; once it is, the deadline usually shrinks from the one for teto. It
// is kept in prazo for the failure's text.
int conferir_prazo(void* p, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
  auto* r = static_cast<Relogio*>(p);
  // Before the answer's headers, or without a length, nothing is announced.
  std::optional<std::uint64_t> anunciado;
  if (total > 0) anunciado = static_cast<std::uint64_t>(total);
  const auto prazo = prazo_da_transferencia(*r->limites, anunciado);
  if (!prazo) return 0;
  r->prazo = *prazo;
  if (std::chrono::steady_clock::now() - r->inicio <= *prazo) return 0;
  r->esgotado = true;
  return 1;
}

struct LiberarCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberarLista {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// With the package's limits, 10 MiB announced at 32 KiB/s takes 320 s, plus the fixed 120 s: 440
// s. With no length the 512 MiB ceiling counts instead: 16384 s plus 120 s. An announced size
// above teto counts as teto.
std::optional<std::chrono::milliseconds> prazo_da_transferencia(const Limites& l,
                                                                 std::optional<std::uint64_t> anunciado) {
  if (l.bytes_por_segundo_do_prazo <= 0) return std::nullopt;
  const std::uint64_t bytes = std::min(anunciado.value_or(l.teto), l.teto);
  const auto por_segundo = static_cast<std::uint64_t>(l.bytes_por_segundo_do_prazo);
  // Rounded up, so a small body never gets less than its own time.
  const std::uint64_t ms = (bytes * 1000 + por_segundo - 1) / por_segundo;
  return l.prazo_fixo + std::chrono::milliseconds(ms);
}

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char may hold.
bool eh_https(const std::string& url) {
  if (url.size() < 8) return false;
  std::string esquema = url.substr(0, 8);
  std::transform(esquema.begin(), esquema.end(), esquema.begin(), [](unsigned char c) { return std::tolower(c); });
  return esquema == "https://";
}

std::variant<RespostaHttp, std::string> obter(const Pedido& pedido) {
  static std::once_flag iniciado;
  // curl's global set-up must come before any handle and must not run twice at once, so the first
  // caller does it while others wait.
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!eh_https(pedido.url)) return SO_HTTPS.com({pedido.url});

  std::unique_ptr<CURL, LiberarCurl> c(curl_easy_init());
  if (!c) return FALHA_DE_REDE.com({"curl_easy_init"});
  CURL* h = c.get();
  Recebido recebido;
  recebido.teto = pedido.limites.teto;
  const std::string agente = std::string(configuracao::NOME_DO_PRODUTO) + "/" + std::string(configuracao::VERSAO);
  std::unique_ptr<curl_slist, LiberarLista> cabecalhos(
      curl_slist_append(nullptr, ("Accept: " + pedido.accept).c_str()));

  curl_easy_setopt(h, CURLOPT_URL, pedido.url.c_str());
  // https only, for the first request and for every redirect.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for its timeouts, which is unsafe in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, agente.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receber);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &recebido);
  // Refuses a declared length above the ceiling before the body is read; receber covers the
  // undeclared case.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(pedido.limites.teto));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pedido.limites.conectar.count()));
  if (pedido.limites.total.count() > 0)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(pedido.limites.total.count()));
  if (pedido.limites.bytes_por_segundo > 0 && pedido.limites.lento.count() > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, pedido.limites.bytes_por_segundo);
    // curl counts whole seconds here and takes 0 as off, so 60000 ms becomes 60 and 500 ms becomes
    // 1.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(pedido.limites.lento.count() / 1000)));
  }
  // Declared outside the block because curl reads this memory during the transfer without copying
  // it.
  std::string cas;
  curl_blob blob{};
  if (pedido.ca_extra) {
    // In addition to the system's store, not instead of it.
    cas = ler_arquivo(CERTIFICADOS_DO_SISTEMA).value_or("");
    auto extra = ler_arquivo(*pedido.ca_extra);
    if (!extra) return FALHA_DE_REDE.com({*pedido.ca_extra});
    // The line break keeps the last line of one store from joining the first line of the next.
    cas += "\n" + *extra;
    blob.data = cas.data();
    blob.len = cas.size();
    blob.flags = CURL_BLOB_NOCOPY;
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  }
  char erro[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
  Relogio relogio{&pedido.limites, std::chrono::steady_clock::now()};
  if (pedido.limites.bytes_por_segundo_do_prazo > 0) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, conferir_prazo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &relogio);
    // curl calls the progress function only when this is switched off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }

  const CURLcode r = curl_easy_perform(h);
  if (recebido.estourou || r == CURLE_FILESIZE_EXCEEDED)
    return GRANDE_DEMAIS.com({std::to_string(pedido.limites.teto)});
  if (relogio.esgotado) {
    // Rounded up to whole seconds: 440001 ms is reported as 441.
    const auto segundos = (relogio.prazo.count() + 999) / 1000;
    return PRAZO_ESGOTADO.com({std::to_string(segundos)});
  }
  if (r == CURLE_OPERATION_TIMEDOUT) return std::string(TEMPO_ESGOTADO);
  if (r == CURLE_UNSUPPORTED_PROTOCOL) {
    char* onde = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &onde);
    return SO_HTTPS.com({onde ? onde : pedido.url});
  }
  // curl may leave the buffer empty, and then its general text for the code is used.
  if (r != CURLE_OK) return FALHA_DE_REDE.com({erro[0] ? erro : curl_easy_strerror(r)});
  RespostaHttp resposta;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta.status);
  resposta.corpo = std::move(recebido.corpo);
  return resposta;
}

}  // namespace atualizacao
