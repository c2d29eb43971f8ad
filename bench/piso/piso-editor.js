// The typing floor: the program's own editor module makes the editor, with
// the same bundle and the same extensions; the edit mode's reactions to a
// change (dirty state, drafts) are left out, as is everything else of the
// page. The benchmark imports this module and calls criar.
import { carregarCm, criarEditor, carregarLinguagem } from './funcionalidades/edicao/edicao-editor.js';
import { oferecer, donosDosGanchos } from './nucleo/ganchos.js';

// The editor's marks gutter hands its functions to the marks feature, which
// this page does not have: whatever the editor asks of another feature is
// taken and ignored.
const nada = new Proxy({}, { get: () => () => {} });
for (const dono of donosDosGanchos()) oferecer(dono, nada);

export async function criar(nome, lang, texto) {
  await carregarCm();
  const tab = { name: nome, lang, text: texto, sensivel: false, editor: null, marcas: { marks: [] }, edicao: { estadoGuardado: null } };
  criarEditor(tab, { aoMudar() {}, agendarRascunho() {} });
  document.getElementById('shell').append(tab.editor.view.dom);
  await carregarLinguagem(tab);
  tab.editor.view.focus();
  return tab.editor.view.state.doc.lines;
}
