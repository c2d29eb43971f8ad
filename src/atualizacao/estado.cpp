/*
 * Gathers the updater's settings and its real ways out to the world, and turns the shared state
 * into the numbered snapshot that windows receive. A status change goes through definir_status,
 * which stores it under the lock and then publishes; montar_estado copies the state under the lock
 * and builds the JSON from the copies. The lock is a plain mutex taken inside these functions, so
 * definir_status, publicar_estado, montar_estado and perguntar_se_pode_instalar must be called
 * with it released, while registro_carregado needs it held.
 */
#include "atualizacao/estado.hpp"

#include <cstdlib>
#include <limits>

#include "atualizacao/fluxo.hpp"
#include "atualizacao/instalador.hpp"
#include "atualizacao/rede.hpp"
#include "atualizacao/textos.hpp"
#include "configuracao/dados.hpp"
#include "platform/log.hpp"
#include "prefs/prefs.hpp"

namespace atualizacao {
namespace {

using framework::Json;

// A variable set to an empty text counts as not set.
std::optional<std::string> variavel(const char* nome) {
  const char* v = std::getenv(nome);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// A whole non-negative decimal number; nothing for anything else.
std::optional<long long> numero(const char* nome) {
  auto v = variavel(nome);
  if (!v) return std::nullopt;
  char* fim = nullptr;
  // The variable is not empty, so a text without digits leaves fim on its first character and is
  // refused like one with a tail: "1500" gives 1500, "15s" and "-1" give nothing.
  const long long n = std::strtoll(v->c_str(), &fim, 10);
  if (!fim || *fim != '\0' || n < 0) return std::nullopt;
  return n;
}

ResultadoDoFeed consultar_de_verdade(const Ajustes& a) {
  if (!a.rede) return FalhaDoFeed{std::string(SEM_REDE_NA_AUTOMACAO)};
  auto r = obter({a.endpoint, "application/json", LIMITES_DO_FEED, a.ca_extra});
  if (auto* erro = std::get_if<std::string>(&r)) return FalhaDoFeed{*erro};
  const auto& resposta = std::get<RespostaHttp>(r);
  // 204 carries no body, so it is answered before the range test below would let it through to
  // ler_feed, which fails on an empty text.
  if (resposta.status == 204) return SemNovidade{};
  if (resposta.status < 200 || resposta.status > 299)
    return FalhaDoFeed{FEED_COM_STATUS.com({std::to_string(resposta.status)})};
  return ler_feed(resposta.corpo, configuracao::VERSAO);
}

platform::Resultado<std::string, std::string> baixar_de_verdade(const Ajustes& a, const Lancamento& l) {
  if (!a.rede) return platform::falha(std::string(SEM_REDE_NA_AUTOMACAO));
  auto r = obter({l.url, "application/octet-stream", a.limites_do_pacote, a.ca_extra});
  if (auto* erro = std::get_if<std::string>(&r)) return platform::falha(*erro);
  // Not const, unlike in the feed query, so that the body can be moved out below and a whole
  // package is handed on without a copy.
  auto& resposta = std::get<RespostaHttp>(r);
  if (resposta.status < 200 || resposta.status > 299)
    return platform::falha(DOWNLOAD_COM_STATUS.com({std::to_string(resposta.status)}));
  return std::move(resposta.corpo);
}

std::uint64_t agora_de_verdade() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  // A clock set before 1970 counts as 1970.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

Json json_do_status(const Status& s) {
  // Indexed by the enum's value, so the texts must keep the order of Status::Tipo; a new state
  // needs its text at the same place.
  static constexpr const char* TIPOS[] = {"desconhecido", "verificando", "atualizado", "disponivel",
                                          "baixando",     "instalada",   "falhou"};
  Json o = Json::object();
  o["tipo"] = TIPOS[static_cast<int>(s.tipo)];
  switch (s.tipo) {
    case Status::Tipo::Disponivel:
    case Status::Tipo::Baixando:
    case Status::Tipo::Instalada:
      o["versao"] = s.texto;
      break;
    case Status::Tipo::Falhou:
      o["detalhe"] = s.texto;
      break;
    default:
      break;
  }
  return o;
}

Json json_do_aviso(const std::optional<Aviso>& a) {
  if (!a) return nullptr;
  static constexpr const char* TIPOS[] = {"disponivel", "instalada", "atualizado"};
  Json o = Json::object();
  o["tipo"] = TIPOS[static_cast<int>(a->tipo)];
  o["versao"] = a->versao;
  return o;
}

}  // namespace

Ajustes ajustes_do_processo(bool automacao) {
  Ajustes a;
  a.endpoint = std::string(configuracao::ENDPOINT_DE_ATUALIZACAO);
  a.chave_publica = std::string(configuracao::CHAVE_DE_ATUALIZACAO);
  if (!automacao) return a;
  // Under automation the program reaches no address a test did not name.
  auto endpoint = variavel("KELVARO_UPDATE_ENDPOINT");
  a.rede = endpoint.has_value();
  if (endpoint) a.endpoint = *endpoint;
  if (auto v = variavel("KELVARO_UPDATE_PUBKEY")) a.chave_publica = *v;
  a.ca_extra = variavel("KELVARO_UPDATE_CA");
  a.instalador = variavel("KELVARO_UPDATE_INSTALLER");
  if (auto ms = numero("KELVARO_UPDATE_FIRST_PASS_MS")) a.primeira_passada = std::chrono::milliseconds(*ms);
  // A slow download is tested on a small package within a short deadline.
  if (auto ms = numero("KELVARO_UPDATE_DEADLINE_MS")) a.limites_do_pacote.prazo_fixo = std::chrono::milliseconds(*ms);
  // Zero is passed over like a malformed number, and the default rate stays.
  if (auto taxa = numero("KELVARO_UPDATE_DEADLINE_RATE"); taxa && *taxa > 0)
    a.limites_do_pacote.bytes_por_segundo_do_prazo = static_cast<long>(*taxa);
  return a;
}

Ambiente ambiente_real() {
  Ambiente a;
  a.consultar = consultar_de_verdade;
  a.baixar = baixar_de_verdade;
  a.pode_instalar = pode_instalar;
  a.conferir_dependencias = conferir_no_sistema;
  a.agora = agora_de_verdade;
  a.caminho_do_registro = [] { return configuracao::caminho_de_dados("atualizacao.json"); };
  a.instalar = entregar_ao_instalador;
  a.log = [](const std::string& t) { platform::log_linha("[updater] " + t); };
  return a;
}

// The feed, the server and the temporary folder all reach these lines; the
// updater's own words hold no control character, so the whole line is made
// safe and no outside text can forge a line of its own.
void log(const Estado& e, const std::string& texto) { e.ambiente.log(platform::escapar_controles(texto)); }

Registro& registro_carregado(Estado& e) {
  // The file is read once, by whoever comes first; the reference returned may be used only while
  // the lock is held.
  if (!e.registro) e.registro = carregar_registro(e.ambiente.caminho_do_registro());
  return *e.registro;
}

bool perguntar_se_pode_instalar(Estado& e, const Ajustes& a) {
  // The answer may take a whole process to get, so other threads must not be kept waiting for the
  // lock meanwhile.
  const bool pode = e.ambiente.pode_instalar(a);
  std::lock_guard lk(e.trava);
  e.pode_instalar = pode;
  return pode;
}

framework::Json montar_estado(framework::App& app, bool para_as_preferencias) {
  const prefs::Prefs p = prefs::ler(app.exigir<prefs::Estado>());
  Estado& e = app.exigir<Estado>();
  bool perguntar;
  Ajustes ajustes;
  {
    // The first hold decides whether to ask and copies the settings the question needs. Once an
    // answer exists, it is refreshed for every snapshot.
    std::lock_guard lk(e.trava);
    registro_carregado(e);
    const bool oferta = e.status.tipo == Status::Tipo::Disponivel ||
                        (e.aviso && e.aviso->tipo == Aviso::Tipo::Disponivel);
    perguntar = para_as_preferencias || oferta || e.pode_instalar.has_value();
    ajustes = e.ajustes;
  }
  if (perguntar) perguntar_se_pode_instalar(e, ajustes);
  Status status;
  std::optional<Aviso> aviso;
  std::optional<std::uint64_t> ultima;
  std::uint64_t seq;
  bool pode;
  {
    // The number is taken after the answer was kept: a snapshot that went
    // out without it carries a lower one, and the page keeps the higher.
    std::lock_guard lk(e.trava);
    const Registro& r = registro_carregado(e);
    status = e.status;
    aviso = e.aviso;
    ultima = r.ultima_verificacao;
    // Raised in the same hold that copies the state, so a higher number never carries an older
    // status or notice than a lower one.
    seq = ++e.sequencia;
    pode = e.pode_instalar.value_or(false);
  }
  Json o = Json::object();
  o["versao_atual"] = std::string(configuracao::VERSAO);
  o["status"] = json_do_status(status);
  if (ultima) {
    constexpr std::uint64_t MAXIMO = std::numeric_limits<std::uint64_t>::max();
    // Seconds become milliseconds: 1700000000 gives 1700000000000. A value above MAXIMO / 1000
    // would wrap round when multiplied, so it is held at MAXIMO.
    o["ultima_verificacao_ms"] = *ultima > MAXIMO / 1000 ? MAXIMO : *ultima * 1000;
  } else {
    o["ultima_verificacao_ms"] = nullptr;
  }
  // The preferences come from the declaration table, so one declared for Atualizador appears here
  // without a change to this function.
  for (const prefs::Declaracao& d : prefs::DECLARACOES)
    if (d.resposta == prefs::Resposta::Atualizador) o[std::string(d.nome)] = prefs::valor_na_resposta(p, d);
  o["pode_instalar"] = pode;
  o["instala_ao_encerrar"] = true;
  o["aviso"] = json_do_aviso(aviso);
  o["site"] = std::string(SITE);
  o["seq"] = seq;
  return o;
}

void publicar_estado(framework::App& app) { (void)app.emitir("kl://update", montar_estado(app)); }

void definir_status(framework::App& app, Status s) {
  Estado& e = app.exigir<Estado>();
  {
    std::lock_guard lk(e.trava);
    registro_carregado(e);
    e.status = std::move(s);
  }
  // Published with the lock released, because montar_estado takes it again. Another thread may
  // change the status in between; the snapshot then shows the newer one.
  publicar_estado(app);
}

}  // namespace atualizacao
