#pragma once
// Everything the updater knows at run time, under one lock, and the snapshot
// every window receives as kl://update.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "atualizacao/feed.hpp"
#include "atualizacao/registro.hpp"
#include "atualizacao/rede.hpp"
#include "framework/app.hpp"
#include "framework/json.hpp"
#include "platform/resultado.hpp"

namespace atualizacao {

struct Status {
  enum class Tipo { Desconhecido, Verificando, Atualizado, Disponivel, Baixando, Instalada, Falhou };
  Tipo tipo = Tipo::Desconhecido;
  std::string texto;  // the version, or the failure's detail
  bool operator==(const Status&) const = default;
};

struct Aviso {
  enum class Tipo { Disponivel, Instalada, Atualizado };
  Tipo tipo;
  std::string versao;
  bool operator==(const Aviso&) const = default;
};

struct PacotePendente {
  Lancamento lancamento;
  std::shared_ptr<const std::string> bytes;
};

// Where the updater's settings come from: the compiled configuration, and,
// only under automation, the test's overrides.
struct Ajustes {
  std::string endpoint;
  std::string chave_publica;
  std::optional<std::string> ca_extra;
  // A program run instead of "pkexec dpkg -i", with the package as argument.
  std::optional<std::string> instalador;
  std::chrono::milliseconds primeira_passada{8000};
  // The package download's bounds; a test shortens its deadline.
  Limites limites_do_pacote = LIMITES_DO_PACOTE;
  // Under automation without an endpoint of the test's own, nothing is sent.
  bool rede = true;
};

// The variables a test may set; read only when the program runs with
// --automation.
Ajustes ajustes_do_processo(bool automacao);

// The parts of the outside world the updater's steps go through, replaceable
// by tests.
struct Ambiente {
  std::function<ResultadoDoFeed(const Ajustes&)> consultar;
  // The package's bytes, or the failure's text.
  std::function<platform::Resultado<std::string, std::string>(const Ajustes&, const Lancamento&)> baixar;
  std::function<bool(const Ajustes&)> pode_instalar;
  // Whether this system has what a downloaded package depends on; the
  // refusal's text when it has not.
  std::function<platform::Feito(const Ajustes&, const PacotePendente&)> conferir_dependencias;
  std::function<std::uint64_t()> agora;  // Unix seconds
  std::function<std::optional<std::string>()> caminho_do_registro;
  // Hands the package to the installer; answers the failure's text. On
  // success the real one ends the process.
  std::function<platform::Feito(const Ajustes&, const PacotePendente&, bool reiniciar)> instalar;
  std::function<void(const std::string&)> log;
};

Ambiente ambiente_real();

struct Estado {
  std::mutex trava;
  std::optional<Registro> registro;  // loaded by the first holder of the lock
  std::optional<Aviso> aviso;
  std::optional<Lancamento> encontrada;
  std::optional<PacotePendente> pacote_pendente;
  Status status;
  std::optional<std::string> versao_pendente;
  bool reiniciar = false;
  bool ocupado = false;
  // Counts snapshots: a window keeps the one with the highest number,
  // whichever order two publications arrive in.
  std::uint64_t sequencia = 0;
  // The last answer of ambiente.pode_instalar. Nothing asks it at start-up:
  // the real one asks the package database, a process of tens of megabytes,
  // and only the preferences window, an offer to install and the install
  // itself read it.
  std::optional<bool> pode_instalar;

  Ajustes ajustes;
  Ambiente ambiente = ambiente_real();
};

// The product's web address, shown by the page and in the site refusal.
inline constexpr std::string_view SITE = "https://kelvaro.app";

// The snapshot: {versao_atual, status, ultima_verificacao_ms, verificar,
// automatico, avisar, pode_instalar, instala_ao_encerrar, aviso, site, seq}.
// `pode_instalar` is asked again for a snapshot read by the preferences
// window, one that offers the found release, or once it was ever asked;
// a document window without such an offer never reads it, and gets the last
// answer, false before the first.
framework::Json montar_estado(framework::App& app, bool para_as_preferencias = false);
void publicar_estado(framework::App& app);
void definir_status(framework::App& app, Status s);

// "[updater] " and the text, on the standard error stream.
void log(const Estado& e, const std::string& texto);

// Asks ambiente.pode_instalar with the lock released and keeps the answer
// for the snapshots.
bool perguntar_se_pode_instalar(Estado& e, const Ajustes& a);

// The record under the lock, loaded on first use. Call with `trava` held.
Registro& registro_carregado(Estado& e);

}  // namespace atualizacao
