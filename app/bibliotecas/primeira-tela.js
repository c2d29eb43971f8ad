// A long document shows its first screen before the rest is laid out. The
// engine builds boxes for every line of a 10,000-line file before it paints
// anything (seconds on a machine without a GPU), so the lines or blocks past
// the first screen stay out of the layout while the window paints, and come
// back in one step right after the first frame, or at once when the reader
// acts (a key, the pointer, the wheel, a scroll) or a module is about to read
// or set a position. Every line element is in the page from the start, in its
// place, only not displayed (a long source's lower lines get their highlighting
// when they join); a long Markdown document's lower blocks, whose sanitising
// costs more than the rest of its render, enter the page (hidden) only in the
// task before. A spacer as tall as the hidden lines keeps the scroll height
// close to the real one.

import { scroller } from '../nucleo/dom.js';

const CLASSE = 'kl-adiamento';
// A 4K screen at the smallest zoom shows about 170 code lines.
export const LINHAS_NA_PRIMEIRA_TELA = 300;
// Below this the whole document lays out fast enough.
export const MINIMO_PARA_ADIAR = 1500;

let pendente = null;
let regra = null;
// True from a reveal to the next frame: the layout is stale until then.
let revelado = false;
// Where the view stood at that reveal.
let topoNoRevelar = 0;

// The view's scroll position without laying anything out: from a reveal to
// the next frame the whole document waits to be laid out, and reading the
// position there would lay it out (seconds, for a tab about to leave the
// screen, whose layout is then thrown away).
export function posicaoDaRolagem() {
  if (!scroller) return 0;
  return revelado ? topoNoRevelar : scroller.scrollTop;
}

function folhaDaRegra() {
  if (!regra) {
    regra = document.createElement('style');
    regra.id = 'kl-adiamento';
    document.head.append(regra);
  }
  return regra;
}

// Which children of the container stay on the first screen: for numbered
// code a line count, for Markdown the top-level blocks that start within the
// first lines of the source (each block knows its source lines).
export function corteDaPrimeiraTela(itens, md) {
  if (!md) return itens.length > MINIMO_PARA_ADIAR ? LINHAS_NA_PRIMEIRA_TELA : -1;
  let ultimaLinha = 0;
  for (let i = itens.length - 1; i >= 0 && ultimaLinha === 0; i--) {
    ultimaLinha = Number(itens[i].getAttribute('data-ln-fim')) || 0;
  }
  if (ultimaLinha <= MINIMO_PARA_ADIAR) return -1;
  for (let i = 0; i < itens.length; i++) {
    const ini = Number(itens[i].getAttribute('data-ln-ini')) || 0;
    if (ini > LINHAS_NA_PRIMEIRA_TELA) return i === 0 || i >= itens.length - 1 ? -1 : i;
  }
  return -1;
}

function linhasRestantes(itens, corte, md) {
  if (!md) return itens.length - corte;
  let ini = 0;
  for (let i = corte; i < itens.length && !ini; i++) ini = Number(itens[i].getAttribute('data-ln-ini')) || 0;
  let fim = 0;
  for (let i = itens.length - 1; i >= corte && !fim; i--) fim = Number(itens[i].getAttribute('data-ln-fim')) || 0;
  return Math.max(0, fim - ini + 1);
}

// Called right after a document enters the page, before anything reads its
// layout. Returns true when part of it waits. `resto`: the lower part of a
// long Markdown document that is not in the page yet ({ linhas, titulos,
// juntar }); it joins, still hidden, before anything is revealed.
export function adiarForaDaPrimeiraTela(raiz, resto = null) {
  largar();
  const conteiner = conteinerDe(raiz);
  if (!conteiner) return false;
  const md = conteiner.matches('.render.md') ? conteiner : null;
  const itens = conteiner.children;
  const aParte = md && resto && itens.length > 0 ? resto : null;
  const corte = aParte ? itens.length : corteDaPrimeiraTela(itens, !!md);
  if (corte < 0) {
    if (resto) resto.juntar();
    return false;
  }
  const adiadas = aParte ? aParte.linhas : linhasRestantes(itens, corte, !!md);
  conteiner.style.setProperty('--kl-adiadas', String(adiadas));
  instalar({ conteiner, ini: 0, corte, depois: [], resto: aParte, ancora: null });
  return true;
}

// The rule hides what lies outside the shown part; spacers stand for it.
function instalar(p) {
  let css = '.' + CLASSE + ' > :nth-child(n+' + (p.corte + 1) + ') { display: none !important; }\n' +
    '.' + CLASSE + '::after { content: ""; display: block; height: var(--kl-depois, calc(var(--kl-adiadas) * 1.6em)); }';
  if (p.ini > 0) {
    css += '\n.' + CLASSE + ' > :nth-child(-n+' + p.ini + ') { display: none !important; }\n' +
      '.' + CLASSE + '::before { content: ""; display: block; height: var(--kl-antes); }';
  }
  folhaDaRegra().textContent = css;
  p.conteiner.classList.add(CLASSE);
  pendente = p;
  armar();
}

function conteinerDe(raiz) {
  if (!raiz || raiz.querySelector('.render.plain')) return null;
  return raiz.querySelector('.render.md') || raiz.querySelector('.render pre.numbered > code');
}

// Where the reader is in a long document about to leave the screen, while
// its layout is still current: the children around the view and the height
// of what lies above and below them. A document kept aside loses its layout;
// brought back, it shows this part first, where the reader left it, and the
// rest joins after the first frame.
export const MARGEM_DA_JANELA = 40;

export function janelaDeLeitura(raiz, quadro) {
  const conteiner = conteinerDe(raiz);
  // Measured before the frame after a reveal, it would lay the whole
  // document out here, for nothing.
  if (!conteiner || !quadro || pendente || revelado) return null;
  const itens = conteiner.children;
  const n = itens.length;
  if (n <= MINIMO_PARA_ADIAR) return null;
  const q = quadro.getBoundingClientRect();
  // Folded lines have no box: the search steps over them.
  const caixa = (i) => {
    for (let j = i; j < n; j++) {
      const r = itens[j].getBoundingClientRect();
      if (r.height > 0 || r.width > 0) return r;
    }
    return null;
  };
  const primeiroAbaixoDe = (y) => {
    let lo = 0;
    let hi = n;
    while (lo < hi) {
      const m = (lo + hi) >> 1;
      const r = caixa(m);
      if (r && r.bottom <= y) lo = m + 1;
      else hi = m;
    }
    return lo;
  };
  const topoVisivel = Math.min(primeiroAbaixoDe(q.top), n - 1);
  const ini = Math.max(0, topoVisivel - MARGEM_DA_JANELA);
  const corte = Math.min(n, primeiroAbaixoDe(q.bottom) + MARGEM_DA_JANELA);
  const c = conteiner.getBoundingClientRect();
  const inicial = caixa(ini);
  const ultima = caixa(corte - 1);
  const ancora = caixa(topoVisivel);
  if (!inicial || !ultima || !ancora) return null;
  if (ini === 0 && corte >= n) return null;
  return {
    n,
    ini,
    corte,
    antes: Math.max(0, inicial.top - c.top),
    depois: Math.max(0, c.bottom - ultima.bottom),
    ancora: { indice: topoVisivel, topo: ancora.top - q.top },
  };
}

// The document kept aside comes back with only the part the reader saw laid
// out; the view is put back where it was. Returns true when part waits.
export function adiarForaDaJanela(raiz, janela, quadro) {
  largar();
  const conteiner = conteinerDe(raiz);
  if (!conteiner || !janela || conteiner.children.length < janela.corte) return false;
  conteiner.style.setProperty('--kl-antes', janela.antes + 'px');
  conteiner.style.setProperty('--kl-depois', janela.depois + 'px');
  instalar({
    conteiner,
    ini: janela.ini,
    corte: janela.corte,
    depois: [],
    resto: null,
    ancora: { ...janela.ancora, quadro },
  });
  return true;
}

// A document rendered afresh where the reader left it (its kept copy was
// dropped): its lower part joins first, still hidden, and the work waiting
// for the hidden lines keeps waiting; only the reader's part is laid out.
// Returns true when that part stands where the reader left it.
export function adiarParaAJanela(raiz, janela, quadro) {
  const conteiner = conteinerDe(raiz);
  if (!conteiner || !janela || !pendente || pendente.conteiner !== conteiner) return false;
  juntarResto();
  if (!pendente || conteiner.children.length !== janela.n) return false;
  const { depois } = pendente;
  if (!adiarForaDaJanela(raiz, janela, quadro)) return false;
  pendente.depois = depois;
  return true;
}

// Puts the view back so that the anchored child sits where it sat.
export function reancorar() {
  const p = pendente;
  if (!p || !p.ancora || !p.ancora.quadro) return;
  const el = p.conteiner.children[p.ancora.indice];
  if (!el) return;
  const q = p.ancora.quadro;
  const desvio = el.getBoundingClientRect().top - q.getBoundingClientRect().top - p.ancora.topo;
  if (Math.abs(desvio) >= 0.5) rolarSemAnimar(q, q.scrollTop + desvio);
}

// The scroller scrolls smoothly; putting a view back where it was must not
// travel there, nor fire the scrolls that would bring the rest back early.
export function rolarSemAnimar(quadro, topo) {
  if (typeof quadro.scrollTo === 'function') quadro.scrollTo({ top: topo, behavior: 'instant' });
  else quadro.scrollTop = topo;
}

// A document that leaves the screen before its rest joined keeps its waiting
// part and its pending work with it, instead of finishing them at the cost of
// a layout nobody sees; they resume when it comes back.
export function guardarAdiamento() {
  const p = pendente;
  const f = fatias;
  if (fatiaAgendada) clearTimeout(fatiaAgendada);
  fatiaAgendada = 0;
  fatias = null;
  if (p) {
    pendente = null;
    desarmar();
  }
  return p || f ? { p, f } : null;
}

export function retomarAdiamento(guardado) {
  if (!guardado) return false;
  largar();
  const { p, f } = guardado;
  if (f && f.raiz.isConnected) {
    fatias = f;
    agendarFatia();
  }
  if (!p || !p.conteiner.isConnected) return false;
  instalar(p);
  return !!p.ancora;
}

// The headings of the part not in the page yet, for the outline; one list
// for a document with none, so the outline can tell nothing changed.
const NENHUM_TITULO = Object.freeze([]);

export function titulosAdiados() {
  return pendente && pendente.resto ? pendente.resto.titulos : NENHUM_TITULO;
}

// The lower part joins the page, still hidden: from here on every element
// of the document exists.
export function juntarResto() {
  const p = pendente;
  if (!p || !p.resto) return;
  const resto = p.resto;
  p.resto = null;
  try {
    resto.juntar();
  } catch (e) {
    console.error('[primeira-tela]', e);
  }
}

export function haAdiados() {
  return pendente !== null;
}

// Whether an element lies in the part still waiting. By index, not by
// element: the copy buttons replace a top-level code block with its wrapper.
export function estaAdiado(el) {
  const p = pendente;
  if (!p || !el) return false;
  if (p.ini > 0) {
    const visivel = p.conteiner.children[p.ini];
    if (visivel && el !== p.conteiner && p.conteiner.contains(el) && !el.contains(visivel) &&
        (visivel.compareDocumentPosition(el) & 2) !== 0) return true;
  }
  const primeiro = p.conteiner.children[p.corte];
  if (!primeiro) return false;
  return primeiro === el || primeiro.contains(el) || (primeiro.compareDocumentPosition(el) & 4) !== 0;
}

// Work that only makes sense on the hidden part (highlighting the code
// blocks further down) waits for it; with nothing hidden it runs now.
export function aoRevelar(fn) {
  if (pendente) pendente.depois.push(fn);
  else fn();
}

// The work that waits for the hidden part (its highlighting, its links in
// code) runs while that part is still hidden, a task before it is shown:
// there it costs no layout, and the window answers input between the two.
export function prepararRevelacao() {
  juntarResto();
  const p = pendente;
  if (!p) return;
  const fns = p.depois;
  p.depois = [];
  rodarCada(fns);
}

export function revelarTudo() {
  const topo = pendente && scroller ? scroller.scrollTop : 0;
  juntarResto();
  const p = pendente;
  const ancorada = p && p.ancora && p.ancora.quadro ? p.conteiner.children[p.ancora.indice] : null;
  const antes = ancorada ? ancorada.getBoundingClientRect().top : 0;
  largar();
  if (!p) return;
  revelado = true;
  topoNoRevelar = topo;
  proximoQuadro(() => {
    revelado = false;
  });
  // What joins above the reader's part must not move it.
  if (ancorada && ancorada.isConnected) {
    const desvio = ancorada.getBoundingClientRect().top - antes;
    if (Math.abs(desvio) >= 0.5) rolarSemAnimar(p.ancora.quadro, p.ancora.quadro.scrollTop + desvio);
    if (scroller) topoNoRevelar = scroller.scrollTop;
  }
  rodarCada(p.depois);
}

// One failing piece of work does not keep the others from running.
function rodarCada(fns) {
  for (const fn of fns) {
    try {
      fn();
    } catch (e) {
      console.error('[primeira-tela]', e);
    }
  }
}

// For a document about to be replaced: shown whole, without the work that
// only its own future needed.
export function largarAdiamento() {
  largar();
}

function largar() {
  const p = pendente;
  if (!p) return null;
  pendente = null;
  desarmar();
  p.conteiner.classList.remove(CLASSE);
  for (const v of ['--kl-adiadas', '--kl-antes', '--kl-depois']) p.conteiner.style.removeProperty(v);
  return p;
}

// ------------------------------------------------------ work in slices

// Work on a long document that the reader need not wait for (the colours of
// the code blocks further down) runs a slice at a time once it is shown, so
// the window answers between slices. Who needs the document's final markup
// (find's ranges, a document kept aside) finishes it first. One document is
// on screen at a time: a new one's work replaces the old, and the work of a
// document no longer in the page is dropped.
export const FATIA_MS = 20;
let fatias = null;
let fatiaAgendada = 0;

export function emFatias(raiz, passos) {
  if (fatiaAgendada) clearTimeout(fatiaAgendada);
  fatiaAgendada = 0;
  fatias = passos.length > 0 ? { raiz, passos, i: 0 } : null;
  if (fatias) agendarFatia();
}

function agendarFatia() {
  if (!fatiaAgendada) fatiaAgendada = setTimeout(fazerFatia, 0);
}

function rodarFatias(ate) {
  const f = fatias;
  if (!f) return;
  if (!f.raiz.isConnected) {
    fatias = null;
    return;
  }
  while (f.i < f.passos.length && performance.now() < ate) {
    const passo = f.passos[f.i];
    f.passos[f.i++] = null;
    rodarCada([passo]);
  }
  if (f.i >= f.passos.length && fatias === f) fatias = null;
}

function fazerFatia() {
  fatiaAgendada = 0;
  rodarFatias(performance.now() + FATIA_MS);
  if (fatias) agendarFatia();
}

export function haFatias() {
  return fatias !== null;
}

export function concluirFatias() {
  if (fatiaAgendada) clearTimeout(fatiaAgendada);
  fatiaAgendada = 0;
  rodarFatias(Infinity);
}

// ------------------------------------------------------------ triggers

const EVENTOS = ['keydown', 'pointerdown', 'mousedown', 'wheel', 'touchstart', 'dragover'];
let armado = false;
let quadro = 0;
let temporizador = 0;

// Keys that move nothing in this document: a modifier on its own, Alt's
// shortcuts (the switch to the next or previous tab among them) and the
// switch by number. Laying the document out whole for them is work for a
// document about to leave the screen: each press of a held Alt+Right would
// lay out in full the tab it leaves. A key the program takes for an action
// that reads or sets a position reveals the rest itself first.
const SO_MODIFICADORES = new Set(['Alt', 'AltGraph', 'Control', 'Shift', 'Meta']);

export function teclaSemLugar(e) {
  if (!e || e.type !== 'keydown') return false;
  if (SO_MODIFICADORES.has(e.key)) return true;
  if (e.altKey && !e.ctrlKey && !e.metaKey) return true;
  return (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && /^Digit[1-9]$/.test(String(e.code ?? ''));
}

function aoAgir(e) {
  if (teclaSemLugar(e)) return;
  revelarTudo();
}

// The view's own scroll back to the top after a render is not the reader's;
// programmatic scrolls elsewhere reveal first themselves.
let pintado = false;

function aoRolar() {
  if (pintado) revelarTudo();
}

const proximoQuadro = (fn) =>
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16);
const cancelarQuadro = (id) =>
  typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id);

function armar() {
  if (typeof window === 'undefined' || armado) return;
  armado = true;
  for (const ev of EVENTOS) window.addEventListener(ev, aoAgir, { capture: true, passive: true });
  // A scroll of the document frame does not bubble to the window; capture
  // on the document catches it from every element.
  pintado = false;
  document.addEventListener('scroll', aoRolar, { capture: true, passive: true });
  // Two frames: the first screen is painted before the rest lays out.
  quadro = proximoQuadro(() => {
    pintado = true;
    // A first part shorter than the window (a source that opens with
    // hundreds of link definitions, say) would paint the spacer: no wait then.
    const p = pendente;
    const ultimo = p && p.conteiner.children[p.corte - 1];
    if (p && (!ultimo || ultimo.getBoundingClientRect().bottom < window.innerHeight)) {
      quadro = 0;
      revelarTudo();
      return;
    }
    quadro = proximoQuadro(() => {
      quadro = 0;
      // A task at a time: the window answers input between them.
      temporizador = setTimeout(passoDoResto, 0);
    });
  });
}

// The lower part of a long Markdown document is made a step a task, then
// the work waiting for it, then the reveal.
function passoDoResto() {
  const p = pendente;
  let mais = false;
  try {
    mais = !!(p && p.resto && typeof p.resto.passo === 'function' && p.resto.passo());
  } catch (e) {
    console.error('[primeira-tela]', e);
  }
  if (mais) {
    temporizador = setTimeout(passoDoResto, 0);
    return;
  }
  prepararRevelacao();
  temporizador = setTimeout(revelarTudo, 0);
}

function desarmar() {
  if (!armado) return;
  armado = false;
  for (const ev of EVENTOS) window.removeEventListener(ev, aoAgir, { capture: true });
  document.removeEventListener('scroll', aoRolar, { capture: true });
  if (quadro) cancelarQuadro(quadro);
  quadro = 0;
  clearTimeout(temporizador);
}
