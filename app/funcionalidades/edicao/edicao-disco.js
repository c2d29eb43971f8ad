// The disk under an open editor: a text read again follows into a clean
// buffer and only raises the conflict banner over a dirty one; "reload and
// discard"; and the differences tab, the buffer against the file on disk.

import { tr } from '../../nucleo/i18n.js';
import { escapeHtml } from '../../bibliotecas/catalog.js';
import {
  tabs,
  activeTab,
  definirTexto,
  invalidarRenderCache,
  perdaDeDecode,
  aplicarFatosDoDisco,
  shortNameOf,
  textoDoEditor,
  publicar,
  EVENTOS,
  desenharAbas,
  disporDocumento,
} from '../../nucleo/estado.js';
import { showFile, activateTabById } from '../../nucleo/ganchos.js';
import { rodarAcao } from '../../nucleo/acoes.js';
import { fatosDaLeitura } from '../../bibliotecas/resposta-de-leitura.js';
import { chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { flashNote, flashErro } from '../../nucleo/notas.js';
import { semearMarcas, trocaDoMiolo } from './edicao-editor.js';
import { formaDoEditor } from '../../bibliotecas/edicao-regras.js';
import { mostrada, flushRascunho } from './edicao-rascunhos.js';
import { aoMudar, sincronizarBanner, tratarErroDeEscrita } from './edicao-controles.js';

// ---------------------------------------------------------------------------
// The disk changing under the editor

export function recargaComEditor(tab, payload) {
  const ed = tab && tab.editor;
  if (!ed || ed.salvando || !payload || typeof payload.text !== 'string') return false;
  if (!ed.dirty) return aplicarDisco(tab, payload, false);
  // The hash stays the save's base: it is what makes the host refuse with a
  // conflict instead of writing over the outside version.
  aplicarFatosDoDisco(tab, fatosDaLeitura(payload), ['lastModified', 'size']);
  const hash = typeof payload.hash === 'string' ? payload.hash : null;
  if (!tab.edicao.conflito || tab.edicao.conflito.hash !== hash) {
    tab.edicao.conflito = { modified: payload.modified, size: payload.size, hash, rascunho: false, dispensado: false };
    sincronizarBanner(tab);
  }
  return false;
}

function aplicarDisco(tab, p, historico) {
  const ed = tab.editor;
  const antigo = tab.text;
  aplicarFatosDoDisco(tab, fatosDaLeitura(p));
  tab.decodePerda = perdaDeDecode(p.decode_perda, p.text);
  tab.edicao.conflito = null;
  const atual = ed.view.state.doc.toString();
  const novo = formaDoEditor(p.text);
  let mudou = false;
  if (atual !== novo) {
    ed.aplicandoDisco = true;
    try {
      ed.view.dispatch(trocaDoMiolo(ed.view.state, atual, novo, historico));
      mudou = true;
    } finally {
      ed.aplicandoDisco = false;
    }
  }
  const textoMudou = antigo !== p.text;
  definirTexto(tab, p.text);
  ed.docSalvo = ed.view.state.doc;
  aoMudar(tab, ed.view.state);
  if (textoMudou) {
    publicar(EVENTOS.textoDaAbaMudou, { aba: tab, antes: antigo, depois: p.text });
    semearMarcas(tab);
  }
  if (mostrada(tab)) disporDocumento();
  else sincronizarBanner(tab);
  return mudou || textoMudou;
}

export async function recarregarEDescartar(tab) {
  if (!tab || !tab.editor || !tab.path) return false;
  let p;
  try {
    p = await chamar('kl_read_file', { path: tab.path });
  } catch (e) {
    flashErro(mensagemDeErro(e));
    return false;
  }
  const ed = tab.editor;
  if (!ed || !p || typeof p.text !== 'string') return false;
  await flushRascunho(tab, true);
  if (tab.editor !== ed) return false;
  aplicarDisco(tab, p, true);
  return true;
}

// ---------------------------------------------------------------------------
// The diff tab

export async function abrirDiferencas(tab) {
  if (!tab || !tab.editor || !tab.path) return false;
  let d;
  try {
    d = await chamar('kl_diff', { path: tab.path, texto: textoDoEditor(tab) });
  } catch (e) {
    tratarErroDeEscrita(tab, e);
    return false;
  }
  if (typeof d !== 'string') {
    flashErro(tr('edit.saveFailed', { erro: '—' }));
    return false;
  }
  if (d === '') {
    flashNote(tr('edit.diff.none'));
    return false;
  }
  if (!tabs.includes(tab)) return false;
  for (const velha of tabs.filter((t) => t.edicao.diffDe === tab.id)) await rodarAcao('close-tab', velha);
  await showFile(tr('edit.diff.tabName', { nome: shortNameOf(tab.name) }), d);
  const diff = activeTab;
  if (!diff || diff === tab) return false;
  Object.assign(diff, { kind: 'code', lang: 'diff', badge: 'diff', preview: null });
  diff.edicao.diffDe = tab.id;
  invalidarRenderCache(diff);
  disporDocumento();
  desenharAbas();
  return true;
}

export function rodapeDoDiff(d) {
  if (!d || d.edicao.diffDe === undefined || d.edicao.diffDe === null) return '';
  const e = escapeHtml;
  return (
    '<div class="diff-acoes" role="group" aria-label="' + e(tr('edit.diff.actions')) + '">' +
    '<button type="button" id="diffCancel" class="btn">' + e(tr('edit.diff.cancel')) + '</button>' +
    '<button type="button" id="diffOverwrite" class="btn btn-primary">' + e(tr('edit.diff.overwrite')) + '</button></div>'
  );
}

export async function fecharDiff(d) {
  if (!d) return;
  const fonte = tabs.find((t) => t.id === d.edicao.diffDe);
  await rodarAcao('close-tab', d);
  if (fonte && tabs.includes(fonte)) {
    activateTabById(fonte.id);
    if (fonte.editor) fonte.editor.view.focus();
  }
}
