/*
 * Serialises writes of one path and limits how often it is written, both keyed by
 * chave_de_caminho. travar_gravacao puts the key in a shared set and returns a guard whose
 * destructor removes it and wakes the waiters. Separately, passar_pelo_teto records a write's time
 * or refuses it, and devolver_teto takes that record back if the write then fails.
 */
#include "escrita/trava.hpp"

#include "escrita/textos.hpp"
#include "platform/caminho.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace escrita {

std::string chave_de_caminho(std::string_view caminho) { return platform::normalizar_lexico(caminho); }

TravaDeGravacao::~TravaDeGravacao() {
  // A moved-from guard has no state: without this test it would release the key its successor
  // still holds.
  if (!e_) return;
  {
    std::lock_guard lk(e_->gravando.trava);
    e_->gravando.dados.erase(chave_);
  }
  // One condition variable serves all paths, so waking a single waiter could pick one that waits
  // for another file.
  e_->fim_de_gravacao.notify_all();
}

std::variant<TravaDeGravacao, ErroEscrita> travar_gravacao(EstadoEscrita& e, const std::string& caminho,
                                                           std::chrono::milliseconds espera) {
  // A fixed deadline, so that wake-ups for other paths do not prolong the wait. A thread that
  // already holds this path would wait it out too and be refused.
  const auto prazo = std::chrono::steady_clock::now() + espera;
  std::string chave = chave_de_caminho(caminho);
  std::unique_lock lk(e.gravando.trava);
  // Every release wakes every waiter; each one looks for its own path again.
  while (e.gravando.dados.count(chave)) {
    // A timeout alone does not refuse: if the key was freed at that very moment, the loop ends and
    // the path is taken.
    if (e.fim_de_gravacao.wait_until(lk, prazo) == std::cv_status::timeout && e.gravando.dados.count(chave)) {
      platform::log_linha("[escrita] gravação anterior ainda em curso: " +
                          platform::escapar_controles(platform::texto_do_caminho(caminho)));
      return Io{std::string(GRAVACAO_ANTERIOR)};
    }
  }
  e.gravando.dados.insert(chave);
  return TravaDeGravacao(e, std::move(chave));
}

std::optional<std::uint32_t> conferir_teto(MapaDoTeto& teto, const std::string& caminho, Instante agora) {
  auto& lista = teto[chave_de_caminho(caminho)];
  // Ages in whole seconds: 9.999 s still counts, 10.0 s no longer does. A
  // time after now has no age and stays.
  std::erase_if(lista, [&](Instante t) {
    return t <= agora && std::chrono::duration_cast<std::chrono::seconds>(agora - t) >= JANELA_DO_TETO;
  });
  // A refused attempt is not recorded, so repeated tries do not push back the moment when writing
  // is allowed again.
  if (lista.size() < GRAVACOES_NO_TETO) {
    lista.push_back(agora);
    return std::nullopt;
  }
  const auto idade = agora - lista.front();
  const auto espera = std::chrono::duration_cast<std::chrono::nanoseconds>(JANELA_DO_TETO) - idade;
  if (espera <= std::chrono::nanoseconds::zero()) return 1;
  // Rounds up, so the caller does not return too early: with the oldest write 3.2 s old, 6.8 s
  // remain and the answer is 7.
  const auto segundos = (espera.count() + 999999999) / 1000000000;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(segundos, 1, 4294967295LL));
}

std::optional<ErroEscrita> passar_pelo_teto(EstadoEscrita& e, const std::string& caminho) {
  // The time is read with the lock held, which keeps each list in time order and its front the
  // oldest.
  std::lock_guard lk(e.teto.trava);
  if (auto s = conferir_teto(e.teto.dados, caminho, std::chrono::steady_clock::now())) return Limite{*s};
  return std::nullopt;
}

void devolver_teto(EstadoEscrita& e, const std::string& caminho) {
  std::lock_guard lk(e.teto.trava);
  auto it = e.teto.dados.find(chave_de_caminho(caminho));
  // Drops the newest record, so call it once, and only after a check that passed; otherwise it
  // erases an earlier write's record.
  if (it != e.teto.dados.end() && !it->second.empty()) it->second.pop_back();
}

}  // namespace escrita
