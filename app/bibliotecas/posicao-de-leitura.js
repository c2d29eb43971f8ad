// Where the reader is in the document on screen, and putting a line back
// at the reading edge: what the reading road keeps across a re-read of the
// file, and the view switch across a change of view. Only the layout of the
// document area is read; nothing here knows which feature asks.

import { revelarTudo } from './primeira-tela.js';
import { shell, scroller, FOLGA_BORDA_PX } from '../nucleo/dom.js';
import { previewOn } from '../nucleo/estado.js';
import { linhaVisivel } from './linhas-numeradas.js';
import { bordaDeLeitura } from './abrir-editor.js';

// The sticky bar settles in the first pixels, moving the reading edge
// itself: a line is put back in more than one pass.
export const PASSES_DE_RESTAURO = 3;

export function rolarPara(y) {
  revelarTudo();
  if (!scroller) return;
  if (typeof scroller.scrollTo === 'function') scroller.scrollTo({ top: y, behavior: 'instant' });
  else scroller.scrollTop = y;
}

export function renderMd() {
  return shell ? shell.querySelector('.render.md') : null;
}

export function linhaDoCodigo(linha) {
  if (!shell) return null;
  for (const el of shell.querySelectorAll('.render:not(.md) .code-line[data-ln="' + linha + '"]')) {
    if (!el.classList.contains('fold-hidden') && !el.closest('.fold-hidden')) return el;
  }
  return null;
}

// Plain mode has no element per line: its text goes in blocks of lines, and
// a line is a place in a block's text.
export function codigoSimples() {
  return shell ? shell.querySelector('.render.plain pre > code') : null;
}

// The box of the first character of a line of a block (its line break, for
// an empty line), or null when it has none. The place just after a line
// break also has a box of no width at the end of the row before, which is
// not the line's.
function caixaDoInicio(no, desloc) {
  if (desloc >= no.data.length) return null;
  const r = document.createRange();
  r.setStart(no, desloc);
  r.setEnd(no, desloc + 1);
  const caixas = Array.from(r.getClientRects());
  if (caixas.length === 0) return r.getBoundingClientRect();
  return caixas.find((c) => c.width > 0) || caixas[Math.min(1, caixas.length - 1)];
}

function inicioDasLinhas(texto) {
  const inicios = [0];
  for (let p = texto.indexOf('\n'); p >= 0 && p + 1 < texto.length; p = texto.indexOf('\n', p + 1)) inicios.push(p + 1);
  return inicios;
}

// The block of plain mode that holds line n.
function blocoDaLinha(code, n) {
  const blocos = code.children;
  let lo = 0;
  let hi = blocos.length - 1;
  if (hi < 0) return null;
  while (lo < hi) {
    const m = (lo + hi + 1) >> 1;
    if (Number(blocos[m].getAttribute('data-ln')) <= n) lo = m;
    else hi = m - 1;
  }
  return blocos[lo];
}

// A block off screen is not laid out, and a place in its text has no box:
// it is laid out now, and left to the engine again once it is on screen.
function porNoLayout(bloco) {
  if (bloco.style.getPropertyValue('content-visibility') === 'visible') return;
  bloco.style.setProperty('content-visibility', 'visible');
  const soltar = () => bloco.style.removeProperty('content-visibility');
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => requestAnimationFrame(soltar));
  else setTimeout(soltar, 32);
}

// The line of plain mode read at height y, and the top of its first row.
export function linhaSimplesEm(code, y) {
  const bloco = blocoMdEm(code, y);
  if (bloco) porNoLayout(bloco);
  const no = bloco && bloco.firstChild;
  if (!no || no.nodeType !== 3) return null;
  const inicios = inicioDasLinhas(no.data);
  let lo = 0;
  let hi = inicios.length - 1;
  while (lo < hi) {
    const m = (lo + hi + 1) >> 1;
    const r = caixaDoInicio(no, inicios[m]);
    if (r && r.top <= y) lo = m;
    else hi = m - 1;
  }
  const r = caixaDoInicio(no, inicios[lo]);
  if (!r) return null;
  return { linha: Number(bloco.getAttribute('data-ln')) + lo, topo: r.top };
}

// Where line n of plain mode begins, as an element's box would say it.
export function ancoraSimples(code, n) {
  const bloco = blocoDaLinha(code, n);
  if (bloco) porNoLayout(bloco);
  const no = bloco && bloco.firstChild;
  if (!no || no.nodeType !== 3) return null;
  let desloc = 0;
  for (let k = Number(bloco.getAttribute('data-ln')); k < n; k++) {
    const q = no.data.indexOf('\n', desloc);
    if (q < 0 || q + 1 >= no.data.length) return null;
    desloc = q + 1;
  }
  let caixa = caixaDoInicio(no, desloc);
  if (!caixa) return null;
  return {
    getBoundingClientRect() {
      caixa = caixaDoInicio(no, desloc) || caixa;
      return caixa;
    },
  };
}

export function posicaoDeLeitura() {
  revelarTudo();
  if (previewOn || !shell) return null;
  const borda = bordaDeLeitura();
  const simples = codigoSimples();
  if (simples) {
    const l = linhaSimplesEm(simples, borda + FOLGA_BORDA_PX);
    return l ? { md: false, linha: l.linha, desloc: l.topo - borda } : null;
  }
  const md = renderMd();
  if (md) {
    for (const bloco of md.querySelectorAll('[data-ln-ini]')) {
      const caixa = bloco.getBoundingClientRect();
      if (caixa.bottom > borda + FOLGA_BORDA_PX) {
        const linha = Number.parseInt(bloco.getAttribute('data-ln-ini'), 10);
        return { md: true, linha: Number.isFinite(linha) && linha > 0 ? linha : 1, desloc: caixa.top - borda };
      }
    }
    return null;
  }
  if (!shell.querySelector('.render:not(.md) .code-line')) return null;
  const linha = linhaVisivel();
  if (!Number.isFinite(linha)) return null;
  const el = linhaDoCodigo(linha);
  if (!el) return null;
  return { md: false, linha, desloc: el.getBoundingClientRect().top - borda };
}

function ancoraDaLinha(linha) {
  const simples = codigoSimples();
  if (simples) return ancoraSimples(simples, linha);
  const md = renderMd();
  if (!md) return linhaDoCodigo(linha);
  let ancora = null;
  for (const bloco of md.querySelectorAll('[data-ln-ini]')) {
    const ini = Number.parseInt(bloco.getAttribute('data-ln-ini'), 10);
    if (ini <= linha) ancora = bloco;
    else break;
  }
  return ancora;
}

export function restaurarPosicao(antes, diff) {
  revelarTudo();
  if (!antes || !scroller) return false;
  const mapeada = diff && typeof diff.mapear === 'function' ? diff.mapear(antes.linha) : null;
  const ancora = ancoraDaLinha(mapeada ?? antes.linha);
  if (!ancora) return false;
  // The sticky bar settles in the first pixels, moving the reading edge
  // itself, hence more than one pass.
  for (let i = 0; i < PASSES_DE_RESTAURO; i++) {
    const d = ancora.getBoundingClientRect().top - bordaDeLeitura() - antes.desloc;
    if (Math.abs(d) < 0.5) break;
    rolarPara(scroller.scrollTop + d);
  }
  return true;
}

export function rolarParaLinhaDeLeitura(linha) {
  return restaurarPosicao({ md: !!renderMd(), linha, desloc: 0 }, null);
}

export function caixaVisivel(el) {
  const r = el.getBoundingClientRect();
  return r.height > 0 || r.width > 0 ? r : null;
}

// The top-level block of a rendered Markdown document (or of plain mode) at
// height y: the first whose bottom lies below it. Folded blocks have no box
// and are stepped over.
export function blocoMdEm(md, y) {
  const itens = md.children;
  const n = itens.length;
  const caixa = (i) => {
    for (let j = i; j < n; j++) {
      const r = caixaVisivel(itens[j]);
      if (r) return { el: itens[j], r };
    }
    return null;
  };
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const m = (lo + hi) >> 1;
    const c = caixa(m);
    if (c && c.r.bottom <= y) lo = m + 1;
    else hi = m;
  }
  return lo < n ? caixa(lo)?.el ?? null : null;
}

