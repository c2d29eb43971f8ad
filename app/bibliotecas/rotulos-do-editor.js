// The names the page gives the user's code editor: the one the host last said
// is chosen, as the preferences store mirrors it, in the page's language.

import { tr } from '../nucleo/i18n.js';
import { EDITOR_KEY, lerPref } from '../nucleo/preferencias.js';

export function nomeDoEditor() {
  const { editor } = lerPref(EDITOR_KEY);
  return editor && editor.nome ? editor.nome : null;
}

export function rotuloDoBotao() {
  const nome = nomeDoEditor();
  return nome ? tr('editor.open', { nome }) : tr('editor.openNone');
}

// An editor started with the file alone is not promised a line.
export function rotuloAbrirNaLinha() {
  const nome = nomeDoEditor();
  if (!nome) return tr('editor.openNone');
  return tr(lerPref(EDITOR_KEY).editor.abre_na_linha ? 'editor.openHereLine' : 'editor.open', { nome });
}
