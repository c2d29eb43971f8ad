/*
 * Answers the page's reading commands: a handler takes its arguments from the call, passes the
 * path or roots to the fence, a reader, the search or a picker, and turns the variant that comes
 * back into a success or a failure. The handlers keep no state between calls; those that judge
 * paths fetch the allowed roots from the application each time. Paths are never opened here by
 * name: kl_stat, kl_are_dirs and kl_read_dir work on what the fence opened. The table at the end
 * ties each command name to its handler and to the kind of error its failures carry.
 */
#include "alcance/comandos.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "alcance/antecipada.hpp"
#include "alcance/busca.hpp"
#include "alcance/cerca.hpp"
#include "alcance/leitura.hpp"
#include "alcance/listagem.hpp"
#include "alcance/seletores.hpp"
#include "framework/memoria.hpp"
#include "framework/textos.hpp"
#include "platform/arquivo_regular.hpp"

namespace alcance {

namespace {

// 1,048,576 bytes, compared with the size in the payload and only when the answer carries `desde`;
// a file answered whole never triggers the release.
constexpr std::uint64_t GRANDE_PARA_DEVOLVER = 1u << 20;

// {tamanho, hash} of what the page already holds of the file, when it sent
// them; anything else is no such thing, and the file is answered whole.
std::optional<JaLido> ja_lido(const despacho::Argumentos& a) {
  const framework::Json* v = a.bruto("desde", false);
  if (!v || !v->is_object() || !v->contains("tamanho") || !v->contains("hash")) return std::nullopt;
  const framework::Json& tamanho = v->at("tamanho");
  const framework::Json& hash = v->at("hash");
  // Both types are checked before either value is read, so a negative size or a hash sent as a
  // number leads to a whole read, not to an error.
  if (!tamanho.is_number_unsigned() || !hash.is_string()) return std::nullopt;
  return JaLido{tamanho.get<std::uint64_t>(), hash.get<std::string>()};
}

despacho::Resultado kl_read_file(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  const std::optional<JaLido> desde = ja_lido(a);
  // An answer prepared ahead is taken only when the page sent no usable `desde`. It goes back as
  // it is, and ler_arquivo_de_texto is not called.
  if (!desde) {
    if (auto antecipada = tomar_leitura_antecipada(*c.app, path)) return despacho::sucesso(std::move(*antecipada));
  }
  auto r = ler_arquivo_de_texto(path, raizes_de(*c.app), desde);
  // The bytes of a large file, read whole and freed already when only what
  // followed them goes back, go back to the system too.
  if (const auto* p = std::get_if<FilePayload>(&r); p && p->desde && p->size >= GRANDE_PARA_DEVOLVER) {
    framework::devolver_memoria();
  }
  // `p` above points into `r`, so its size has to be tested before the payload is moved out here.
  if (auto* erro = std::get_if<ErroLeitura>(&r)) return despacho::falha(*erro);
  return despacho::sucesso(json(std::move(std::get<FilePayload>(r))));
}

despacho::Resultado kl_stat(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  NaCerca aberto = abrir_na_cerca(path, raizes_de(*c.app));
  if (auto* recusa = std::get_if<Recusado>(&aberto)) return despacho::falha(std::move(recusa->texto));
  if (const auto* falta = std::get_if<Inalcancavel>(&aberto))
    return despacho::falha(mensagem_de_erro_de_leitura(falta->erro, path));
  // The numbers come from the metadata held with the descriptor the fence opened, with no second
  // lookup by name, so they describe the very file that was judged. A folder is answered too.
  const struct stat& st = std::get<Aberto>(aberto).arquivo.metadados();
  framework::Json j = framework::Json::object();
  // off_t is signed: without the floor at 0, a size of -1 would become 18446744073709551615 in the
  // unsigned field.
  j["size"] = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  j["modified"] = platform::milissegundos_desde_1970(st.st_mtim);
  return despacho::sucesso(std::move(j));
}

despacho::Resultado kl_are_dirs(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::vector<std::string> paths = a.lista_de_textos("paths");
  RaizesPermitidas& raizes = raizes_de(*c.app);
  framework::Json r = framework::Json::array();
  // One boolean for each path, in the order sent, duplicates included. A refused path, a missing
  // one and a plain file all give false, so one bad path does not fail the others: a folder, a
  // file and a refused path answer [true, false, false].
  for (const std::string& p : paths) {
    const NaCerca aberto = abrir_na_cerca(p, raizes);
    const auto* achado = std::get_if<Aberto>(&aberto);
    r.push_back(achado && achado->arquivo.pasta());
  }
  return despacho::sucesso(std::move(r));
}

despacho::Resultado kl_read_dir(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::string path = a.texto("path");
  NaCerca aberto = abrir_na_cerca(path, raizes_de(*c.app));
  // This command is listed with the Leitura error type, so the refusal text is wrapped by
  // erro_de_cerca; kl_stat, listed as Texto, sends the bare text.
  if (auto* recusa = std::get_if<Recusado>(&aberto)) return despacho::falha(erro_de_cerca(std::move(recusa->texto)));
  if (const auto* falta = std::get_if<Inalcancavel>(&aberto)) return despacho::falha(erro_de_leitura(falta->erro, path));
  const Aberto& pasta = std::get<Aberto>(aberto);
  // A file where a folder was asked for: the name exists, it is just not
  // something to list.
  if (!pasta.arquivo.pasta()) return despacho::falha(erro_de_io(mensagem_de_erro_de_leitura(EINVAL, path)));
  auto r = listar_pasta(path, pasta);
  if (!r.ok()) return despacho::falha(erro_de_leitura(r.erro(), path));
  framework::Json lista = framework::Json::array();
  for (const EntradaDePasta& e : r.valor()) lista.push_back(json(e));
  return despacho::sucesso(std::move(lista));
}

despacho::Resultado kl_search_names(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::vector<std::string> roots = a.lista_de_textos("roots");
  const std::string term = a.texto("term");
  const std::vector<std::string> blocked = a.lista_de_textos("blocked");
  const std::uint64_t cap = a.contagem("cap");
  auto r = buscar_nomes(roots, term, blocked, cap, relogio_da_busca(c.app), raizes_de(*c.app));
  // A string in the variant is the refusal of a root and fails the whole command, even if other
  // roots were acceptable.
  if (auto* recusa = std::get_if<std::string>(&r)) return despacho::falha(std::move(*recusa));
  return despacho::sucesso(json(std::get<ResultadoBusca>(r)));
}

despacho::Resultado seletor_ja_aberto() { return despacho::falha(std::string(framework::SELETOR_JA_ABERTO)); }

despacho::Resultado kl_pick_files(const framework::Chamada& c, const despacho::Argumentos& a) {
  // The page's never-read extensions: every file can be chosen here, and
  // the page refuses those itself when it reads them.
  (void)a.lista_de_textos("blocked");
  framework::Json lista = framework::Json::array();
  if (!c.app) return despacho::sucesso(std::move(lista));
  auto r = escolher_arquivos(*c.app, c.rotulo);
  // A picker that is already open is a failure, so the page can tell it from an empty choice.
  if (std::holds_alternative<framework::SeletorJaAberto>(r)) return seletor_ja_aberto();
  for (std::string& p : std::get<std::vector<std::string>>(r)) lista.push_back(std::move(p));
  return despacho::sucesso(std::move(lista));
}

despacho::Resultado kl_pick_folder(const framework::Chamada& c, const despacho::Argumentos& a) {
  const std::optional<std::string> inicial = a.texto_opcional("inicial");
  if (!c.app) return despacho::sucesso();
  auto r = escolher_pasta(*c.app, c.rotulo, inicial);
  if (std::holds_alternative<framework::SeletorJaAberto>(r)) return seletor_ja_aberto();
  auto& escolhida = std::get<std::optional<std::string>>(r);
  // No folder chosen is a success without a value, the same answer as when there is no
  // application.
  if (!escolhida) return despacho::sucesso();
  return despacho::sucesso(framework::Json(std::move(*escolhida)));
}

}  // namespace

const std::vector<despacho::Comando>& comandos() {
  // Built on the first call and shared by reference afterwards. A handler that changes the kind of
  // error it returns needs its row changed too: ErroLeitura goes with Leitura, plain strings with
  // Texto.
  static const std::vector<despacho::Comando> v = {
      {"kl_read_file", despacho::Forma::Bloqueante, despacho::TipoDeErro::Leitura, kl_read_file},
      {"kl_stat", despacho::Forma::Bloqueante, despacho::TipoDeErro::Texto, kl_stat},
      {"kl_are_dirs", despacho::Forma::Bloqueante, despacho::TipoDeErro::Texto, kl_are_dirs},
      {"kl_read_dir", despacho::Forma::Bloqueante, despacho::TipoDeErro::Leitura, kl_read_dir},
      {"kl_search_names", despacho::Forma::Bloqueante, despacho::TipoDeErro::Texto, kl_search_names},
      {"kl_pick_files", despacho::Forma::Bloqueante, despacho::TipoDeErro::Texto, kl_pick_files},
      {"kl_pick_folder", despacho::Forma::Bloqueante, despacho::TipoDeErro::Texto, kl_pick_folder},
  };
  return v;
}

}  // namespace alcance
