// A long document shows its first screen before the rest is laid out. The
// engine builds boxes for every line of a 10,000-line file before it paints
// anything (seconds on a machine without a GPU), so the lines or blocks past
// the first screen stay out of the layout while the window paints, and come
// back a slice at a time after the first frames, or at once when the reader
// acts (a key, the pointer, the wheel, a scroll) or a module is about to read
// or set a position. Every line element is in the page from the start, in its
// place, only not displayed (a long source's lower lines get their highlighting
// when they join); a long Markdown document's lower blocks, whose sanitising
// costs more than the rest of its render, enter the page (hidden) only in the
// task before. Padding as tall as the hidden lines keeps the scroll height
// close to the real one.

import { scroller } from '../nucleo/dom.js';

const CLASSE = 'kl-adiamento';
// A 4K screen at the smallest zoom shows about 170 code lines.
export const LINHAS_NA_PRIMEIRA_TELA = 300;
// Below this the whole document lays out fast enough.
export const MINIMO_PARA_ADIAR = 1500;

let pendente = null;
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
  instalar({ conteiner, ini: 0, corte, depois: [], resto: aParte, ancora: null, espaco: { adiadas } });
  return true;
}

// Each child outside the shown part carries a class that hides it
// (styles.css), and spacers stand for them: a slice of them joins the layout
// by losing its class, which restyles that slice alone, where a rule that
// moved the boundary would restyle the whole document at every step.
const FORA = 'kl-fora';

// The spacers are the container's own padding, in pixels measured when the
// document left the screen (`antes`, `depois`) or in lines of the source
// (`adiadas`). Not a custom property the spacers read: every child inherits
// one, and changing it at each slice would restyle the whole document.
function espacar(p) {
  const { antes = 0, depois = null, adiadas = 0 } = p.espaco;
  const estilo = p.conteiner.style;
  estilo.paddingTop = p.ini > 0 && antes > 0 ? antes + 'px' : '';
  const embaixo = depois !== null ? depois + 'px' : 'calc(' + adiadas + ' * 1.6em)';
  estilo.paddingBottom = p.corte < p.conteiner.children.length || p.resto ? embaixo : '';
}

function esconder(itens, de, ate) {
  for (let i = de; i < ate; i++) itens[i].classList.add(FORA);
}

function mostrar(itens, de, ate) {
  for (let i = de; i < ate; i++) itens[i].classList.remove(FORA);
}

// `marcado`: the children outside the part already carry the class (a
// document that left mid-way and comes back).
function instalar(p, marcado = false) {
  const itens = p.conteiner.children;
  if (!marcado) {
    esconder(itens, 0, p.ini);
    esconder(itens, p.corte, itens.length);
  }
  espacar(p);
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
  instalar({
    conteiner,
    ini: janela.ini,
    corte: janela.corte,
    depois: [],
    resto: null,
    ancora: { ...janela.ancora, quadro },
    espaco: { antes: janela.antes, depois: janela.depois },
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
  instalar(p, true);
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
  if (pendente === p) esconder(p.conteiner.children, p.corte, p.conteiner.children.length);
}

export function haAdiados() {
  return pendente !== null;
}

// Whether a document waits for its first screen to be painted; once it is,
// the rest joins in slices between which other work fits.
export function esperaPrimeiraTela() {
  return pendente !== null && !pintado;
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
  rolagemPropria = NaN;
  const itens = p.conteiner.children;
  mostrar(itens, 0, Math.min(p.ini, itens.length));
  mostrar(itens, p.corte, itens.length);
  p.conteiner.classList.remove(CLASSE);
  p.conteiner.style.paddingTop = '';
  p.conteiner.style.paddingBottom = '';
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

function teclaSemLugar(e) {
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
  if (!pintado) return;
  if (scroller && Math.abs(scroller.scrollTop - rolagemPropria) < 1) return;
  revelarTudo();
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
  temporizador = setTimeout(fatiaDaRevelacao, 0);
}

// The rest joins the layout a slice at a time, a task each, the part below
// the reader's first, then the part above it with the reader's line held in
// place: the window answers input between slices, where one step would hold
// it for the whole document's layout (a second and more for a long source
// here). Each slice is laid out in its task, so a frame paints no more than
// it would have, and the slice's time is known: the next slice is sized to
// take about REVELACAO_MS. Each slice costs a frame besides its layout: with
// slices of 50 ms, opening a 10,000-line source cost three seconds more of
// the processor in all than one step did.
export const LINHAS_POR_PASSO = 300;
export const BLOCOS_POR_PASSO = 40;
export const REVELACAO_MS = 200;
// The view's own moves that hold the reader's line are not the reader's.
let rolagemPropria = NaN;

// Each slice takes its own height, measured once it is laid out, off the
// spacer it replaces, so the document keeps its height while the slices
// join and only the last one corrects the estimate. A spacer that shrank by
// its share of the lines moved the scroll bar at every slice (a line is not
// exactly the estimate's 1.6em), and every frame between slices then
// painted the view again: seconds of the processor for a long source.
function emPixels(p) {
  if (typeof p.espaco.depois === 'number') return;
  const v = parseFloat(window.getComputedStyle(p.conteiner).paddingBottom);
  p.espaco.depois = Number.isFinite(v) ? v : 0;
}

// Unrounded: rounded heights taken off one slice after another would add up.
function alturaDe(el) {
  return Number(el.getBoundingClientRect().height) || 0;
}

function umPasso(p) {
  const md = p.conteiner.matches('.render.md');
  const inicial = md ? BLOCOS_POR_PASSO : LINHAS_POR_PASSO;
  const passo = p.passo || inicial;
  const t0 = performance.now();
  const itens = p.conteiner.children;
  const n = itens.length;
  const espaco = p.espaco;
  if (p.corte < n) {
    const ate = Math.min(n, p.corte + passo);
    emPixels(p);
    const alto = alturaDe(p.conteiner);
    mostrar(itens, p.corte, ate);
    p.corte = ate;
    espaco.depois = ate >= n ? 0 : Math.max(0, espaco.depois - (alturaDe(p.conteiner) - alto));
    espacar(p);
  } else if (p.ini > 0) {
    const de = Math.max(0, p.ini - passo);
    const alto = alturaDe(p.conteiner);
    mostrar(itens, de, p.ini);
    p.ini = de;
    espaco.antes = de === 0 ? 0 : Math.max(0, (espaco.antes || 0) - (alturaDe(p.conteiner) - alto));
    espacar(p);
    // The reader's line goes back where it stood when the document came
    // back, not where the last slice left it: the roundings of one slice
    // after another would add up.
    reancorar();
    if (p.ancora && p.ancora.quadro) rolagemPropria = p.ancora.quadro.scrollTop;
  }
  const dt = Math.max(1, performance.now() - t0);
  p.passo = Math.round(Math.min(inicial * 10, Math.max(inicial / 3, (passo * REVELACAO_MS) / dt)));
  return p.corte < itens.length || p.ini > 0;
}

function fatiaDaRevelacao() {
  temporizador = 0;
  const p = pendente;
  if (!p) return;
  const ate = performance.now() + REVELACAO_MS / 2;
  let mais = true;
  while (mais && performance.now() < ate) mais = umPasso(p);
  if (!mais) {
    revelarTudo();
    return;
  }
  temporizador = setTimeout(fatiaDaRevelacao, 0);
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
