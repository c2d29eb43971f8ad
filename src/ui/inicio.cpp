/*
 * Starts the program. It either hands over to the installer mode or builds the framework's
 * configuration on a thread of its own, adds the arguments and working folder, and gives it with
 * the hooks to the event loop, whose answer becomes the exit code. The two threads share one
 * Construcao, which the starter reads only after joining the builder. A failure to create the
 * thread or to build the configuration prints a message and answers 101.
 */
#include "ui/inicio.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gtk/aplicacao.hpp"
#include "framework/recursos.hpp"
#include "framework/relogios.hpp"
#include "atualizacao/instalador.hpp"
#include "configuracao/configuracao.hpp"
#include "escrita/gravar.hpp"
#include "janelas/janelas.hpp"
#include "janelas/lancamento.hpp"
#include "janelas/rotulos.hpp"
#include "lib/tabela_de_comandos.hpp"
#include "lib/eventos.hpp"
#include "lib/preparar.hpp"
#include "platform/erro_do_sistema.hpp"
#include "platform/memoria.hpp"

namespace ui {
namespace {

// The error text in iniciar_app names this size in words, so the two must change together.
constexpr std::size_t PILHA_DA_CONFIGURACAO = 8u * 1024 * 1024;

// What the two threads exchange: automacao goes in, the rest comes out. config counts only when ok
// is true; otherwise erro holds the reason.
struct Construcao {
  bool automacao = false;
  framework::gtk::Configuracao config;
  std::string erro;
  bool ok = false;
};

// The context builder: everything the framework needs, made once before the
// application exists.
void* construir_contexto(void* p) {
  // The pointer must be to a Construcao that outlives this thread. An exception that left a
  // thread's start function would end the process, so a standard one is turned into text for the
  // starter to print.
  auto* c = static_cast<Construcao*>(p);
  try {
    using namespace configuracao;
    // Filled as a local and moved out at the end, so a failure halfway leaves the shared config
    // untouched.
    framework::gtk::Configuracao cfg;
    cfg.identificador = std::string(IDENTIFICADOR);
    cfg.nome = "kelvaro";
    cfg.esquema = std::string(ESQUEMA);
    cfg.versao = std::string(VERSAO);
    cfg.politica = politica_de_seguranca();
    auto& j = cfg.janela_principal;
    j.rotulo = std::string(JANELA_PRINCIPAL.rotulo);
    j.titulo = std::string(JANELA_PRINCIPAL.titulo);
    j.endereco = "index.html";
    j.largura = JANELA_PRINCIPAL.largura;
    j.altura = JANELA_PRINCIPAL.altura;
    j.largura_minima = JANELA_PRINCIPAL.largura_minima;
    j.altura_minima = JANELA_PRINCIPAL.altura_minima;
    j.redimensionavel = JANELA_PRINCIPAL.redimensionavel;
    j.tela_cheia = JANELA_PRINCIPAL.tela_cheia;
    j.visivel = JANELA_PRINCIPAL.visivel;
    j.titulo_da_pagina = true;
    for (std::string_view padrao : janelas::rotulos::COM_EVENTOS) cfg.janelas_com_eventos.emplace_back(padrao);
    cfg.janelas_sem_menu = {std::string(janelas::rotulos::PREFERENCIAS)};
    cfg.prefixo_das_outras_janelas = std::string(janelas::rotulos::PREFIXO_DE_DOCUMENTO);
    // Pages and icons are passed by address, so both must stay alive for as long as the
    // configuration is used.
    cfg.paginas = &framework::recursos::paginas();
    cfg.icones = &framework::recursos::icones_da_janela();
    cfg.automacao = c->automacao;
    cfg.escala_dos_relogios =
        framework::escala_dos_relogios(c->automacao, std::getenv(framework::VARIAVEL_DA_ESCALA.data()));
    // A test's page that never loads: the first N page loads hang.
    if (c->automacao) {
      if (const char* v = std::getenv("KELVARO_HANGING_PAGE_LOADS")) {
        // The whole value must be a number below 100: "3" gives 3, "3x" stops before the end and
        // is ignored, an empty value leaves fim at the start, and "-1" wraps to a huge number that
        // the limit drops.
        char* fim = nullptr;
        const unsigned long n = std::strtoul(v, &fim, 10);
        if (fim && fim != v && *fim == '\0' && n < 100) cfg.paginas_presas = unsigned(n);
      }
    }
    // A save carries the whole text of its tab.
    cfg.maior_texto_de_argumento = escrita::TETO_DO_TEXTO;
    // A version that does not parse stops the start here: the throw lands in the catch below, and
    // iniciar_app answers 101.
    if (!ler_versao(VERSAO)) throw std::runtime_error("versão inválida");
    c->config = std::move(cfg);
    c->ok = true;
  } catch (const std::exception& e) {
    c->erro = e.what();
  }
  return nullptr;
}

}  // namespace

int iniciar_app(int argc, char** argv) {
  // The installer mode never opens a window: it waits for the program that
  // started it to end, installs, and restarts it when asked.
  if (argc > 1 && std::string_view(argv[1]) == atualizacao::ARGUMENTO_DO_INSTALADOR)
    return atualizacao::modo_instalador(std::vector<std::string>(argv, argv + argc));
  platform::mapear_blocos_grandes();
  std::vector<std::string> argumentos(argv, argv + argc);
  Construcao c;
  // Must be set before the thread is created, because the builder reads it.
  c.automacao = janelas::tem_opcao(argumentos, "--automation");

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, PILHA_DA_CONFIGURACAO);
  pthread_t t;
  int r = pthread_create(&t, &attr, construir_contexto, &c);
  // The attributes are used only at creation, so they can go at once, whether or not the thread
  // started.
  pthread_attr_destroy(&attr);
  if (r != 0) {
    // pthread_create returns its error number and does not report through errno, so r itself is
    // turned into text.
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", platform::mensagem_do_sistema(r).c_str());
    return 101;
  }
  // Until this returns the builder may still be writing to c; reading c.ok or c.config earlier
  // would be a data race.
  pthread_join(t, nullptr);
  if (!c.ok) {
    std::fprintf(stderr, "o contexto gerado da aplicação falhou durante a criação: %s\n", c.erro.c_str());
    return 101;
  }

  std::string pasta;
  // With a null buffer and size zero, glibc allocates the text, and the caller must free it. If
  // the folder cannot be read, pasta stays empty and the start goes on.
  if (char* cwd = ::getcwd(nullptr, 0)) {
    pasta = cwd;
    std::free(cwd);
  }
  c.config.instancia_unica = true;
  c.config.argumentos = argumentos;
  c.config.pasta_de_trabalho = pasta;

  framework::gtk::Ganchos ganchos;
  ganchos.despachar = lib::despachar_comando;
  ganchos.registrar = lib::registrar_estados;
  ganchos.evento_do_app = lib::ao_evento_do_app;
  ganchos.evento_de_janela = lib::ao_evento_de_janela;
  // The hook keeps its own copies, so it does not depend on this function's locals or on the
  // configuration that is moved away below.
  ganchos.preparar = [argumentos, pasta](framework::App& app) { lib::ao_preparar(app, argumentos, pasta); };
  ganchos.segunda_instancia = janelas::ao_segunda_instancia;
  return framework::gtk::rodar(std::move(c.config), std::move(ganchos));
}

}  // namespace ui
