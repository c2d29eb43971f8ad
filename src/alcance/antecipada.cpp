#include "alcance/antecipada.hpp"

#include <chrono>
#include <utility>
#include <variant>

#include "alcance/raizes.hpp"
#include "framework/tarefas.hpp"

namespace alcance {

namespace {

// Long enough for the slowest start of the page; a text nobody asked for
// (a file the page does not read, say) is not kept for long.
constexpr std::chrono::milliseconds VALIDADE{20000};

bool mesmo_arquivo(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void largar(LeituraAntecipada& e) {
  e.caminho.clear();
  e.resposta.reset();
}

}  // namespace

void antecipar_leitura(const framework::App& app, const std::string& caminho) {
  auto* e = app.estado<LeituraAntecipada>();
  if (!e || caminho.empty()) return;
  {
    std::lock_guard lk(e->trava);
    largar(*e);
    e->caminho = caminho;
    e->pronta = false;
  }
  RaizesPermitidas* raizes = &raizes_de(app);
  framework::tarefas::bloqueante([e, raizes, caminho] {
    std::optional<framework::JsonEscrito> resposta;
    struct stat lido {};
    try {
      NaCerca aberto = abrir_na_cerca(caminho, *raizes);
      if (auto* ok = std::get_if<Aberto>(&aberto)) {
        lido = ok->arquivo.metadados();
        auto r = ler_arquivo_de_texto(caminho, *ok, *raizes);
        if (auto* p = std::get_if<FilePayload>(&r))
          resposta = framework::JsonEscrito{framework::json_texto(json(std::move(*p)))};
      }
    } catch (...) {
      // Whatever failed here, the page's own read meets again and reports;
      // a read waiting for this one must not wait forever.
      resposta.reset();
    }
    {
      std::lock_guard lk(e->trava);
      if (e->caminho == caminho && !e->pronta) {
        e->resposta = std::move(resposta);
        e->lido = lido;
        if (!e->resposta) largar(*e);
      }
      e->pronta = true;
    }
    e->pronta_cv.notify_all();
  });
  framework::tarefas::depois(VALIDADE, [e, caminho] {
    std::lock_guard lk(e->trava);
    if (e->caminho == caminho) largar(*e);
  });
}

std::optional<framework::JsonEscrito> tomar_leitura_antecipada(const framework::App& app,
                                                              const std::string& caminho) {
  auto* e = app.estado<LeituraAntecipada>();
  if (!e) return std::nullopt;
  std::optional<framework::JsonEscrito> resposta;
  struct stat lido {};
  {
    std::unique_lock lk(e->trava);
    if (e->caminho.empty()) return std::nullopt;
    if (e->caminho != caminho) {
      largar(*e);
      return std::nullopt;
    }
    e->pronta_cv.wait(lk, [e] { return e->pronta; });
    if (e->caminho != caminho) return std::nullopt;
    resposta = std::move(e->resposta);
    lido = e->lido;
    largar(*e);
  }
  if (!resposta) return std::nullopt;
  // Through the fence again, as a read now would go: the same file, unchanged
  // since it was read, or nothing.
  NaCerca agora = abrir_na_cerca(caminho, raizes_de(app));
  const auto* ok = std::get_if<Aberto>(&agora);
  if (!ok || ok->arquivo.pasta() || !mesmo_arquivo(ok->arquivo.metadados(), lido)) return std::nullopt;
  return resposta;
}

}  // namespace alcance
