/*
 * Decides whether a window may edit a file and records that it does. comecar_edicao runs the whole
 * sequence: fence, denied list, other windows' claims, the user's question, the unlock, and last
 * the claim itself, which terminar_edicao removes. Unlocks and claims sit in EstadoEscrita, each
 * set under its own lock, and the claims are keyed through chave_de_caminho. conferir_permissao
 * repeats the decision without asking anything, answering from the unlocks, the preference and the
 * denied list.
 */
#include "escrita/permissao.hpp"

#include <algorithm>
#include <mutex>

#include "alcance/cerca.hpp"
#include "alcance/ilegivel.hpp"
#include "alcance/escrita_negada.hpp"
#include "alcance/raizes.hpp"
#include "alcance/repositorio.hpp"
#include "escrita/trava.hpp"
#include "platform/caminho.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"
#include "platform/pasta_pessoal.hpp"
#include "platform/texto_do_caminho.hpp"
#include "prefs/prefs.hpp"

namespace escrita {
namespace {

std::string plano(std::string_view c) { return platform::escapar_controles(platform::texto_do_caminho(c)); }

// The one place that reads the allowed folders.
std::vector<std::string> pastas_permitidas(alcance::RaizesPermitidas& r) {
  // Returns a copy, so the lock is already released when the caller normalises and compares paths.
  std::lock_guard lk(r.trava);
  return r.pastas;
}

// The home folder as $HOME names it and as the user's account does: a $HOME
// pointed elsewhere must not leave the real one open to a folder unlock.
std::vector<std::string> pastas_pessoais(alcance::RaizesPermitidas& r) {
  std::vector<std::string> casas;
  for (const auto& casa : {platform::pasta_pessoal(), platform::pasta_pessoal_da_conta()}) {
    if (!casa) continue;
    std::string n = alcance::normalizar(*casa, r);
    if (std::find(casas.begin(), casas.end(), n) == casas.end()) casas.push_back(std::move(n));
  }
  return casas;
}

// The home is tested relative to the path, not the other way round: with the home at /home/u, both
// /home/u and /home match, while /home/u/proj does not and stays unlockable.
bool guarda_pasta_pessoal(std::string_view caminho, const std::vector<std::string>& casas) {
  return std::any_of(casas.begin(), casas.end(),
                     [&](const std::string& c) { return alcance::relativo_a(c, caminho).has_value(); });
}

std::string nome_final(std::string_view caminho) {
  const auto c = platform::componentes(caminho);
  // A path with no named component is returned whole, so the question never shows an empty name.
  return c.nomes.empty() ? std::string(caminho) : std::string(c.nomes.back());
}

}  // namespace

bool edicao_habilitada(framework::App& app) {
  prefs::Estado* p = app.estado<prefs::Estado>();
  return p && prefs::ler(*p).editar_habilitado;
}

bool esta_desbloqueado(EstadoEscrita& e, std::string_view caminho, alcance::RaizesPermitidas& r) {
  // The homes are worked out before the lock is taken, so the lock covers only the scan of the
  // entries.
  const std::vector<std::string> casas = pastas_pessoais(r);
  std::lock_guard lk(e.desbloqueados.trava);
  for (const auto& d : e.desbloqueados.dados)
    if (platform::dentro_de(caminho, d) && !guarda_pasta_pessoal(d, casas)) return true;
  return false;
}

bool desbloquear(EstadoEscrita& e, const std::string& caminho, alcance::RaizesPermitidas& r) {
  // Refusal is decided before the set is touched. The false result matters to comecar_edicao,
  // which then unlocks the file alone.
  if (guarda_pasta_pessoal(caminho, pastas_pessoais(r))) {
    platform::log_linha("[escrita] desbloqueio do $HOME ou do que o contém recusado: " + plano(caminho));
    return false;
  }
  std::lock_guard lk(e.desbloqueados.trava);
  e.desbloqueados.dados.insert(chave_de_caminho(caminho));
  return true;
}

std::optional<ErroEscrita> conferir_permissao(framework::App& app, EstadoEscrita* e, const std::string& caminho) {
  const bool desbloqueado = e && esta_desbloqueado(*e, caminho, alcance::raizes_de(app));
  const bool habilitada = edicao_habilitada(app);
  const bool negado = escrita_negada(caminho, alcance::raizes_de(app));
  // The order of these tests decides which refusal the user sees: a denied path is reported as
  // such even when editing is off, and a missing unlock only when nothing else stands in the way.
  // A null state counts as not unlocked.
  if (negado) return CaminhoNegado{};
  if (!habilitada) return EdicaoDesligada{};
  if (!desbloqueado) return NaoDesbloqueado{};
  return std::nullopt;
}

bool raiz_do_front_aceita(std::string_view caminho, std::string_view pasta, alcance::RaizesPermitidas& r) {
  const std::vector<std::string> permitidas = pastas_permitidas(r);
  // Both sides are normalised first, since the containment test and the comparisons below work on
  // the paths as given to them.
  const std::string c = alcance::normalizar(caminho, r);
  const std::string p = alcance::normalizar(pasta, r);
  if (!platform::dentro_de(c, p)) return false;
  // The proposal must equal an allowed folder, not merely lie in one: with /w allowed, /w/app
  // passes only if it is the repository root of the path.
  for (const auto& f : permitidas)
    if (platform::mesmo_caminho(f, p)) return true;
  const auto repo = alcance::raiz_do_repositorio(c, r);
  return repo && platform::mesmo_caminho(alcance::normalizar(*repo, r), p);
}

AlvoDesbloqueio alvo_do_desbloqueio(const std::string& arquivo, const std::optional<std::string>& proposta,
                                    alcance::RaizesPermitidas& r) {
  // The page's folder goes in before the repository root; the tie rule further down depends on
  // this order.
  std::vector<std::string> candidatas;
  if (proposta) {
    if (raiz_do_front_aceita(arquivo, *proposta, r)) candidatas.push_back(alcance::normalizar(*proposta, r));
    else platform::log_linha("[escrita] raiz do front recusada: " + platform::escapar_controles(*proposta));
  }
  if (auto repo = alcance::raiz_do_repositorio(arquivo, r)) candidatas.push_back(alcance::normalizar(*repo, r));
  const std::vector<std::string> casas = pastas_pessoais(r);
  // Homes are dropped before the deepest is chosen, so a repository rooted at the home cannot push
  // out a usable folder proposed by the page.
  std::erase_if(candidatas, [&](const std::string& c) {
    if (!guarda_pasta_pessoal(c, casas)) return false;
    platform::log_linha("[escrita] raiz de desbloqueio é o $HOME ou o contém, libera só o arquivo: " + plano(c));
    return true;
  });
  // Points into candidatas, which must not change from here until the result is built.
  const std::string* melhor = nullptr;
  std::size_t mais = 0;
  for (const auto& c : candidatas) {
    if (!platform::dentro_de(arquivo, c)) continue;
    // Depth is the number of path components: /w/app counts 2 and beats /w with 1, giving the
    // narrower unlock.
    const std::size_t n = platform::componentes(c).nomes.size();
    // On equal depth the later one, the repository root, wins.
    if (!melhor || n >= mais) {
      melhor = &c;
      mais = n;
    }
  }
  if (!melhor) return {arquivo, true};
  // The second field is true when the chosen root is the file's own path, so the question then
  // speaks of one file and not of a folder.
  return {*melhor, platform::mesmo_caminho(*melhor, arquivo)};
}

framework::Pergunta pergunta_de_desbloqueio(bool desligada, const AlvoDesbloqueio& alvo, bool pt) {
  const std::string exibido = platform::texto_do_caminho(alvo.caminho);
  // The short form names a file by its last component, the long form by its full path; for a
  // folder both are the same text.
  const std::string curta = alvo.arquivo ? "“" + platform::texto_do_caminho(nome_final(alvo.caminho)) + "”"
                                         : (pt ? "arquivos de “" : "files in “") + exibido + "”";
  const std::string longa = alvo.arquivo ? "“" + exibido + "”" : curta;
  framework::Pergunta p;
  if (desligada) {
    p.titulo = pt ? "Permitir editar arquivos neste app?" : "Allow editing files in this app?";
    p.texto = pt ? "Você continua podendo abrir no editor externo. Isto libera " + longa + " até fechar o Kelvaro."
                 : "You can still open in the external editor. This unlocks " + longa + " until Kelvaro closes.";
  } else {
    p.titulo = "Kelvaro";
    p.texto = pt ? "Permitir editar " + curta + " até fechar o Kelvaro?" : "Allow editing " + curta + " until Kelvaro closes?";
    // The short form hides where the file lies, so the full path is added on a line of its own.
    if (alvo.arquivo) p.texto += (pt ? "\n\nArquivo: " : "\n\nFile: ") + exibido;
  }
  p.confirmar = pt ? "Permitir" : "Allow";
  p.cancelar = pt ? "Agora não" : "Not now";
  return p;
}

std::optional<std::string> outra_janela_editando(EstadoEscrita& e, const std::string& caminho, const std::string& rotulo) {
  std::lock_guard lk(e.edicoes.trava);
  auto it = e.edicoes.dados.find(chave_de_caminho(caminho));
  // A claim under the caller's own label is no conflict. The lock ends with this call, so the
  // answer may be outdated by the time it is used.
  if (it != e.edicoes.dados.end() && it->second != rotulo) return it->second;
  return std::nullopt;
}

std::optional<ErroEscrita> comecar_edicao(framework::App& app, const std::string& rotulo, const std::string& caminho,
                                          const std::optional<std::string>& raiz) {
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(app);
  alcance::NaCerca aberto = alcance::abrir_na_cerca(caminho, raizes);
  if (std::holds_alternative<alcance::Recusado>(aberto)) return ForaDaCerca{};
  if (auto* falta = std::get_if<alcance::Inalcancavel>(&aberto)) {
    if (auto t = alcance::recusa_de_nome_ilegivel(caminho, falta->erro)) return Io{*t};
    return ArquivoSumiu{};
  }
  const alcance::Aberto& achado = std::get<alcance::Aberto>(aberto);
  // Edit mode opens on a file: a folder is unlocked only as the project
  // folder a file's question names, never through the question for a file.
  if (achado.arquivo.pasta()) {
    platform::log_linha("[escrita] edição recusada, é uma pasta: " + plano(achado.canonico));
    return Io{platform::idioma_eh_portugues() ? std::string(E_UMA_PASTA) : std::string(E_UMA_PASTA_EN)};
  }
  // From here on the fence's canonical path is used, not the text the page sent, so the denied
  // list, the unlock and the claim all speak of the same file.
  const std::string arquivo = achado.canonico;
  if (escrita_negada(arquivo, raizes)) {
    platform::log_linha("[escrita] negado (lista nominal): " + plano(arquivo));
    return CaminhoNegado{};
  }
  EstadoEscrita* e = &app.exigir<EstadoEscrita>();
  // Another window's file is refused before the user is asked anything.
  if (auto outra = outra_janela_editando(*e, arquivo, rotulo)) return JaEmEdicao{*outra};
  const bool habilitada = edicao_habilitada(app);
  // Either missing condition leads to the question: a file that is already unlocked is asked about
  // again if the preference has been switched off since.
  if (!habilitada || !esta_desbloqueado(*e, arquivo, raizes)) {
    const AlvoDesbloqueio alvo = alvo_do_desbloqueio(arquivo, raiz, raizes);
    const framework::Pergunta p = pergunta_de_desbloqueio(!habilitada, alvo, platform::idioma_eh_portugues());
    if (!app.perguntar(p)) {
      platform::log_linha("[escrita] desbloqueio recusado pelo usuário: " + plano(arquivo));
      return NaoDesbloqueado{};
    }
    if (!habilitada)
      if (prefs::Estado* pe = app.estado<prefs::Estado>())
        // The user has just said yes: the unlock goes ahead for this run even
        // if the switch could not be stored (prefs logs why).
        (void)prefs::alterar(*pe, [](prefs::Prefs& pr) { pr.editar_habilitado = true; });
    platform::log_linha("[escrita] desbloqueado até fechar: " + plano(alvo.caminho));
    // If the chosen target is refused as a home folder, the file itself is unlocked in its place.
    if (!desbloquear(*e, alvo.caminho, raizes)) desbloquear(*e, arquivo, raizes);
  }
  std::lock_guard lk(e->edicoes.trava);
  // The claims were not locked while the question was open, so another window may have taken the
  // file. Looking up and claiming happen in one step under the lock: the first window keeps it,
  // and a repeated begin from the same window succeeds without changing anything.
  auto [it, novo] = e->edicoes.dados.try_emplace(chave_de_caminho(arquivo), rotulo);
  if (!novo && it->second != rotulo) return JaEmEdicao{it->second};
  return std::nullopt;
}

void terminar_edicao(framework::App& app, const std::string& rotulo, const std::string& caminho) {
  EstadoEscrita& e = app.exigir<EstadoEscrita>();
  // The claim was stored under the canonical path, so the path is normalised before its key is
  // built.
  const std::string chave = chave_de_caminho(alcance::normalizar(caminho, alcance::raizes_de(app)));
  std::lock_guard lk(e.edicoes.trava);
  auto it = e.edicoes.dados.find(chave);
  // Only the holder's label removes the claim; a late end from another window leaves it alone. The
  // unlock is not touched, so editing again need not ask.
  if (it != e.edicoes.dados.end() && it->second == rotulo) e.edicoes.dados.erase(it);
}

}  // namespace escrita
