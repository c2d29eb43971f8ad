/*
 * Reads, saves, adopts and clears the marks users put on files. A command on one file first finds
 * the store and the authorised path, then works under the shared lock, where the index is read
 * before the document because loading needs it. Changes are announced only after the lock is
 * released. Errors travel as one alternative of the returned variant, so each step is tested
 * before its value is used.
 */
#include "marcas/armazenar.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "alcance/sensivel.hpp"
#include "marcas/caminho.hpp"
#include "marcas/fundir.hpp"
#include "marcas/loja.hpp"
#include "platform/caminhos.hpp"
#include "platform/idioma.hpp"
#include "platform/log.hpp"
#include "platform/texto_do_caminho.hpp"

namespace marcas {
namespace {

// Null when the variant holds something else, so one test both detects an error and gives access
// to it. The pointer reaches into the variant and is good only while that lives.
template <class T, class V>
const T* como(const V& v) {
  return std::get_if<T>(&v);
}

// Where a command on one file's marks works: the store and the file.
struct Alvo {
  std::string pasta;
  Autorizado arquivo;
};

// Common start of the commands on one file. The store is looked up first, so its error wins when
// the path would be refused as well, and what comes out is the authorised path, not the one the
// caller gave.
std::variant<Alvo, ErroMarcas> alvo(framework::App& app, const std::string& path) {
  auto pasta = pasta_das_marcas();
  if (auto* e = como<ErroMarcas>(pasta)) return *e;
  auto autorizado = caminho_autorizado(path, alcance::raizes_de(app));
  if (auto* e = como<ErroMarcas>(autorizado)) return *e;
  if (auto e = recusar_caminho_sem_texto(std::get<Autorizado>(autorizado).caminho)) return *e;
  return Alvo{std::move(std::get<std::string>(pasta)), std::move(std::get<Autorizado>(autorizado))};
}

}  // namespace

Documento ler_marcas(framework::App& app, const std::string& path) {
  auto r = alvo(app, path);
  if (auto* e = como<ErroMarcas>(r)) return *e;
  const std::string& pasta = std::get<Alvo>(r).pasta;
  const Autorizado& a = std::get<Alvo>(r).arquivo;

  // Held until the return, so that index and document are read with no other holder of the lock
  // changing them in between.
  std::lock_guard lk(trava_das_marcas());
  const std::string chave = chave_do_caminho(a.caminho);
  auto lido = ler_indice(pasta);
  if (auto* e = como<ErroMarcas>(lido)) return *e;
  IndiceLido& indice = std::get<IndiceLido>(lido);
  auto carregado = carregar_documento(pasta, chave, indice.indice);
  if (auto* e = como<ErroMarcas>(carregado)) return *e;
  DocumentoCarregado& c = std::get<DocumentoCarregado>(carregado);

  MarksDoc doc;
  // A stored document keeps the file id it was saved with, while a new one takes the present id.
  // fileIdAtual below carries the present id in both cases, so the two can be compared.
  if (c.doc) doc = std::move(*c.doc);
  else doc.fileId = a.id;
  doc.path = a.caminho;
  doc.chave = chave;
  doc.aviso = c.aviso;
  doc.indiceReconstruido = indice.reconstruido;
  doc.candidato.reset();
  doc.fileIdAtual = a.id;
  // Looks for marks left behind by a rename. If a.md with 3 marks became b.md, the index still has
  // the same file id under a.md's key, and the answer offers a.md and 3. The file's own key and
  // entries without marks are passed over, and the first match wins.
  if (doc.marks.empty() && a.id) {
    for (const EntradaIndice& e : indice.indice.arquivos)
      if (e.chave != chave && e.fileId == a.id && e.n != 0) {
        doc.candidato = Candidato{e.path, e.n};
        break;
      }
  }
  return doc;
}

Documento salvar_marcas(framework::App& app, const std::string& path, MarksDoc doc) {
  // Asked for the path as given and again below for the authorised one; one yes is enough for the
  // stricter cleaning of each mark.
  bool sensivel = alcance::arquivo_sensivel(path);
  auto r = alvo(app, path);
  if (auto* e = como<ErroMarcas>(r)) return *e;
  const std::string& pasta = std::get<Alvo>(r).pasta;
  const Autorizado& a = std::get<Alvo>(r).arquivo;
  if (doc.schema != 1) return SchemaAusente{};
  const std::string chave = chave_do_caminho(a.caminho);
  // Keeps marks made for one document from being stored under another. The keys are compared, not
  // the two path strings.
  if (chave_do_caminho(doc.path) != chave) {
    platform::log_linha("[marcas] doc.path diverge do caminho autorizado");
    return PathDiverge{};
  }
  if (auto e = conferir_limites(doc)) return *e;
  sensivel = sensivel || alcance::arquivo_sensivel(a.caminho);
  for (Marca& m : doc.marks) sensivel ? sanear_sensivel(m) : sanear(m);

  // Declared outside the block because the notice and the answer need it after the lock is
  // released.
  MarksDoc salvo;
  {
    std::lock_guard lk(trava_das_marcas());
    auto lido = ler_indice(pasta);
    if (auto* e = como<ErroMarcas>(lido)) return *e;
    Indice& indice = std::get<IndiceLido>(lido).indice;
    auto carregado = carregar_documento(pasta, chave, indice);
    if (auto* e = como<ErroMarcas>(carregado)) return *e;
    std::optional<MarksDoc>& base = std::get<DocumentoCarregado>(carregado).doc;
    // What is on disk is read again under the lock and merged with the incoming marks, not simply
    // replaced, because another window may have saved since this one read.
    salvo = fundir(base ? std::move(*base) : MarksDoc{}, std::move(doc));
    // Identity comes from the authorised path, not from the caller's document. The fields that
    // describe a single reading, such as the warning and the candidate, are emptied before the
    // write.
    salvo.schema = 1;
    salvo.path = a.caminho;
    salvo.chave = chave;
    salvo.fileId = a.id;
    salvo.aviso = false;
    salvo.indiceReconstruido = false;
    salvo.candidato.reset();
    salvo.fileIdAtual.reset();
    if (auto e = gravar_documento(pasta, salvo, indice)) return *e;
  }
  avisar_marcas_mudaram(app, salvo.chave);
  return salvo;
}

// Moves the marks of a renamed file to its new path. The proof is the file id: the index must hold
// an entry with the old path and the very id the file has now.
Documento adotar_marcas(framework::App& app, const std::string& de, const std::string& para) {
  // `de` is only looked up in the index: the file has left that place, and
  // the user may never have opened it there in this run.
  auto r = alvo(app, para);
  if (auto* e = como<ErroMarcas>(r)) return *e;
  const std::string& pasta = std::get<Alvo>(r).pasta;
  const Autorizado& a = std::get<Alvo>(r).arquivo;

  MarksDoc adotado;
  std::string antiga;
  {
    std::lock_guard lk(trava_das_marcas());
    const std::string nova = chave_do_caminho(a.caminho);
    auto lido = ler_indice(pasta);
    if (auto* e = como<ErroMarcas>(lido)) return *e;
    Indice& indice = std::get<IndiceLido>(lido).indice;
    // Without an id there is nothing to prove the rename with.
    if (!a.id) return FileIdNaoBate{};
    for (const EntradaIndice& e : indice.arquivos)
      if (e.path == de && e.fileId == a.id) {
        antiga = e.chave;
        break;
      }
    // Equal keys must stop here: further down, the document under the old key is deleted, and that
    // would be the one just written.
    if (antiga.empty() || antiga == nova) return FileIdNaoBate{};

    auto velho = carregar_documento(pasta, antiga, indice);
    if (auto* e = como<ErroMarcas>(velho)) return *e;
    std::optional<MarksDoc>& doc_velho = std::get<DocumentoCarregado>(velho).doc;
    if (!doc_velho) return FileIdNaoBate{};
    auto atual = carregar_documento(pasta, nova, indice);
    if (auto* e = como<ErroMarcas>(atual)) return *e;
    std::optional<MarksDoc>& doc_atual = std::get<DocumentoCarregado>(atual).doc;
    // Marks already made at the new path are the base and the old ones are merged into them, so
    // adopting does not simply overwrite newer work.
    adotado = doc_atual ? fundir(std::move(*doc_atual), std::move(*doc_velho)) : std::move(*doc_velho);
    adotado.schema = 1;
    adotado.path = a.caminho;
    adotado.fileId = a.id;
    adotado.chave = nova;
    adotado.aviso = false;
    adotado.indiceReconstruido = false;
    adotado.candidato.reset();
    adotado.fileIdAtual.reset();
    // Written before the old document is deleted: a failure between the two steps leaves the marks
    // in both places, not in neither.
    if (auto e = gravar_documento(pasta, adotado, indice)) return *e;
    if (::unlink(arquivo_de_marcas(pasta, antiga).c_str()) != 0 && errno != ENOENT) return erro_de_gravacao(errno);
    tirar_do_indice(indice, antiga);
    // The marks have moved whatever happens to this write: a stale entry
    // only offers an adoption that the proof then refuses.
    if (auto e = gravar_indice(pasta, indice))
      platform::log_linha("[marcas] adoção feita, índice não: " + platform::escapar_controles(depuracao(*e)));
    platform::log_linha("[marcas] " + std::to_string(adotado.marks.size()) +
                        " marcação(ões) adotada(s) por renomeação");
  }
  // Two keys changed, the one that lost its marks and the one that received them, so both are
  // announced.
  avisar_marcas_mudaram(app, antiga);
  avisar_marcas_mudaram(app, adotado.chave);
  return adotado;
}

// True only after a deletion was carried out. False means that nothing was done: the index could
// not be read, it counts no marks, or the user said no.
std::variant<bool, ErroMarcas> apagar_todas(framework::App& app) {
  auto p = pasta_das_marcas();
  if (auto* e = como<ErroMarcas>(p)) return *e;
  const std::string& pasta = std::get<std::string>(p);

  std::uint64_t marcas = 0, arquivos = 0;
  {
    std::lock_guard lk(trava_das_marcas());
    auto lido = ler_indice(pasta);
    if (como<ErroMarcas>(lido)) return false;
    // Entries with zero marks are left out of the file count, so counts of 3, 0 and 2 are asked
    // about as 5 marks in 2 files.
    for (const EntradaIndice& e : std::get<IndiceLido>(lido).indice.arquivos) {
      marcas += e.n;
      if (e.n != 0) ++arquivos;
    }
  }
  if (marcas == 0) return false;

  // Asked without the lock: every window keeps reading and saving meanwhile.
  const bool pt = platform::idioma_eh_portugues();
  framework::Pergunta q;
  q.titulo = pt ? "Apagar todas as marcações" : "Delete all marks";
  q.texto = pt ? "Apagar " + std::to_string(marcas) + (marcas == 1 ? " marcação" : " marcações") + " em " +
                     std::to_string(arquivos) + (arquivos == 1 ? " arquivo" : " arquivos") +
                     "? Isto não pode ser desfeito."
               : "Delete " + std::to_string(marcas) + (marcas == 1 ? " mark" : " marks") + " in " +
                     std::to_string(arquivos) + (arquivos == 1 ? " file" : " files") + "? This cannot be undone.";
  q.confirmar = pt ? "Apagar" : "Delete";
  q.cancelar = pt ? "Cancelar" : "Cancel";
  if (!app.perguntar(q)) return false;

  {
    std::lock_guard lk(trava_das_marcas());
    // The names are gathered first and deleted afterwards, as removing files during a readdir pass
    // may disturb it. The folder is listed afresh, so documents saved while the question was open
    // go too, though the counts shown did not include them.
    std::vector<std::string> nomes;
    bool tem_indice = false;
    {
      std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(pasta.c_str()), ::closedir);
      // A folder that does not exist leaves the list empty, and the clearing ends as a success.
      if (!d && errno != ENOENT) return erro_de_leitura(errno);
      while (d) {
        errno = 0;
        const dirent* e = ::readdir(d.get());
        if (!e) break;
        // Copied because readdir may reuse its entry. The raw name is kept for the deletion, and
        // its text form serves only to recognise the file.
        const std::string nome = e->d_name;
        const std::string texto = platform::texto_do_caminho(nome);
        if (texto == ARQUIVO_DE_INDICE) tem_indice = true;
        else if (eh_arquivo_de_documento(texto)) nomes.push_back(nome);
      }
    }
    // The index goes last: when a deletion fails, the documents left behind
    // are still listed, so the next clear counts and deletes them.
    if (tem_indice) nomes.emplace_back(ARQUIVO_DE_INDICE);
    // Stops at the first real failure; a file already gone does not count as one.
    for (const std::string& nome : nomes)
      if (::unlink(platform::juntar_caminho(pasta, nome).c_str()) != 0 && errno != ENOENT)
        return erro_de_gravacao(errno);
  }
  platform::log_linha("[marcas] apagadas todas: " + std::to_string(marcas) + " marcação(ões) em " +
                      std::to_string(arquivos) + " arquivo(s)");
  // Sent in place of a single key, since the change is not limited to one file.
  avisar_marcas_mudaram(app, "*");
  return true;
}

}  // namespace marcas
