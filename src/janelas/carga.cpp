#include "janelas/carga.hpp"

#include "framework/tarefas.hpp"
#include "janelas/textos.hpp"
#include "platform/log.hpp"

namespace janelas {

std::uint64_t nova_vigia(VigiasDeCarga& v, const std::string& rotulo) {
  std::lock_guard lk(v.trava);
  const std::uint64_t vez = ++v.ultima;
  v.vez[rotulo] = vez;
  return vez;
}

Olhar olhar_carga(framework::App& app, const std::string& rotulo, std::uint64_t vez, bool segunda) {
  auto& vigias = app.exigir<VigiasDeCarga>();
  framework::Janela* j = nullptr;
  {
    std::lock_guard lk(vigias.trava);
    auto it = vigias.vez.find(rotulo);
    if (it == vigias.vez.end() || it->second != vez) return Olhar::Esquecida;
    j = app.janela(rotulo);
    if (!j || j->pagina_viva() || segunda) vigias.vez.erase(it);
  }
  if (!j) return Olhar::Esquecida;
  if (j->pagina_viva()) return Olhar::Viva;
  const auto segundos = [](std::chrono::milliseconds p) { return std::to_string(p.count() / 1000) + "s"; };
  if (!segunda) {
    platform::log_linha("[boot] a página de " + rotulo + " não deu sinal em " + segundos(PRAZO_DA_CARGA) +
                        " — carregando de novo");
    j->recarregar();
    return Olhar::Recarregada;
  }
  platform::log_linha("[boot] a página de " + rotulo + " não deu sinal nem carregada de novo (mais " +
                      segundos(PRAZO_DA_RECARGA) + ") — mostrando o erro na janela");
  j->mostrar_falha(std::string(PAGINA_NAO_CARREGOU));
  return Olhar::Falhou;
}

void vigiar_carga(framework::App& app, const std::string& rotulo) {
  auto& vigias = app.exigir<VigiasDeCarga>();
  const std::uint64_t vez = nova_vigia(vigias, rotulo);
  vigias.agendar(PRAZO_DA_CARGA, [&app, &vigias, rotulo, vez] {
    if (olhar_carga(app, rotulo, vez, false) != Olhar::Recarregada) return;
    vigias.agendar(PRAZO_DA_RECARGA, [&app, rotulo, vez] { olhar_carga(app, rotulo, vez, true); });
  });
}

}  // namespace janelas
