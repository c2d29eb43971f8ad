// The geometry of numbered lines (`pre.numbered > code`, one `.code-line`
// per line): which line lies at a height, on the gutter, at the reading edge
// or under the selection. Folding hides lines with `fold-hidden` and tells
// this module when it did (esquecerVisiveis); the lines of a block are
// remembered per block, since a drag asks for them at every pointer move
// over up to 20,000 lines.

import { revelarTudo } from './primeira-tela.js';
import { shell, scroller, FOLGA_BORDA_PX, elementoDe } from '../nucleo/dom.js';

const blocos = new WeakMap();

function memoDe(code) {
  let m = blocos.get(code);
  if (!m) {
    m = { linhas: Array.from(code.children), visiveis: null };
    blocos.set(code, m);
  }
  return m;
}

// The block's lines as they were when first asked for.
export function linhasDoBloco(code) {
  return memoDe(code).linhas;
}

// A block rebuilt by a render starts again from its children.
export function esquecerBloco(code) {
  blocos.delete(code);
}

// After the hidden lines of a block changed.
export function esquecerVisiveis(code) {
  const m = blocos.get(code);
  if (m) m.visiveis = null;
}

export function linhasVisiveis(code) {
  const m = memoDe(code);
  if (!m.visiveis) m.visiveis = m.linhas.filter((l) => !l.classList.contains('fold-hidden'));
  return m.visiveis;
}

export function linhaDe(no) {
  const el = elementoDe(no);
  return el ? el.closest('.code-line') : null;
}

export function isOnGutter(e, linha) {
  const code = linha && linha.parentElement;
  if (!code) return false;
  const recuo = parseFloat(window.getComputedStyle(linha).paddingLeft) || 0;
  return e.clientX - code.getBoundingClientRect().left <= recuo;
}

export function lineAtY(y, box) {
  if (!box || !box.isConnected) return null;
  const lista = linhasVisiveis(box);
  if (lista.length === 0) return null;
  let baixo = 0;
  let alto = lista.length - 1;
  if (lista[0].getBoundingClientRect().top > y) return lista[0];
  while (baixo < alto) {
    const meio = (baixo + alto + 1) >> 1;
    if (lista[meio].getBoundingClientRect().top <= y) baixo = meio;
    else alto = meio - 1;
  }
  return lista[baixo];
}

function vazioEntre(linha, noInicio, deslocInicio, noFim, deslocFim) {
  const r = document.createRange();
  r.setStart(noInicio, deslocInicio);
  r.setEnd(noFim, deslocFim);
  return r.toString();
}

function inicioDaSelecao(r) {
  const c = r.startContainer;
  if (c.nodeType === 1 && c.localName === 'code') {
    const filho = c.childNodes[r.startOffset];
    return filho && filho.nodeType === 1 && filho.classList.contains('code-line') ? filho : null;
  }
  const linha = linhaDe(c);
  if (!linha) return null;
  return vazioEntre(linha, linha, 0, c, r.startOffset) === '' ? linha : null;
}

function fimDaSelecao(r) {
  const c = r.endContainer;
  if (c.nodeType === 1 && c.localName === 'code') {
    const filho = c.childNodes[r.endOffset - 1];
    return filho && filho.nodeType === 1 && filho.classList.contains('code-line') ? filho : null;
  }
  const linha = linhaDe(c);
  if (!linha) return null;
  if (vazioEntre(linha, linha, 0, c, r.endOffset) === '') {
    // Shift + Arrow Down over whole lines ends at the next line's start.
    const anterior = linha.previousElementSibling;
    return anterior && anterior.classList.contains('code-line') ? anterior : null;
  }
  const resto = vazioEntre(linha, c, r.endOffset, linha, linha.childNodes.length);
  return resto === '' || resto === '\n' ? linha : null;
}

// The numbered lines the selection covers whole: {ini, fim}, or null.
export function linhasSelecionadas() {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return null;
  const r = sel.getRangeAt(0);
  if (r.collapsed) return null;
  const a = inicioDaSelecao(r);
  const b = fimDaSelecao(r);
  if (!a || !b || a.parentElement !== b.parentElement) return null;
  if (!shell || !shell.contains(a) || !a.parentElement.matches('pre.numbered > code')) return null;
  const ini = Number(a.getAttribute('data-ln'));
  const fim = Number(b.getAttribute('data-ln'));
  if (!ini || !fim) return null;
  return { ini: Math.min(ini, fim), fim: Math.max(ini, fim) };
}

function bordaDaLeitura() {
  if (!scroller) return 0;
  let borda = scroller.getBoundingClientRect().top;
  const barra = shell && shell.querySelector(':scope > .doc-meta');
  if (barra) borda = Math.max(borda, barra.getBoundingClientRect().bottom);
  return borda;
}

// The 1-based line at the reading edge of a numbered view.
export function linhaVisivel() {
  revelarTudo();
  const primeira = shell && shell.querySelector('.render:not(.md) .code-line');
  if (!primeira) return 1;
  const code = primeira.parentElement;
  const borda = bordaDaLeitura();
  let linha = lineAtY(borda, code);
  if (!linha) return 1;
  if (linha.getBoundingClientRect().top < borda - FOLGA_BORDA_PX) {
    const lista = linhasVisiveis(code);
    const i = lista.indexOf(linha);
    if (i >= 0 && i + 1 < lista.length) linha = lista[i + 1];
  }
  return Number(linha.getAttribute('data-ln')) || 1;
}
