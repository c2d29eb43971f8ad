/*
 * Exposes the writing feature as named commands that a dispatcher can call. A handler reads its
 * arguments, hands the work to the matching function with the app and often the caller's label,
 * and turns the outcome into a success value or a failure. Arguments are read before any state is
 * changed, and a malformed one is refused without returning to the handler. Lasting state sits in
 * the app's EstadoEscrita and preferences, not here; the table at the end ties each name to its
 * handler, form and error type.
 */
#include "escrita/comandos.hpp"

#include <chrono>
#include <limits>

#include "escrita/textos.hpp"
#include "alcance/cerca.hpp"
#include "alcance/ilegivel.hpp"
#include "codificacao/decodificar.hpp"
#include "escrita/diff.hpp"
#include "escrita/leitura_com_prazo.hpp"
#include "escrita/lugar.hpp"
#include "escrita/rascunhos.hpp"
#include "escrita/salvar_como.hpp"

#include "escrita/erro.hpp"
#include "escrita/estado.hpp"
#include "escrita/fechamento.hpp"
#include "escrita/gravar.hpp"
#include "escrita/permissao.hpp"
#include "platform/log.hpp"
#include "prefs/prefs.hpp"

namespace escrita {
namespace {

using framework::Json;

// ErroEscrita values leave the handlers through here, so the marking is the same for each command.
despacho::Resultado falha(const ErroEscrita& e) { return despacho::falha(marcado(e)); }

// A record of the call read strictly: an object member by member (unknown
// members ignored), or an array by position in declaration order.
class Registro {
 public:
  // Keeps references to the arguments and to the JSON value, so a Registro must not outlive
  // either. The order of campos gives the array form its meaning: for a base, [12.5, 40, "ab"] is
  // modified 12.5, size 40 and hash "ab". A longer array is refused here; a shorter one is
  // accepted, and its missing tail counts as absent members.
  Registro(const despacho::Argumentos& a, std::string_view chave, const Json& v, std::vector<std::string_view> campos)
      : a_(a), chave_(chave), v_(v), campos_(std::move(campos)) {
    if (!v.is_object() && !v.is_array())
      a_.recusar(chave_, "invalid type: " + despacho::descrever_valor_json(v) + ", expected a map");
    if (v.is_array() && v.size() > campos_.size())
      a_.recusar(chave_, "invalid length " + std::to_string(v.size()) + ", expected at most " +
                             std::to_string(campos_.size()) + " elements in sequence");
  }

  // Returns null only for an absent optional member; a required one is refused instead, so callers
  // that pass true may dereference at once. A member that is present with the value null is
  // returned as found.
  const Json* campo(std::string_view nome, bool obrigatorio) const {
    const Json* r = nullptr;
    if (v_.is_object()) {
      auto it = v_.find(nome);
      if (it != v_.end()) r = &*it;
    } else {
      // The search has no end test: nome must be one of the names given to the constructor.
      std::size_t i = 0;
      while (campos_[i] != nome) ++i;
      // In an array of 2 elements the third name has index 2, so it stays null and is handled as
      // absent.
      if (i < v_.size()) r = &v_[i];
    }
    if (!r && obrigatorio) a_.recusar(chave_, "missing field `" + std::string(nome) + "`");
    return r;
  }
  // Being noreturn, it lets callers check the type and then read the value with no else branch.
  [[noreturn]] void tipo(const Json& achado, std::string_view esperado) const {
    a_.recusar(chave_, "invalid type: " + despacho::descrever_valor_json(achado) + ", expected " + std::string(esperado));
  }
  std::string texto(std::string_view nome) const {
    const Json& j = *campo(nome, true);
    if (!j.is_string()) tipo(j, "a string");
    return j.get<std::string>();
  }
  // Absent means false, but an explicit null is not a boolean and is refused.
  bool booleano(std::string_view nome) const {
    const Json* j = campo(nome, false);
    if (!j) return false;
    if (!j->is_boolean()) tipo(*j, "a boolean");
    return j->get<bool>();
  }
  const despacho::Argumentos& a_;
  std::string_view chave_;
  const Json& v_;
  std::vector<std::string_view> campos_;
};

// The members are read in declaration order, so with several bad ones the first is the one
// reported.
BaseEscrita ler_base(const despacho::Argumentos& a) {
  Registro r(a, "base", *a.bruto("base", true), {"modified", "size", "hash"});
  BaseEscrita b;
  const Json& m = *r.campo("modified", true);
  // A whole number is accepted too and converted to double.
  if (!m.is_number()) r.tipo(m, "f64");
  b.modified = m.get<double>();
  const Json& s = *r.campo("size", true);
  // A value with a fraction part, even 40.0, is not an integer in JSON terms and is refused.
  if (!s.is_number_integer()) r.tipo(s, "u64");
  // The sign is tested before the conversion below, which would turn -1 into 18446744073709551615.
  // The test for unsigned comes first because such a value may not fit the signed type.
  if (!s.is_number_unsigned() && s.get<std::int64_t>() < 0)
    a.recusar("base", "invalid value: " + despacho::descrever_valor_json(s) + ", expected u64");
  b.size = s.get<std::uint64_t>();
  b.hash = r.texto("hash");
  return b;
}

// The opcoes argument itself is required, though its members may be left out: an empty object
// gives three false flags and no recriar.
OpcoesEscrita ler_opcoes(const despacho::Argumentos& a) {
  Registro r(a, "opcoes", *a.bruto("opcoes", true), {"aceitar_eol_misto", "salvar_como_utf8", "sobrescrever", "recriar"});
  OpcoesEscrita o;
  o.aceitar_eol_misto = r.booleano("aceitar_eol_misto");
  o.salvar_como_utf8 = r.booleano("salvar_como_utf8");
  o.sobrescrever = r.booleano("sobrescrever");
  const Json* rec = r.campo("recriar", false);
  // A null recriar means the same as an absent one.
  if (rec && !rec->is_null()) {
    // The nested record is refused under "opcoes" too, the name of the argument it came in. Here
    // encoding and eol are required, and only bom may be absent.
    Registro f(a, "opcoes", *rec, {"encoding", "bom", "eol"});
    FormatoAba formato;
    formato.encoding = f.texto("encoding");
    formato.bom = f.booleano("bom");
    const std::string eol = f.texto("eol");
    const auto fim = fim_pelo_nome(eol);
    if (!fim)
      a.recusar("opcoes", "unknown variant `" + eol + "`, expected one of `lf`, `crlf`, `cr`, `misto`");
    formato.eol = *fim;
    // Set only once its three members have been read, so recriar is either absent or complete.
    o.recriar = formato;
  }
  return o;
}

despacho::Resultado kl_set_dirty(const framework::Chamada& c, const despacho::Argumentos& a) {
  std::string caminho = a.texto("path");
  bool valor = a.booleano("valor");
  // Without an EstadoEscrita there is nothing to mark, and the call still succeeds. The arguments
  // were read earlier, so a malformed call is refused even then.
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) marcar_suja(*e, c.rotulo, caminho, valor, alcance::raizes_de(*c.app));
  return despacho::sucesso();
}

despacho::Resultado kl_close_ack(const framework::Chamada& c, const despacho::Argumentos&) {
  // Acknowledging and cancelling act on the calling label alone, so one caller does not answer for
  // another.
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) reconhecer_pedido(*e, c.rotulo);
  return despacho::sucesso();
}

despacho::Resultado kl_close_cancelled(const framework::Chamada& c, const despacho::Argumentos&) {
  if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) encerrar_pergunta(*e, c.rotulo);
  return despacho::sucesso();
}

despacho::Resultado kl_close_confirmed(const framework::Chamada& c, const despacho::Argumentos&) {
  // Unlike the acknowledgement and the cancellation, this passes the whole app along with the
  // label and does not look up EstadoEscrita first.
  confirmar_fechamento(*c.app, c.rotulo);
  return despacho::sucesso();
}

despacho::Resultado kl_quit_confirmed(const framework::Chamada& c, const despacho::Argumentos&) {
  // Takes no label: the discard covers the whole app, not just the caller.
  descartar_todos(*c.app);
  return despacho::sucesso();
}

despacho::Resultado kl_edit_begin(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  const std::optional<std::string> raiz = a.texto_opcional("raiz");
  // comecar_edicao returns an error or nothing, and nothing means that editing began. An absent
  // raiz is passed on as absent, not as an empty string.
  if (auto e = comecar_edicao(*c.app, c.rotulo, path, raiz)) return falha(*e);
  return despacho::sucesso();
}

// Turning edit off also takes back every folder and file the user unlocked,
// so turning it on again asks again; claims held meanwhile stay.
despacho::Resultado kl_set_edit_enabled(const framework::Chamada& c, const despacho::Argumentos& a) {
  const bool valor = a.booleano("valor");
  // Preferences are demanded, while EstadoEscrita below is only looked up and may be absent.
  prefs::Estado& p = c.app->exigir<prefs::Estado>();
  // A failed write is logged by the preferences and fails the call, so the
  // page can put its switch back.
  auto alterado = prefs::alterar(p, [valor](prefs::Prefs& pr) { pr.editar_habilitado = valor; });
  // Leaving here before the clearing keeps the two in step: if the setting was not changed, the
  // unlocks stay as well.
  if (!alterado.ok()) return despacho::falha(alterado.erro());
  if (!valor)
    if (EstadoEscrita* e = c.app->estado<EstadoEscrita>()) {
      // The lock covers just the clearing and is released before the log line is written.
      std::lock_guard lk(e->desbloqueados.trava);
      e->desbloqueados.dados.clear();
    }
  platform::log_linha(std::string("[escrita] edição no app ") + (valor ? "ligada" : "desligada (desbloqueios revogados)"));
  return despacho::sucesso();
}

despacho::Resultado kl_edit_end(const framework::Chamada& c, const despacho::Argumentos& a) {
  // Has no failure to report: once the path is read, the call succeeds.
  terminar_edicao(*c.app, c.rotulo, a.texto("path"));
  return despacho::sucesso();
}

despacho::Resultado kl_write_file(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  const std::string texto = a.texto("texto");
  // Both records are checked in full before salvar runs, so a malformed call never starts a save.
  const BaseEscrita base = ler_base(a);
  const OpcoesEscrita opcoes = ler_opcoes(a);
  Gravacao g = salvar(*c.app, c.rotulo, path, texto, base, opcoes);
  if (auto* e = std::get_if<ErroEscrita>(&g)) return falha(*e);
  return despacho::sucesso(json(std::get<ResultadoEscrita>(g)));
}

// The counterpart of the eol check in ler_opcoes for an argument that stands on its own: the
// refusal carries its own key. `misto` is accepted here as well.
FimDeLinha ler_fim(const despacho::Argumentos& a, std::string_view chave) {
  const std::string eol = a.texto(chave);
  const auto fim = fim_pelo_nome(eol);
  if (!fim) a.recusar(chave, "unknown variant `" + eol + "`, expected one of `lf`, `crlf`, `cr`, `misto`");
  return *fim;
}

despacho::Resultado kl_draft_get(const framework::Chamada& c, const despacho::Argumentos& a) {
  auto r = ler_rascunho(*c.app, a.texto("path"));
  if (auto* e = std::get_if<ErroEscrita>(&r)) return falha(*e);
  const auto& rascunho = std::get<std::optional<Rascunho>>(r);
  // No draft is a success with null, which keeps it apart from a draft that could not be read.
  return despacho::sucesso(rascunho ? json(*rascunho) : Json(nullptr));
}

despacho::Resultado kl_draft_discard(const framework::Chamada& c, const despacho::Argumentos& a) {
  // c.ordem goes along with both draft changes, this one and kl_draft_save; the read in
  // kl_draft_get does not pass it.
  if (auto e = descartar_rascunho(*c.app, a.texto("path"), c.ordem)) return falha(*e);
  return despacho::sucesso();
}

despacho::Resultado kl_draft_save(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  const std::string texto = a.texto("texto");
  const std::string base_hash = a.texto("base_hash");
  const bool descartado = a.booleano("descartado");
  // As with the discard, a returned value is an error and an empty one means success.
  if (auto e = salvar_rascunho(*c.app, c.rotulo, path, texto, base_hash, descartado, c.ordem)) return falha(*e);
  return despacho::sucesso();
}

// kl_diff's work: the disk version, read within its deadline, against the
// editor's text, both with LF breaks.
std::variant<std::string, ErroEscrita> comparar_com_disco(framework::App& app, const std::string& path,
                                                          const std::string& texto) {
  // Read through the folder the fence opened: the path text, looked up
  // again, could lead elsewhere by now.
  alcance::LugarNaCerca aberto = alcance::abrir_lugar_na_cerca(path, alcance::raizes_de(app), false);
  // Being refused by the fence and being unreachable are kept apart: the first says only that the
  // path is outside, the second carries the system's error for the path.
  if (std::holds_alternative<alcance::Recusado>(aberto)) return ForaDaCerca{};
  if (auto* falta = std::get_if<alcance::Inalcancavel>(&aberto)) return sem_arquivo(path, falta->erro);
  // Tested after the fence, so a path outside it is reported as such whatever the text's size, and
  // before the read, so an oversized text costs no disk access.
  if (texto.size() > TETO_DO_TEXTO) return MuitoGrande{};
  // The opened place is moved into the reader, so aberto must not be used after this line.
  Leitura lida = ler_com_prazo(lugar_de(std::move(std::get<alcance::LugarAberto>(aberto))), ganchos_de(app));
  // Running out of time is an outcome of its own, reported as Nuvem and not as a read error.
  if (std::holds_alternative<SemResposta>(lida)) return Nuvem{};
  if (auto* e = std::get_if<ErroEscrita>(&lida)) return *e;
  // The decoder gets the bytes alone, without a label from the page. They are moved out, which
  // leaves lida without its content.
  const std::string disco = codificacao::decodificar_bytes(std::move(std::get<ArquivoLido>(lida).bytes)).texto;
  // Without this, a CR LF file against LF editor text would differ on every line; "a\r\n" and
  // "a\n" both become "a\n" and compare equal. The clock is passed as a function, so the diff can
  // ask for the time while it works.
  return diff_unificado(normalizar_fins_de_linha(disco, FimDeLinha::lf), normalizar_fins_de_linha(texto, FimDeLinha::lf),
                        [] { return std::chrono::steady_clock::now(); });
}

despacho::Resultado kl_diff(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  const std::string texto = a.texto("texto");
  auto r = comparar_com_disco(*c.app, path, texto);
  if (auto* e = std::get_if<ErroEscrita>(&r)) return falha(*e);
  return despacho::sucesso(std::get<std::string>(r));
}

despacho::Resultado kl_write_file_as(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string texto = a.texto("texto");
  // Only a suggested name comes from the page; no destination path is among the arguments, so
  // salvar_como has to settle it.
  const std::string nome_sugerido = a.texto("nome_sugerido");
  const std::string encoding = a.texto("encoding");
  const bool bom = a.booleano("bom");
  const FimDeLinha eol = ler_fim(a, "eol");
  auto r = salvar_como(*c.app, c.rotulo, texto, nome_sugerido, encoding, bom, eol);
  if (auto* e = std::get_if<ErroEscrita>(&r)) return falha(*e);
  const auto& feito = std::get<std::optional<ResultadoSalvarComo>>(r);
  // An empty result is a success with null: nothing was saved, yet nothing failed.
  return despacho::sucesso(feito ? json(*feito) : Json(nullptr));
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. kl_set_edit_enabled alone declares TipoDeErro::Texto, because its failure is the
// text from the preferences and not a marked ErroEscrita. A new handler needs its entry here, with
// the error type that matches what it returns.
const std::vector<despacho::Comando>& comandos() {
  static const std::vector<despacho::Comando> v = {
      {"kl_set_dirty", despacho::Forma::Imediato, despacho::TipoDeErro::Escrita, kl_set_dirty},
      {"kl_close_ack", despacho::Forma::Imediato, despacho::TipoDeErro::Escrita, kl_close_ack},
      {"kl_close_cancelled", despacho::Forma::Imediato, despacho::TipoDeErro::Escrita, kl_close_cancelled},
      {"kl_close_confirmed", despacho::Forma::Imediato, despacho::TipoDeErro::Escrita, kl_close_confirmed},
      {"kl_quit_confirmed", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_quit_confirmed},
      {"kl_edit_begin", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_edit_begin},
      {"kl_set_edit_enabled", despacho::Forma::Imediato, despacho::TipoDeErro::Texto, kl_set_edit_enabled},
      {"kl_edit_end", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_edit_end},
      {"kl_write_file", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_write_file},
      {"kl_draft_get", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_draft_get},
      {"kl_draft_discard", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_draft_discard},
      {"kl_draft_save", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_draft_save},
      {"kl_diff", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_diff},
      {"kl_write_file_as", despacho::Forma::Bloqueante, despacho::TipoDeErro::Escrita, kl_write_file_as},
  };
  return v;
}

}  // namespace escrita
