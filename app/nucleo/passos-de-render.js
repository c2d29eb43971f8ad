// What runs over a document once it is on screen, in one ordered list. Each
// feature registers its pass in its set-up under one of the orders below, so
// the whole sequence reads here; the document view runs them after every
// render, the tabs after a kept document comes back.
//
// A pass gets the context { momento, doc, raiz } and decides from `momento`
// whether it has work:
//   'novo'    the document was laid out afresh as text or code
//   'previa'  the document's preview was built (HTML, SVG, CSS)
//   'edicao'  the document's editor was put on screen
//   'cache'   the document's kept elements came back (nothing was rendered)
//   'juntar'  the lower part of a long document joined the page
//   'lugar'   the document on screen was drawn again in place (its file
//             changed): lines were added at its end, or the lines whose
//             markup changed were replaced; the others, with what passes put
//             on them, are the same elements
// `raiz` is the element holding the document.

import { novaListaOrdenada } from './lista-ordenada.js';

export const MOMENTOS = Object.freeze(['novo', 'previa', 'edicao', 'cache', 'juntar', 'lugar']);

export const ORDEM_DOS_PASSOS = Object.freeze({
  // copiar: the copy buttons of code blocks.
  botoesDeCopiar: 10,
  // folding: the fold markers of the gutter.
  dobras: 20,
  // edicao: the footer of a differences tab.
  rodapeDoDiff: 30,
  // doc-view: links follow the preferences (where they open, images).
  links: 40,
  // doc-view: the source / formatted switch of the bar.
  botaoDeVista: 50,
  // marcas: the marks painted on their lines.
  marcas: 60,
  // sumario: the outline of the headings.
  sumario: 70,
});

const passos = novaListaOrdenada(
  { item: 'passo', semNome: 'passo de render sem nome', repete: 'repete o passo' },
  'rodar',
);

// A repeated order or name is refused (lista-ordenada.js).
export function registrarPasso(passo) {
  return passos.registrar(passo);
}

export function rodarPassos(contexto) {
  if (!contexto || !MOMENTOS.includes(contexto.momento)) {
    throw new Error(`momento de render desconhecido: ${contexto && contexto.momento}`);
  }
  for (const p of passos.emOrdem()) p.rodar(contexto);
}

export function passosRegistrados() {
  return passos.emOrdem().map((p) => p.nome);
}
