// The edit mode's drafts: a buffer with unsaved changes is written to the
// host's drafts folder 5 s after typing stops and at least every 30 s of
// typing, so that a crash loses little; a return to the saved text deletes
// the draft. Also the helper every part of the edit mode uses.

import { tr } from '../../nucleo/i18n.js';
import { tabs, currentDoc } from '../../nucleo/estado.js';
import { hasNativeBridge, chamar } from '../../ponte/ponte.js';
import { flashNote } from '../../nucleo/notas.js';
import { tipoDoErro, agendarTimers, pararTimers } from '../../bibliotecas/edicao-regras.js';

const NOTA_SEM_ESPACO_MS = 8000;

export function mostrada(tab) {
  return !!tab && tab === currentDoc;
}

// ---------------------------------------------------------------------------
// Drafts

function relogioDeRascunho() {
  return globalThis;
}

export function agendarRascunho(tab) {
  const ed = tab && tab.editor;
  if (!ed || ed.semRascunho || !tab.path || !hasNativeBridge()) return;
  agendarTimers(ed.rasc, () => flushRascunho(tab), relogioDeRascunho());
}

export function cancelarRascunho(ed) {
  if (ed) pararTimers(ed.rasc, relogioDeRascunho());
}

export async function flushRascunho(tab, descartado = false) {
  const ed = tab && tab.editor;
  if (!ed) return false;
  const havia = ed.rasc.pendente;
  cancelarRascunho(ed);
  if (!ed.dirty || (!havia && !descartado)) return false;
  if (ed.semRascunho || !tab.path || !hasNativeBridge()) return false;
  ed.rasc.seq += 1;
  const seq = ed.rasc.seq;
  // The user chose this: no later return to clean may delete it.
  if (descartado) ed.rasc.gravado = false;
  try {
    await chamar('kl_draft_save', {
      path: tab.path,
      texto: ed.view.state.doc.toString(),
      base_hash: typeof tab.hash === 'string' ? tab.hash : '',
      descartado: !!descartado,
    });
  } catch (e) {
    console.error('[edição] rascunho não gravado:', e);
    // With the drafts folder full, this buffer has no crash recovery until a
    // draft fits again: the user is told once, on the tab it concerns, not at
    // every timer.
    if (tipoDoErro(e) === 'rascunhos_cheios' && !ed.rasc.semEspaco && mostrada(tab)) {
      ed.rasc.semEspaco = true;
      flashNote(tr('edit.draft.full'), 'erro', NOTA_SEM_ESPACO_MS);
    }
    return false;
  }
  ed.rasc.semEspaco = false;
  if (!descartado && seq === ed.rasc.seq) {
    ed.rasc.gravado = true;
    if (tab.editor === ed && !ed.dirty) apagarRascunhoDoBuffer(tab);
  }
  return true;
}

export function flushTodos() {
  for (const t of tabs) if (t.editor && t.editor.rasc.pendente) flushRascunho(t);
}

export function apagarRascunho(path) {
  if (!path || !hasNativeBridge()) return;
  chamar('kl_draft_discard', { path }).catch(() => {});
}

export function apagarRascunhoDoBuffer(tab) {
  if (tab.editor) tab.editor.rasc.gravado = false;
  apagarRascunho(tab.path);
}
