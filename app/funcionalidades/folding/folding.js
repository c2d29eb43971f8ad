// Folding by indentation, whole-line selection on the gutter, and going to a
// line through the folds (where the lines lie is linhas-numeradas.js).
// Indentation, not syntax: one rule serves every recognised format without
// a parser per language. Nothing added here enters a copy; triggers and
// labels are empty elements drawn by the style sheet from attributes.

import { revelarTudo } from '../../bibliotecas/primeira-tela.js';
import { tr, nf } from '../../nucleo/i18n.js';
import { shell } from '../../nucleo/dom.js';
import { currentDoc, publicar, EVENTOS, declararParteDaAba } from '../../nucleo/estado.js';
import { registrarPasso, ORDEM_DOS_PASSOS } from '../../nucleo/passos-de-render.js';
import { flashErro } from '../../nucleo/notas.js';
import {
  linhasDoBloco,
  esquecerBloco,
  esquecerVisiveis,
  linhaDe,
  isOnGutter,
  lineAtY,
  linhasSelecionadas,
} from '../../bibliotecas/linhas-numeradas.js';

const FAIXA_BARRA = 24;
export const FLASH_LINHA_MS = 1200;

// Per numbered block: its foldable lines, collapse-all button and keyboard
// entry. Rebuilt with the block at every render.
const blocos = new WeakMap();

let arrasto = null;
let ancora = null;

function estadoDe(code) {
  let e = blocos.get(code);
  if (!e) {
    e = { foldaveis: [], botao: null, entrada: null };
    blocos.set(code, e);
  }
  return e;
}

function posicao(linha) {
  return Number(linha.getAttribute('data-ln')) - 1;
}

function textoDaLinha(linha) {
  const t = linha.textContent;
  return t.endsWith('\n') ? t.slice(0, -1) : t;
}

function nivelDe(texto) {
  let i = 0;
  while (i < texto.length) {
    const c = texto.charCodeAt(i);
    if (c !== 32 && c !== 9) break;
    i++;
  }
  return i === texto.length ? -1 : i;
}

function rotuloJson(abertura, filhos) {
  const fim = abertura.replace(/\s+$/, '');
  const ultimo = fim.charAt(fim.length - 1);
  if (filhos < 1 || (ultimo !== '{' && ultimo !== '[')) return null;
  if (ultimo === '{') return (filhos === 1 ? tr('fold.jsonKeyOne') : tr('fold.jsonKeys', { n: nf(filhos) })) + ' }';
  return (filhos === 1 ? tr('fold.jsonItemOne') : tr('fold.jsonItems', { n: nf(filhos) })) + ' ]';
}

function porRotuloAntesDaQuebra(linha, rotulo) {
  const span = document.createElement('span');
  span.className = 'json-preview';
  span.setAttribute('data-rotulo', rotulo);
  const ultimo = linha.lastChild;
  if (ultimo && ultimo.nodeType === 3 && ultimo.data.endsWith('\n')) {
    const quebra = ultimo.data.length === 1 ? ultimo : ultimo.splitText(ultimo.data.length - 1);
    linha.insertBefore(span, quebra);
  } else {
    linha.appendChild(span);
  }
}

function criarGatilho() {
  const g = document.createElement('span');
  g.className = 'fold-toggle';
  g.setAttribute('role', 'button');
  g.setAttribute('aria-label', tr('fold.toggleAria'));
  g.setAttribute('aria-expanded', 'true');
  g.tabIndex = -1;
  return g;
}

// One linear pass with a stack: searching forward from each line would be
// quadratic on a large JSON file, which is one indented block. Answers, by
// line index, the index of each region's last line and, for JSON, the count
// of its members.
function regioesDeDobra(textos, json) {
  const n = textos.length;
  const niveis = new Int32Array(n);
  for (let i = 0; i < n; i++) niveis[i] = nivelDe(textos[i]);
  const filhos = json ? new Int32Array(n) : null;
  const regioes = new Map();
  const pilha = [];
  let ultimaComTexto = -1;
  const fechar = (i, f) => {
    if (f > i) regioes.set(i, { fim: f, filhos: filhos ? filhos[i] : 0 });
  };
  for (let i = 0; i < n; i++) {
    const nivel = niveis[i];
    if (nivel < 0) continue;
    while (pilha.length > 0 && niveis[pilha[pilha.length - 1]] >= nivel) fechar(pilha.pop(), ultimaComTexto);
    if (json && pilha.length > 0) {
      const c = textos[i].charAt(nivel);
      if (c !== '}' && c !== ']') filhos[pilha[pilha.length - 1]]++;
    }
    pilha.push(i);
    ultimaComTexto = i;
  }
  while (pilha.length > 0) fechar(pilha.pop(), ultimaComTexto);
  return regioes;
}

function rotularJson(linha, texto, regiao) {
  if (linha.querySelector('.line-cut')) return;
  const rotulo = rotuloJson(texto, regiao.filhos);
  if (rotulo === linha.getAttribute('data-json-preview')) return;
  const velho = linha.querySelector(':scope > .json-preview');
  if (velho) velho.remove();
  linha.removeAttribute('data-json-preview');
  if (!rotulo) return;
  linha.setAttribute('data-json-preview', rotulo);
  porRotuloAntesDaQuebra(linha, rotulo);
}

function marcarDobravel(linha, i, regiao, texto, json) {
  linha.classList.add('foldable');
  linha.setAttribute('data-fold-end', String(regiao.fim));
  linha.setAttribute('data-fold-count', String(regiao.fim - i));
  linha.insertBefore(criarGatilho(), linha.firstChild);
  if (json) rotularJson(linha, texto, regiao);
}

function desmarcarDobravel(linha) {
  linha.classList.remove('foldable', 'folded');
  for (const a of ['data-fold-end', 'data-fold-count', 'data-json-preview']) linha.removeAttribute(a);
  for (const el of linha.querySelectorAll(':scope > .fold-toggle, :scope > .json-preview')) el.remove();
}

function markFoldable(code, estado, json) {
  const linhas = linhasDoBloco(code);
  const textos = linhas.map(textoDaLinha);
  for (const [i, regiao] of regioesDeDobra(textos, json)) {
    marcarDobravel(linhas[i], i, regiao, textos[i], json);
    estado.foldaveis.push(linhas[i]);
  }
  estado.foldaveis.sort((a, b) => posicao(a) - posicao(b));
}

// A block drawn again in place (lines added at its end, or some replaced):
// its regions are worked out again, and only the lines whose region changed
// are touched, since touching a line lays it out again; a line drawn anew
// has none yet. A region folded stays folded, and folds over the lines it
// gained.
function refazerDobras(code) {
  esquecerBloco(code);
  const estado = estadoDe(code);
  const json = !!code.closest('.render.json');
  const linhas = linhasDoBloco(code);
  const textos = linhas.map(textoDaLinha);
  const regioes = regioesDeDobra(textos, json);
  const foldaveis = [];
  for (let i = 0; i < linhas.length; i++) {
    const linha = linhas[i];
    const regiao = regioes.get(i);
    const era = linha.classList.contains('foldable');
    if (!regiao) {
      if (era) desmarcarDobravel(linha);
      continue;
    }
    foldaveis.push(linha);
    if (!era) {
      marcarDobravel(linha, i, regiao, textos[i], json);
      continue;
    }
    if (Number(linha.getAttribute('data-fold-end')) !== regiao.fim) {
      linha.setAttribute('data-fold-end', String(regiao.fim));
      linha.setAttribute('data-fold-count', String(regiao.fim - i));
      const g = linha.querySelector(':scope > .fold-toggle');
      if (g && g.hasAttribute('title')) tituloDoGatilho(g);
    }
    if (json) rotularJson(linha, textos[i], regiao);
  }
  estado.foldaveis = foldaveis;
  const d = currentDoc;
  for (const numero of d && Array.isArray(d.dobras?.folds) ? d.dobras.folds : []) {
    const l = linhas[numero - 1];
    if (l && l.classList.contains('foldable') && !l.classList.contains('folded')) {
      l.classList.add('folded');
      updateFoldToggle(l);
    }
  }
  applyFolds(code);
  salvarDobras();
  if (!estado.botao && linhas.length >= 2) criarBotao(code);
  atualizarBotao(code);
  definirEntrada(code, estado.entrada);
}

function applyFolds(code) {
  let ate = -1;
  const linhas = linhasDoBloco(code);
  for (let i = 0; i < linhas.length; i++) {
    const linha = linhas[i];
    const oculta = i <= ate;
    // Touching every line's class would lay the whole document out again.
    if (oculta !== linha.classList.contains('fold-hidden')) linha.classList.toggle('fold-hidden', oculta);
    if (!oculta && linha.classList.contains('folded')) ate = Math.max(ate, Number(linha.getAttribute('data-fold-end')));
  }
  esquecerVisiveis(code);
  if (arrasto && arrasto.code === code) arrasto.lista = null;
  publicar(EVENTOS.dobrasAplicadas, { bloco: code });
}

function updateFoldToggle(linha) {
  const g = linha.querySelector(':scope > .fold-toggle');
  if (!g) return;
  g.setAttribute('aria-expanded', String(!linha.classList.contains('folded')));
  if (g.hasAttribute('title')) tituloDoGatilho(g);
}

function tituloDoGatilho(g) {
  const linha = g.parentElement;
  const n = nf(Number(linha.getAttribute('data-fold-count')));
  g.title = tr(linha.classList.contains('folded') ? 'fold.expand' : 'fold.collapse', { n });
}

function salvarDobras() {
  const d = currentDoc;
  if (!d || !shell) return;
  d.dobras.folds = Array.from(shell.querySelectorAll('.code-line.folded'), (l) => Number(l.getAttribute('data-ln')));
}

function atualizarBotao(code) {
  const estado = estadoDe(code);
  const b = estado.botao;
  if (!b) return;
  const n = estado.foldaveis.length;
  if (n === 0) {
    b.hidden = true;
    return;
  }
  b.hidden = false;
  const algumAberto = estado.foldaveis.some((l) => !l.classList.contains('folded'));
  b.textContent = tr(algumAberto ? 'fold.allCollapse' : 'fold.allExpand');
  b.title = tr(algumAberto ? 'fold.allCollapseTitle' : 'fold.allExpandTitle', { n: nf(n) });
  b.setAttribute('aria-expanded', String(algumAberto));
}

function gatilhosVisiveis(code) {
  return estadoDe(code).foldaveis
    .filter((l) => !l.classList.contains('fold-hidden'))
    .map((l) => l.querySelector(':scope > .fold-toggle'))
    .filter(Boolean);
}

function definirEntrada(code, preferido) {
  const estado = estadoDe(code);
  const visiveis = gatilhosVisiveis(code);
  const entrada = preferido && visiveis.includes(preferido) ? preferido : visiveis[0] || null;
  if (estado.entrada && estado.entrada !== entrada) estado.entrada.tabIndex = -1;
  estado.entrada = entrada;
  if (entrada) entrada.tabIndex = 0;
}

export function toggleFold(l) {
  if (!l || !l.classList.contains('foldable')) return;
  const code = l.parentElement;
  l.classList.toggle('folded');
  updateFoldToggle(l);
  applyFolds(code);
  salvarDobras();
  atualizarBotao(code);
}

export function unfoldToReveal(no) {
  revelarTudo();
  const linha = linhaDe(no);
  if (!linha || !linha.classList.contains('fold-hidden')) return;
  const code = linha.parentElement;
  const linhas = linhasDoBloco(code);
  const alvo = posicao(linha);
  let mudou = false;
  for (let i = alvo - 1; i >= 0; i--) {
    const l = linhas[i];
    if (l.classList.contains('folded') && Number(l.getAttribute('data-fold-end')) >= alvo) {
      l.classList.remove('folded');
      updateFoldToggle(l);
      mudou = true;
    }
  }
  if (!mudou) return;
  applyFolds(code);
  salvarDobras();
  atualizarBotao(code);
}

// Scrolls line n of the numbered view into sight, unfolding what hides it,
// and flashes it; false when the view has no such line.
export function irParaLinha(n) {
  revelarTudo();
  const render = shell ? shell.querySelector('.render') : null;
  const linha = render && Number.isInteger(n) ? render.querySelector('.code-line[data-ln="' + n + '"]') : null;
  if (!linha) {
    if (render && render.classList.contains('plain')) flashErro(tr('big.noLineJump'));
    return false;
  }
  unfoldToReveal(linha);
  linha.scrollIntoView({ block: 'center', behavior: 'smooth' });
  linha.classList.add('line-target');
  setTimeout(() => linha.classList.remove('line-target'), FLASH_LINHA_MS);
  return true;
}

function restoreFolds(code) {
  const d = currentDoc;
  if (!d || !Array.isArray(d.dobras?.folds) || d.dobras.folds.length === 0) return;
  const linhas = linhasDoBloco(code);
  let algum = false;
  for (const numero of d.dobras.folds) {
    const l = linhas[numero - 1];
    if (l && l.classList.contains('foldable')) {
      l.classList.add('folded');
      updateFoldToggle(l);
      algum = true;
    }
  }
  if (algum) applyFolds(code);
}

function criarBotao(code) {
  const estado = estadoDe(code);
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'fold-all-btn';
  // The document's selection survives a click on the button.
  b.addEventListener('pointerdown', (e) => e.preventDefault());
  b.addEventListener('mousedown', (e) => e.preventDefault());
  b.addEventListener('click', () => {
    const dobrar = estado.foldaveis.some((l) => !l.classList.contains('folded'));
    for (const l of estado.foldaveis) {
      l.classList.toggle('folded', dobrar);
      updateFoldToggle(l);
    }
    applyFolds(code);
    salvarDobras();
    atualizarBotao(code);
    definirEntrada(code, estado.entrada);
  });
  const pre = code.parentElement;
  const envoltorio = pre.parentElement && pre.parentElement.classList.contains('code-wrap') ? pre.parentElement : null;
  if (envoltorio) envoltorio.insertBefore(b, envoltorio.firstChild);
  else pre.parentElement.insertBefore(b, pre);
  estado.botao = b;
  atualizarBotao(code);
}

// One sticky box per line made vertical scrolling about six times slower at
// 20,000 lines, so the gutter sticks only while the block is scrolled
// sideways, and is armed just before a sideways scroll can start.
function seguirRolagemHorizontal(code) {
  const armar = () => {
    if (!code.classList.contains('hscroll')) code.classList.add('hscroll');
  };
  const seguir = () => {
    const rolado = code.scrollLeft > 0;
    if (rolado !== code.classList.contains('hscroll')) code.classList.toggle('hscroll', rolado);
  };
  const passivo = { passive: true };
  code.addEventListener('wheel', (e) => {
    if (e.deltaX !== 0) armar();
  }, passivo);
  code.addEventListener('pointerdown', armar, passivo);
  code.addEventListener('mousedown', armar, passivo);
  code.addEventListener('pointermove', (e) => {
    if (code.getBoundingClientRect().bottom - e.clientY <= FAIXA_BARRA) armar();
  }, passivo);
  code.addEventListener('scroll', seguir, passivo);
  code.addEventListener('pointerleave', () => {
    if (code.scrollLeft === 0 && code.classList.contains('hscroll')) code.classList.remove('hscroll');
  }, passivo);
  // A block fresh from a render is not scrolled, which is the state without
  // the class; reading scrollLeft now would force a layout of the whole
  // document in the middle of the passes.
  if (code.classList.contains('hscroll')) seguir();
}

export function setupFolding(root) {
  if (currentDoc && currentDoc.editor) return;
  for (const code of root.querySelectorAll('pre.numbered > code')) {
    seguirRolagemHorizontal(code);
    if (code.children.length < 2) continue;
    blocos.delete(code);
    esquecerBloco(code);
    const estado = estadoDe(code);
    markFoldable(code, estado, !!code.closest('.render.json'));
    restoreFolds(code);
    definirEntrada(code, null);
    criarBotao(code);
  }
}

// ------------------------------------------------------------ the gutter

export function selectLineRange(a, b) {
  if (!a || !b || !a.classList.contains('code-line') || !b.classList.contains('code-line')) return false;
  if (a.parentElement !== b.parentElement) return false;
  const [cima, baixo] = posicao(a) <= posicao(b) ? [a, b] : [b, a];
  const r = document.createRange();
  r.setStartBefore(cima);
  r.setEndAfter(baixo);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(r);
  return true;
}

function ancoraDoShift(linha) {
  const atual = linhasSelecionadas();
  if (ancora && ancora.isConnected && ancora.parentElement === linha.parentElement && atual) {
    const n = Number(ancora.getAttribute('data-ln'));
    if (n >= atual.ini && n <= atual.fim) return ancora;
  }
  if (atual) {
    const primeira = linhasDoBloco(linha.parentElement)[atual.ini - 1];
    if (primeira && primeira.parentElement === linha.parentElement) return primeira;
  }
  return linha;
}

function terminarArrasto() {
  if (!arrasto) return;
  window.removeEventListener('pointermove', arrasto.mover);
  window.removeEventListener('pointerup', terminarArrasto);
  window.removeEventListener('pointercancel', terminarArrasto);
  // Up to 20,000 line elements must not stay alive after a tab switch.
  arrasto = null;
}

function aoPressionar(e) {
  if (e.button !== 0) return;
  const alvo = e.target instanceof Element ? e.target : null;
  if (!alvo) return;
  const gatilho = alvo.closest('.fold-toggle');
  if (gatilho) {
    e.preventDefault();
    toggleFold(gatilho.parentElement);
    definirEntrada(gatilho.parentElement.parentElement, gatilho);
    return;
  }
  const linha = alvo.closest('.code-line');
  if (!linha || !linha.parentElement.matches('pre.numbered > code') || !isOnGutter(e, linha)) return;
  e.preventDefault();
  terminarArrasto();
  const origem = e.shiftKey ? ancoraDoShift(linha) : linha;
  ancora = origem;
  selectLineRange(origem, linha);
  const code = linha.parentElement;
  const mover = (ev) => {
    const aqui = lineAtY(ev.clientY, code);
    if (aqui && origem.isConnected) selectLineRange(origem, aqui);
  };
  arrasto = { code, mover, lista: null };
  window.addEventListener('pointermove', mover);
  window.addEventListener('pointerup', terminarArrasto);
  window.addEventListener('pointercancel', terminarArrasto);
}

function aoTeclar(e) {
  const gatilho = e.target instanceof Element ? e.target.closest('.fold-toggle') : null;
  if (!gatilho || e.ctrlKey || e.altKey || e.metaKey) return;
  const code = gatilho.parentElement.parentElement;
  if (e.key === 'Enter' || e.key === ' ' || e.key === 'Spacebar') {
    e.preventDefault();
    toggleFold(gatilho.parentElement);
    definirEntrada(code, gatilho);
  } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const visiveis = gatilhosVisiveis(code);
    const i = visiveis.indexOf(gatilho);
    const proximo = visiveis[e.key === 'ArrowDown' ? i + 1 : i - 1];
    if (i >= 0 && proximo) {
      definirEntrada(code, proximo);
      proximo.focus();
    }
  }
}

// Titles are made on demand: making them at set-up cost most of the set-up
// time at 19,000 lines.
function aoApontar(e) {
  const gatilho = e.target instanceof Element ? e.target.closest('.fold-toggle') : null;
  if (gatilho) tituloDoGatilho(gatilho);
}

// Folding's part of a tab's record (`tab.dobras`): the numbers of the lines
// whose blocks are folded, kept while the text stays the same.
function camposDasDobras() {
  return { folds: null };
}

export function setupDobras() {
  declararParteDaAba('dobras', camposDasDobras, { comOTexto: ['folds'] });
  registrarPasso({
    nome: 'dobras',
    ordem: ORDEM_DOS_PASSOS.dobras,
    rodar({ momento, raiz }) {
      if (momento === 'novo') setupFolding(raiz);
      else if (momento === 'lugar' && !(currentDoc && currentDoc.editor)) {
        for (const code of raiz.querySelectorAll('pre.numbered > code')) refazerDobras(code);
      }
    },
  });
  if (!shell) return;
  shell.addEventListener('pointerdown', aoPressionar);
  shell.addEventListener('keydown', aoTeclar);
  shell.addEventListener('pointerover', aoApontar);
  shell.addEventListener('focusin', aoApontar);
}
