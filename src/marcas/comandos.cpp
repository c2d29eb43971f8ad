#include "marcas/comandos.hpp"

#include "marcas/armazenar.hpp"

namespace marcas {
namespace {

using framework::Json;

despacho::Resultado falha(const ErroMarcas& e) { return despacho::falha(marcado(e)); }

despacho::Resultado resposta(Documento d) {
  if (auto* e = std::get_if<ErroMarcas>(&d)) return falha(*e);
  return despacho::sucesso(json_do_documento(std::get<MarksDoc>(d)));
}

MarksDoc ler_doc(const despacho::Argumentos& a) {
  try {
    return documento_de_json(*a.bruto("doc", true));
  } catch (const FormatoInvalido& e) {
    a.recusar("doc", e.what());
  }
}

despacho::Resultado kl_marks_get(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  return resposta(ler_marcas(*c.app, path));
}

despacho::Resultado kl_marks_save(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  MarksDoc doc = ler_doc(a);
  return resposta(salvar_marcas(*c.app, path, std::move(doc)));
}

despacho::Resultado kl_marks_adopt(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string de = a.texto("de");
  const std::string para = a.texto("para");
  return resposta(adotar_marcas(*c.app, de, para));
}

despacho::Resultado kl_marks_clear_all(const framework::Chamada& c, const despacho::Argumentos&) {
  auto r = apagar_todas(*c.app);
  if (auto* e = std::get_if<ErroMarcas>(&r)) return falha(*e);
  return despacho::sucesso(std::get<bool>(r));
}

}  // namespace

const std::vector<despacho::Comando>& comandos() {
  using despacho::Forma;
  using despacho::TipoDeErro;
  static const std::vector<despacho::Comando> v = {
      {"kl_marks_get", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_get},
      {"kl_marks_save", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_save},
      {"kl_marks_adopt", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_adopt},
      {"kl_marks_clear_all", Forma::Bloqueante, TipoDeErro::Marcas, kl_marks_clear_all},
  };
  return v;
}

}  // namespace marcas
