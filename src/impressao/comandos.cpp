#include "impressao/comandos.hpp"

#include <cstdlib>
#include <string>

#include "alcance/cerca.hpp"
#include "alcance/raizes.hpp"
#include "framework/textos.hpp"
#include "impressao/pagina.hpp"
#include "impressao/textos.hpp"
#include "platform/log.hpp"

namespace impressao {

namespace {

using despacho::Argumentos;
using despacho::falha;
using despacho::Forma;
using despacho::Resultado;
using despacho::sucesso;
using despacho::TipoDeErro;

std::optional<std::string> pdf_da_automacao(const framework::App& app) {
  if (!app.sob_automacao()) return std::nullopt;
  const char* v = std::getenv(VARIAVEL_DO_PDF.data());
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// The folder of the document on screen, where a print to a file proposes
// to write: only that of a document the fence lets the window read.
std::optional<std::string> pasta_do_documento(framework::App& app, const std::string& documento) {
  if (documento.empty() || documento.front() != '/') return std::nullopt;
  alcance::RaizesPermitidas& raizes = alcance::raizes_de(app);
  if (!alcance::rede_permitida(documento, raizes) || alcance::dentro_das_raizes(documento, raizes))
    return std::nullopt;
  const std::size_t barra = documento.find_last_of('/');
  return barra == 0 ? "/" : documento.substr(0, barra);
}

// Runs on the main thread, which the print dialog needs; the dialog itself
// opens on a later turn, so the page has its answer before the user decides.
Resultado kl_print(const framework::Chamada& c, const Argumentos& a) {
  const Cabecalho cabecalho = ler_cabecalho(a);
  const Pagina pagina = ler_pagina(a);
  const std::string documento = a.texto_opcional("documento").value_or("");
  framework::Janela* j = c.app->janela(c.rotulo);
  if (!j) return falha(framework::JANELA_NAO_ENCONTRADA.com({c.rotulo}));
  std::optional<std::string> pdf = pdf_da_automacao(*c.app);
  const bool com_dialogo = !pdf;
  framework::App* app = c.app;
  auto recusa = j->imprimir(
      pedido(pagina, cabecalho, documento, pasta_do_documento(*c.app, documento), std::move(pdf)),
      [app, com_dialogo](std::optional<std::string> erro) {
        if (!erro) return;
        platform::log_linha("[impressao] falhou: " + platform::escapar_controles(*erro));
        // The page had its answer long ago: only a message can still tell the user.
        if (com_dialogo) app->informar(std::string(std::string_view(TITULO)), FALHOU.com({*erro}));
      });
  if (recusa) return falha(std::move(*recusa));
  return sucesso();
}

}  // namespace

const std::vector<despacho::Comando>& comandos() {
  static const std::vector<despacho::Comando> v = {
      {"kl_print", Forma::Principal, TipoDeErro::Texto, kl_print},
  };
  return v;
}

}  // namespace impressao
