// Placeholder until opening in an external editor exists: only the two
// helpers the reading road shares with it, the reading edge and the text of
// the JSON view.

import { scroller, shell } from './dom.js';

export function bordaDeLeitura() {
  const topo = scroller ? scroller.getBoundingClientRect().top : 0;
  const barra = shell ? shell.querySelector(':scope > .doc-meta') : null;
  const fim = barra ? barra.getBoundingClientRect().bottom : -Infinity;
  return Math.max(topo, fim);
}

export function textoReformatado(texto) {
  if (texto.length > 5 * 1024 * 1024) return texto;
  try {
    return JSON.stringify(JSON.parse(texto), null, 2);
  } catch {
    return texto;
  }
}
