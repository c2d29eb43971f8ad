// The document bar's buttons, before the view switch: each feature that puts
// a button there registers it in its set-up under one of the orders below, so
// the bar's sequence reads here; the document view asks for them on every
// render of the bar.
//
// Importing this module registers nothing.

import { novaListaOrdenada } from './lista-ordenada.js';

export const ORDEM_DA_BARRA = Object.freeze({
  // edicao: Edit; Done while editing; Cancel and Save with unsaved changes.
  editar: 10,
  // marcas: Mark.
  marcar: 20,
  // editor-externo: Open in the code editor.
  abrirNoEditor: 30,
});

const botoes = novaListaOrdenada(
  { item: 'botão da barra', semNome: 'botão da barra sem nome', repete: 'repete' },
  'html',
);

// html(d) → string: the button's HTML for the document d, or '' where the
// document gets none. Returns the function that takes the button out.
export function registrarBotaoDaBarra({ nome, ordem, html } = {}) {
  return botoes.registrar({ nome, ordem, html });
}

export function htmlDosBotoes(d) {
  let html = '';
  for (const b of botoes.emOrdem()) html += b.html(d);
  return html;
}

export function botoesDaBarra() {
  return botoes.emOrdem().map((b) => b.nome);
}
