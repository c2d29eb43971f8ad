/*
 * Keeps every answer and every record in public fields, so a test sets up what the code under test
 * will be told and afterwards reads what it did. AppFalso owns its windows and hands out raw
 * pointers or references to them; a window opened through criar_janela or directly through abrir
 * lands in the same list, and lookups by label go through that list. Failure flags and canned
 * answers have to be set before the call they should affect. RespostaFalsa stands apart, with its
 * own lock, because its answer may come from another thread.
 */
#pragma once
// Test doubles of the framework: an application with windows that only record
// what was asked of them, and a page call whose answer can be awaited.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.hpp"

namespace falsos {

struct JanelaFalsa : framework::Janela {
  explicit JanelaFalsa(std::string r) : r_(std::move(r)) {}
  const std::string& rotulo() const override { return r_; }
  bool visivel() const override { return visivel_; }
  // Counts every call, even on a window already visible, so a test can tell a repeated show from a
  // single one. Hiding leaves the count alone.
  void mostrar() override { visivel_ = true; ++mostrada; }
  void esconder() override { visivel_ = false; }
  void focar() override { ++focada_vezes; }
  // Reads foco, which focar() does not touch: a request for focus is only counted, and a test that
  // needs a focused window sets foco itself.
  bool focada() const override { return foco; }
  void minimizar() override { minimizada_ = true; }
  void desminimizar() override { minimizada_ = false; }
  bool minimizada() const override { return minimizada_; }
  void maximizar() override { maximizada_ = true; }
  bool maximizada() const override { return maximizada_; }
  void tela_cheia(bool s) override { cheia_ = s; }
  bool em_tela_cheia() const override { return cheia_; }
  // An empty medida plays a window that cannot be measured. posicionar() overwrites it, so the
  // next measurement gives the new place, while posicoes keeps the whole sequence of moves.
  std::optional<framework::Retangulo> conteudo() const override { return medida; }
  void posicionar(const framework::Retangulo& r) override { medida = r; posicoes.push_back(r); }
  double fator() const override { return fator_; }
  std::optional<framework::Monitor> monitor() const override { return monitor_; }
  std::optional<framework::Retangulo> moldura() const override { return moldura_; }
  std::optional<std::uint64_t> id_nativo() const override { return id_; }
  void executar_edicao(std::string_view c) override { edicoes.emplace_back(c); }
  void fechar() override { ++fechamentos; }
  // Sets a flag and frees nothing: the object stays in the application's list, so a test can still
  // inspect it through its pointer after the code has destroyed it.
  void destruir() override { destruida = true; }
  bool pagina_viva() const override { return pronta; }
  framework::EstadoDaCarga estado_da_carga() const override { return carga; }
  void recarregar() override {
    ++recargas;
    pronta = false;
    // This is the default of the type, not the initialiser given to the field below; a test that
    // wants the reloaded page finished sets carga and pronta again.
    carga = {};
  }
  void mostrar_falha(const std::string& texto) override { falhas.push_back(texto); }
  std::optional<std::string> imprimir(const framework::Impressao& i,
                                      std::function<void(std::optional<std::string>)> ao_terminar) override {
    // Two distinct failures. A refusal is returned at once, with nothing recorded and the callback
    // not run. An error of the print itself is recorded as a print, reaches the callback, and the
    // return value still says it started.
    if (recusa_da_impressao) return recusa_da_impressao;
    impressoes.push_back(i);
    // Runs on the caller's thread before imprimir returns, so a lock held by the caller across
    // this call would still be held inside the callback.
    if (ao_terminar) ao_terminar(erro_da_impressao);
    return std::nullopt;
  }

  std::string r_;
  bool visivel_ = false, minimizada_ = false, maximizada_ = false, cheia_ = false, foco = false;
  bool destruida = false;
  std::optional<framework::Retangulo> medida;
  std::vector<framework::Retangulo> posicoes;
  double fator_ = 1;
  std::optional<framework::Monitor> monitor_;
  std::optional<framework::Retangulo> moldura_;
  std::optional<std::uint64_t> id_;
  std::vector<std::string> edicoes;
  std::vector<framework::Impressao> impressoes;
  std::optional<std::string> erro_da_impressao;
  std::optional<std::string> recusa_da_impressao;
  int mostrada = 0, fechamentos = 0;
  bool pronta = false;
  // The engine's word on the load: by default a document in place, its
  // process answering.
  framework::EstadoDaCarga carga{{}, true, false, false, {}};
  int recargas = 0;
  std::vector<std::string> falhas;
  // Atomic: a window made from another thread is focused last, and a test
  // waits on it from its own.
  std::atomic<int> focada_vezes{0};
};

// Answers for the application from the fields below. Destroyed windows stay in janelas but are
// skipped by rotulos() and janela(), so a label can be used again after destruir().
struct AppFalso : framework::App {
  std::vector<std::string> rotulos() const override {
    std::vector<std::string> r;
    for (const auto& j : janelas)
      if (!j->destruida) r.push_back(j->r_);
    return r;
  }
  framework::Janela* janela(std::string_view rotulo) override {
    // The first live match wins. abrir() does not check for duplicates, so of two live windows
    // with one label the older is found.
    for (auto& j : janelas)
      if (!j->destruida && j->r_ == rotulo) return j.get();
    return nullptr;
  }
  std::optional<std::string> emitir(std::string_view e, const framework::Json& p) override {
    std::lock_guard lk(trava);
    // The target "*" marks a broadcast; falhar_eventos has no effect here, only on events sent to
    // one label.
    eventos.push_back({"*", std::string(e), p});
    return std::nullopt;
  }
  std::optional<std::string> emitir_para(std::string_view r, std::string_view e, const framework::Json& p) override {
    std::lock_guard lk(trava);
    // A refused event leaves no record, so eventos holds just what was accepted.
    if (falhar_eventos) return "evento recusado";
    eventos.push_back({std::string(r), std::string(e), p});
    return std::nullopt;
  }
  void sair(int codigo) override { saidas.push_back(codigo); }
  double escala_dos_relogios() const override { return escala; }
  bool sob_automacao() const override { return automacao; }
  std::optional<std::string> criar_janela(const framework::ConfigJanela& c) override {
    // Comes first so that a refused creation leaves neither a window nor an entry in configs.
    if (falhar_criacao) return "falha ao criar";
    auto& j = abrir(c.rotulo);
    // Set directly instead of through mostrar(), so a window created visible still has mostrada at
    // 0.
    j.visivel_ = c.visivel;
    configs.push_back(c);
    return std::nullopt;
  }

  std::vector<framework::Monitor> monitores() const override { return monitores_; }
  std::optional<std::vector<std::uint64_t>> pilha_do_gerenciador() const override { return pilha_gerenciador; }
  std::vector<std::uint64_t> pilha_do_servidor() const override { return pilha_servidor; }
  bool perguntar(const framework::Pergunta& p) override {
    std::lock_guard lk(trava);
    perguntas.push_back(p);
    return resposta_da_pergunta;
  }
  framework::Escolhidos escolher(const framework::Escolha& e) override {
    std::lock_guard lk(trava);
    // Recorded before the refusal below, so a test sees the attempt even when the chooser was
    // turned away.
    escolhas.push_back(e);
    if (seletor_ja_aberto) return framework::SeletorJaAberto{};
    return resposta_da_escolha;
  }
  framework::DestinoEscolhido escolher_destino(const framework::Destino& d) override {
    std::lock_guard lk(trava);
    destinos.push_back(d);
    if (seletor_ja_aberto) return framework::SeletorJaAberto{};
    return resposta_do_destino;
  }
  void informar(const std::string& t, const std::string& x) override { informacoes.push_back({t, x}); }
  std::optional<std::string> definir_menu(const std::vector<framework::ItemDeMenu>& m) override {
    if (falhar_menu) return "menu recusado";
    menu = m;
    return std::nullopt;
  }
  void ao_menu(std::function<void(framework::App&, const std::string&)> t) override { tratador_de_menu = std::move(t); }

  JanelaFalsa& abrir(const std::string& rotulo) {
    janelas.push_back(std::make_unique<JanelaFalsa>(rotulo));
    // The reference survives later calls: the vector may move its unique_ptrs when it grows, but
    // not the windows they point to.
    return *janelas.back();
  }

  struct Evento {
    std::string alvo, nome;
    framework::Json payload;
  };
  // Guards the events, questions, chooser requests and destinations recorded above. Code that
  // reads them while another thread may still be adding must hold it too; the window list is not
  // covered by it.
  std::mutex trava;
  std::vector<std::unique_ptr<JanelaFalsa>> janelas;
  std::vector<Evento> eventos;
  std::vector<int> saidas;
  double escala = 1.0;
  bool automacao = false;
  bool falhar_eventos = false;
  bool falhar_criacao = false;
  bool falhar_menu = false;
  bool resposta_da_pergunta = false;
  std::vector<framework::Monitor> monitores_;
  // No value and an empty list are different answers, and a test can give either.
  std::optional<std::vector<std::uint64_t>> pilha_gerenciador;
  std::vector<std::uint64_t> pilha_servidor;
  std::vector<framework::Pergunta> perguntas;
  std::vector<framework::Escolha> escolhas;
  std::optional<std::vector<std::string>> resposta_da_escolha;
  std::vector<framework::Destino> destinos;
  std::optional<std::string> resposta_do_destino;
  // Every chooser is refused, as while its window shows another one.
  bool seletor_ja_aberto = false;
  std::vector<std::pair<std::string, std::string>> informacoes;
  std::vector<framework::ItemDeMenu> menu;
  std::function<void(framework::App&, const std::string&)> tratador_de_menu;
  std::vector<framework::ConfigJanela> configs;
};

// Collects the one answer of a call; waits for calls answered from a pool.
struct RespostaFalsa : framework::Resposta {
  void ok(framework::Json v) override { guardar(true, std::move(v)); }
  void erro(framework::Json v) override { guardar(false, std::move(v)); }
  void guardar(bool ok, framework::Json v) {
    std::lock_guard lk(m);
    // A second answer replaces the first in resultado, so this count is what shows a call that
    // answered twice.
    ++vezes;
    resultado = std::make_pair(ok, std::move(v));
    cv.notify_all();
  }
  // A guard against a command that never answers, not a timing check: a
  // sanitizer build on a busy machine has taken over a minute to write a
  // 25 MiB draft.
  std::optional<std::pair<bool, framework::Json>> esperar(std::chrono::milliseconds limite = std::chrono::seconds(180)) {
    std::unique_lock lk(m);
    // The predicate is checked before sleeping, so an answer given earlier returns at once and a
    // spurious wake-up goes back to waiting. On timeout resultado is still empty, and that is what
    // the caller gets.
    cv.wait_for(lk, limite, [&] { return resultado.has_value(); });
    return resultado;
  }
  std::mutex m;
  std::condition_variable cv;
  std::optional<std::pair<bool, framework::Json>> resultado;
  int vezes = 0;
};

}  // namespace falsos
