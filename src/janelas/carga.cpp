/*
 * Watches a window's page until it calls the host, is reloaded once, or is given up. vigiar_carga
 * numbers a watch and times its first look; olhar_carga judges the page and acts, and olhar_depois
 * turns its answer into the next timer or none. Timers are not cancelled: a look whose number is
 * no longer the label's current one simply ends. The maps of watches are shared under one lock,
 * which is released before logging or touching the page.
 */
#include "janelas/carga.hpp"

#include "framework/tarefas.hpp"
#include "janelas/textos.hpp"
#include "platform/log.hpp"

namespace janelas {
namespace {

// Whole seconds, rounded down: 10999 ms reads "10s".
std::string segundos(std::chrono::milliseconds p) { return std::to_string(p.count() / 1000) + "s"; }

void olhar_depois(framework::App& app, VigiasDeCarga& vigias, const std::string& rotulo, std::uint64_t vez,
                  bool segunda, std::chrono::milliseconds espera) {
  // The timer holds `app` and `vigias` by reference, so both must outlive it; the label is copied.
  vigias.agendar(espera, [&app, &vigias, rotulo, vez, segunda] {
    switch (olhar_carga(app, rotulo, vez, segunda)) {
      case Olhar::Recarregada:
        olhar_depois(app, vigias, rotulo, vez, true, PRAZO_DA_RECARGA);
        break;
      case Olhar::Lenta:
        // `segunda` is passed on unchanged, so a page slow after its reload is not granted another
        // one.
        olhar_depois(app, vigias, rotulo, vez, segunda, ENTRE_OLHARES);
        break;
      default:
        break;
    }
  });
}

// Call with the lock held. The slow mark goes first, because its number is read through the
// iterator that the second erase invalidates.
void encerrar(VigiasDeCarga& v, std::map<std::string, std::uint64_t>::iterator it) {
  v.lentas.erase(it->second);
  v.vez.erase(it);
}

}  // namespace

std::uint64_t nova_vigia(VigiasDeCarga& v, const std::string& rotulo) {
  std::lock_guard lk(v.trava);
  const std::uint64_t vez = ++v.ultima;
  // The replaced watch can no longer clean up after itself, since its looks end at the number
  // check, so its slow mark is dropped here.
  if (auto it = v.vez.find(rotulo); it != v.vez.end()) v.lentas.erase(it->second);
  v.vez[rotulo] = vez;
  return vez;
}

std::string motivo_da_parada(const framework::EstadoDaCarga& carga) {
  if (carga.falhou) return "a carga falhou";
  if (carga.sem_resposta >= PRAZO_SEM_RESPOSTA)
    return "o processo não responde há " + segundos(carga.sem_resposta);
  // The order of the tests matters: silence counts even with the document in place, but once it is
  // confirmed the document deadline no longer applies. Unconfirmed after 12 s, with the process
  // answering and nothing withheld, is still only slow.
  if (carga.confirmada) return {};
  if (carga.documento_retido) return "o documento pedido não veio";
  if (carga.desde_o_inicio >= PRAZO_SEM_DOCUMENTO)
    return "o documento não chegou em " + segundos(carga.desde_o_inicio);
  return {};
}

Olhar olhar_carga(framework::App& app, const std::string& rotulo, std::uint64_t vez, bool segunda) {
  auto& vigias = app.exigir<VigiasDeCarga>();
  std::unique_lock lk(vigias.trava);
  auto it = vigias.vez.find(rotulo);
  if (it == vigias.vez.end() || it->second != vez) return Olhar::Esquecida;
  framework::Janela* j = app.janela(rotulo);
  if (!j) {
    encerrar(vigias, it);
    return Olhar::Esquecida;
  }
  if (j->pagina_viva()) {
    encerrar(vigias, it);
    return Olhar::Viva;
  }
  const framework::EstadoDaCarga carga = j->estado_da_carga();
  const std::string motivo = motivo_da_parada(carga);
  if (motivo.empty()) {
    // Said once: the log tells a slow start from a blank window.
    if (vigias.lentas.insert(vez).second) {
      lk.unlock();
      platform::log_linha("[boot] a página de " + rotulo + " ainda não deu sinal (" +
                          (carga.confirmada ? "documento no lugar" : "documento a caminho") +
                          (carga.sem_resposta.count() > 0 ? ", processo calado há " + segundos(carga.sem_resposta)
                                                          : ", processo respondendo") +
                          ") — esperando");
    }
    return Olhar::Lenta;
  }
  // The second failure ends the watch. The first keeps it and clears only the slow mark, so
  // slowness after the reload is logged anew.
  if (segunda) encerrar(vigias, it);
  else vigias.lentas.erase(vez);
  lk.unlock();
  if (!segunda) {
    platform::log_linha("[boot] a página de " + rotulo + " não deu sinal em " + segundos(PRAZO_DA_CARGA) +
                        " — carregando de novo (" + motivo + ")");
    j->recarregar();
    return Olhar::Recarregada;
  }
  platform::log_linha("[boot] a página de " + rotulo + " não deu sinal nem carregada de novo (mais " +
                      segundos(PRAZO_DA_RECARGA) + ") — mostrando o erro na janela (" + motivo + ")");
  j->mostrar_falha(std::string(PAGINA_NAO_CARREGOU));
  return Olhar::Falhou;
}

void vigiar_carga(framework::App& app, const std::string& rotulo) {
  auto& vigias = app.exigir<VigiasDeCarga>();
  const std::uint64_t vez = nova_vigia(vigias, rotulo);
  olhar_depois(app, vigias, rotulo, vez, false, PRAZO_DA_CARGA);
}

}  // namespace janelas
