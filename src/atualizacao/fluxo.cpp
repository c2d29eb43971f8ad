/*
 * Runs the updater's course from check to installation. A background thread does the start-up pass
 * and then calls verificar hourly; a release found either waits or goes straight to
 * baixar_e_instalar, which downloads and verifies the package and keeps it in memory until
 * instalar_ao_encerrar hands it over. ocupado marks a course in progress: verificar claims it, and
 * the path that ends the course clears it. The lock is released before network work and before
 * definir_status or publicar_estado, which take it themselves.
 */
#include "atualizacao/fluxo.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "atualizacao/assinatura.hpp"
#include "atualizacao/decisao.hpp"
#include "atualizacao/instalador.hpp"
#include "atualizacao/sobras.hpp"
#include "atualizacao/textos.hpp"
#include "atualizacao/versao.hpp"
#include "configuracao/configuracao.hpp"
#include "framework/tarefas.hpp"
#include "platform/processos.hpp"
#include "prefs/prefs.hpp"

namespace atualizacao {
namespace {

using Tipo = Status::Tipo;

struct Preferencias {
  bool verificar, instalar, avisar;
};

Preferencias ler_preferencias(framework::App& app) {
  const prefs::Prefs p = prefs::ler(app.exigir<prefs::Estado>());
  return {p.verificar_atualizacoes, p.instalar_atualizacoes, p.avisar_atualizacoes};
}

// Changes the record under the lock, then writes the copy with the lock
// released.
template <class Mudar>
void mudar_registro(Estado& e, Mudar mudar) {
  // mudar runs with the lock held, so it must not take it or call anything that does.
  Registro copia;
  {
    std::lock_guard lk(e.trava);
    mudar(registro_carregado(e));
    copia = *e.registro;
  }
  gravar_registro(e.ambiente.caminho_do_registro(), copia);
}

void liberar(Estado& e) {
  std::lock_guard lk(e.trava);
  e.ocupado = false;
}

}  // namespace

bool pode_instalar(const Ajustes& a) {
  if (a.instalador) return true;
  // Only the installed package's own binary replaces itself: a build folder
  // or a copy elsewhere is updated from the site. The binary does not change
  // owner while it runs, so the package database is asked once.
  static const bool do_pacote = [] {
    char buf[4096];
    // readlink writes no terminator, so the path is built from the length n.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return false;
    const auto r = platform::rodar_e_esperar({"dpkg-query", "-S", std::string(buf, static_cast<std::size_t>(n))}, true);
    return std::holds_alternative<int>(r) && std::get<int>(r) == 0;
  }();
  return do_pacote && platform::programa_no_path("pkexec");
}

void verificar(framework::App& app, bool manual) {
  Estado& e = app.exigir<Estado>();
  std::optional<std::uint64_t> ultima;
  {
    std::lock_guard lk(e.trava);
    ultima = registro_carregado(e).ultima_verificacao;
  }
  const Preferencias p = ler_preferencias(app);
  if (!verificacao_devida(manual, p.verificar, ultima, e.ambiente.agora())) return;
  Ajustes ajustes;
  {
    // The test and the claim share one hold, so of two checks at once only one goes on. Every
    // return after this point must leave ocupado cleared, or no later check would run.
    std::lock_guard lk(e.trava);
    if (e.ocupado) return;
    e.ocupado = true;
    ajustes = e.ajustes;
  }
  definir_status(app, {Tipo::Verificando, {}});

  const ResultadoDoFeed resultado = e.ambiente.consultar(ajustes);
  const std::uint64_t agora = e.ambiente.agora();
  // A failed query counts as the day's check too.
  mudar_registro(e, [agora](Registro& r) { r.ultima_verificacao = agora; });

  if (const auto* falha = std::get_if<FalhaDoFeed>(&resultado)) {
    log(e, "verificação falhou: " + falha->erro);
    // Freed before the failure is shown, so a retry made on seeing it is not turned away as busy.
    liberar(e);
    definir_status(app, {Tipo::Falhou, falha->erro});
    return;
  }
  if (std::holds_alternative<SemNovidade>(resultado)) {
    log(e, "nenhuma versão nova");
    // A package already waiting for exit keeps its Instalada status even when the feed has nothing
    // newer.
    std::optional<std::string> pendente;
    {
      std::lock_guard lk(e.trava);
      e.ocupado = false;
      e.encontrada.reset();
      pendente = e.versao_pendente;
    }
    definir_status(app, pendente ? Status{Tipo::Instalada, *pendente} : Status{Tipo::Atualizado, {}});
    return;
  }
  const Lancamento& lancamento = std::get<Lancamento>(resultado);
  const std::string v = lancamento.versao;
  {
    // A unique_lock, since it must be let go midway: definir_status takes the lock. The held
    // version is copied first; a release equal to it returns quietly, and a different one is
    // logged as ignored.
    std::unique_lock lk(e.trava);
    if (!substitui_a_guardada(e.versao_pendente, v)) {
      e.ocupado = false;
      const std::string guardada = *e.versao_pendente;
      lk.unlock();
      if (guardada != v) log(e, "versão " + v + " ignorada: a " + guardada + " já está baixada");
      definir_status(app, {Tipo::Instalada, guardada});
      return;
    }
  }
  log(e, "versão " + v + " disponível");
  std::optional<std::string> anunciada;
  {
    std::lock_guard lk(e.trava);
    e.encontrada = lancamento;
    anunciada = registro_carregado(e).ultima_anunciada;
  }
  // Read again because the preferences may have changed while the query ran.
  const Preferencias agora_p = ler_preferencias(app);
  const bool pode = perguntar_se_pode_instalar(e, ajustes);
  const Novidade n =
      decidir_novidade(manual, agora_p.verificar, agora_p.instalar, agora_p.avisar, pode, anunciada, v);
  if (n.anunciar) {
    {
      std::lock_guard lk(e.trava);
      // Stored before the status is published, so one snapshot carries both.
      e.aviso = Aviso{Aviso::Tipo::Disponivel, v};
    }
    mudar_registro(e, [&v](Registro& r) { r.ultima_anunciada = v; });
  }
  definir_status(app, {Tipo::Disponivel, v});
  if (n.baixar) {
    // ocupado stays claimed across the download; baixar_e_instalar clears it on success and on
    // failure.
    baixar_e_instalar(app, lancamento, false);
    return;
  }
  liberar(e);
}

// The caller must already have claimed ocupado: it is not set here, only cleared. With pedido true
// the closing notice appears whatever the preferences say.
void baixar_e_instalar(framework::App& app, Lancamento lancamento, bool pedido) {
  Estado& e = app.exigir<Estado>();
  const std::string versao = lancamento.versao;
  Ajustes ajustes;
  {
    std::lock_guard lk(e.trava);
    ajustes = e.ajustes;
  }
  definir_status(app, {Tipo::Baixando, versao});

  auto baixado = e.ambiente.baixar(ajustes, lancamento);
  std::optional<std::string> erro;
  if (!baixado.ok()) {
    // The signature is checked on the downloaded bytes before the package is kept or its
    // dependencies are looked at.
    erro = baixado.erro();
  } else if (auto conferido = verificar_pacote(ajustes.chave_publica, lancamento.assinatura, baixado.valor(), versao);
             !conferido.ok()) {
    erro = conferido.erro();
  }
  std::optional<PacotePendente> pacote;
  if (!erro) {
    pacote = PacotePendente{lancamento, std::make_shared<const std::string>(std::move(baixado).valor())};
    // Refused now, while the user can still read why, rather than handed to
    // dpkg at exit to be left half installed.
    if (auto conferido = e.ambiente.conferir_dependencias(ajustes, *pacote); !conferido.ok()) erro = conferido.erro();
  }
  if (erro) {
    log(e, "instalação de " + versao + " falhou: " + *erro);
    liberar(e);
    definir_status(app, {Tipo::Falhou, *erro});
    return;
  }
  {
    std::lock_guard lk(e.trava);
    e.pacote_pendente = std::move(pacote);
  }
  log(e, "versão " + versao + " baixada");
  // Written at download, before any installation: the next start compares it with its own version
  // to tell an update made here from one installed by other means.
  mudar_registro(e, [&versao](Registro& r) { r.instalada_pelo_updater = versao; });
  const Preferencias p = ler_preferencias(app);
  {
    std::lock_guard lk(e.trava);
    e.versao_pendente = versao;
    e.encontrada.reset();
    e.ocupado = false;
    // When no new notice is due the old one is dropped, so an offer of the release just downloaded
    // does not linger.
    if ((p.verificar && p.avisar) || pedido)
      e.aviso = Aviso{Aviso::Tipo::Instalada, versao};
    else
      e.aviso.reset();
  }
  definir_status(app, {Tipo::Instalada, versao});
}

void instalar_ao_encerrar(framework::App& app) {
  Estado* e = app.estado<Estado>();
  if (!e) return;
  std::optional<PacotePendente> pacote;
  bool reiniciar;
  Ajustes ajustes;
  {
    std::lock_guard lk(e->trava);
    registro_carregado(*e);
    // Taken out under the lock, so a second call finds no package and cannot install it twice.
    pacote.swap(e->pacote_pendente);
    reiniciar = e->reiniciar;
    ajustes = e->ajustes;
  }
  if (!pacote) {
    // A restart asked for while no package is held (it was taken, or the
    // hand-over failed earlier) still restarts.
    if (reiniciar) reiniciar_sem_instalar(ajustes);
    return;
  }
  const std::string& v = pacote->lancamento.versao;
  log(*e, "executando o instalador da versão " + v);
  // On success this does not return: the process ends and the installer
  // takes over.
  if (auto instalado = e->ambiente.instalar(ajustes, *pacote, reiniciar); !instalado.ok()) {
    log(*e, "instalador de " + v + " não abriu: " + instalado.erro());
    if (reiniciar) reiniciar_sem_instalar(ajustes);
  }
}

void passada_de_inicio(framework::App& app) {
  Estado& e = app.exigir<Estado>();
  limpar_sobras(pasta_temporaria(), [&e](const std::string& linha) { log(e, linha); });

  Registro copia;
  {
    std::lock_guard lk(e.trava);
    copia = registro_carregado(e);
  }
  const Preferencias p = ler_preferencias(app);
  const std::string atual(configuracao::VERSAO);
  // With 1.2.0 run last, 1.3.0 running and 1.3.0 recorded by the updater, the notice appears. A
  // first run has no last version and shows none.
  if (copia.ultima_versao_executada && p.verificar && p.avisar && copia.instalada_pelo_updater == atual &&
      partes_posteriores(partes_da_versao(atual), partes_da_versao(*copia.ultima_versao_executada))) {
    {
      std::lock_guard lk(e.trava);
      e.aviso = Aviso{Aviso::Tipo::Atualizado, atual};
    }
    publicar_estado(app);
  }
  // An absent version counts as different, so a first run is recorded too; an unchanged one costs
  // no write.
  if (copia.ultima_versao_executada != atual)
    mudar_registro(e, [&atual](Registro& r) { r.ultima_versao_executada = atual; });
}

// The thread is detached and its loop has no exit, so app must stay alive as long as the thread
// can run.
void iniciar_ciclo(framework::App& app) {
  std::thread([&app] {
    Estado& e = app.exigir<Estado>();
    std::chrono::milliseconds espera;
    bool rede;
    {
      std::lock_guard lk(e.trava);
      espera = e.ajustes.primeira_passada;
      rede = e.ajustes.rede;
    }
    std::this_thread::sleep_for(espera);
    passada_de_inicio(app);
    while (true) {
      // Under automation without a test's endpoint no check is even tried.
      if (rede) verificar(app, false);
      // Waking hourly only gives a check the chance to run; verificacao_devida decides whether one
      // is due.
      std::this_thread::sleep_for(std::chrono::hours(1));
    }
  }).detach();
}

}  // namespace atualizacao
