// Source, JSON and plain text as numbered lines. Every ceiling here shapes
// only what is shown: the tab keeps its whole text, and the warnings say what
// was turned off so the reader never mistakes the view for the file.

import { escapeHtml } from './catalog.js';
import { tr, nf } from '../nucleo/i18n.js';
import { aoRevelar, LINHAS_NA_PRIMEIRA_TELA, MINIMO_PARA_ADIAR } from './primeira-tela.js';

export const TETO_JSON = 5 * 1024 * 1024;
export const TETO_COLUNAS = 10000;
export const TETO_LINHAS_EXIBIDAS = 500000;
export const TETO_LINHAS_GUTTER = 20000;
export const TETO_HIGHLIGHT_LINHAS = 10000;
export const TETO_HIGHLIGHT = 512 * 1024;
export const AMOSTRA_AUTO = 30 * 1024;
export const LIMIAR_ABRINDO = 512 * 1024;
export const LIMIAR_ABRINDO_LINHAS = 5000;

const LF = 10;
const CR = 13;

// Rebuilt by every render; the document view keeps a copy on the tab.
let cortesDeLinha = new Map();

function hljs() {
  return globalThis.hljs;
}

function normalizarQuebras(texto) {
  return texto.indexOf('\r') < 0 ? texto : texto.replace(/\r\n?/g, '\n');
}

export function countLines(text) {
  const t = String(text ?? '');
  const n = t.length;
  if (n === 0) return 0;
  // A large file's count is taken several times on its way to the screen:
  // the engine's own search finds line feeds six times faster than a loop
  // over the characters, which is only needed when a CR is there to pair.
  if (t.indexOf('\r') < 0) {
    let lf = 0;
    for (let p = t.indexOf('\n'); p >= 0; p = t.indexOf('\n', p + 1)) lf++;
    return t.charCodeAt(n - 1) === LF ? lf : lf + 1;
  }
  let linhas = 0;
  for (let i = 0; i < n; i++) {
    const c = t.charCodeAt(i);
    if (c === LF) linhas++;
    else if (c === CR) {
      linhas++;
      if (i + 1 < n && t.charCodeAt(i + 1) === LF) i++;
    }
  }
  const ultimo = t.charCodeAt(n - 1);
  return ultimo === LF || ultimo === CR ? linhas : linhas + 1;
}

export function passaDoTetoDeLinhas(text, teto) {
  const t = String(text ?? '');
  let linhas = 0;
  let p = t.indexOf('\n');
  while (p >= 0) {
    linhas++;
    if (linhas > teto) return true;
    p = t.indexOf('\n', p + 1);
  }
  if (t.length > 0 && t.charCodeAt(t.length - 1) !== LF) linhas++;
  return linhas > teto;
}

// highlight.js's Markdown grammar tries five link patterns at every "[". Each
// reads lazily to the end of the line looking for its "](" or "][", and at
// every "](" that no ")" follows on its line the last one reads on to the
// line's end for one, and fails. A line dense with "[" costs the square of its
// length, and one with many "[" before unclosed "](" the cube: 18 KB of
// "[a](b " on one line held the page for half a minute. Besides, every "*"
// and "_" opens or closes a mode of its own, and every inline tag runs the
// XML grammar over it: tens of thousands of either, in a refused document's
// source, held the page for seconds. Character and line ceilings bound none
// of that, so the work is counted before the grammar runs (in nanoseconds of
// a fast engine, near enough), and past the budget the text is not
// highlighted with it. No other bundled grammar reads like this.
const NS_POR_LEITURA = 2;
const NS_POR_MARCADOR = 8000;
const NS_POR_TAG = 40000;
export const ORCAMENTO_DO_REALCE_MD = 60000000;

export function custoDoRealceMd(text, limite = Infinity) {
  const t = String(text ?? '');
  let total = 0;
  // Read backwards, so that at each "[" the line's end and the "](" after it
  // with no ")" to their right are already known.
  let fim = t.length;
  let abertos = 0;
  let fechado = false;
  for (let i = t.length - 1; i >= 0; i--) {
    const c = t.charCodeAt(i);
    if (c === LF || c === CR || c === 0x2028 || c === 0x2029) {
      fim = i;
      abertos = 0;
      fechado = false;
    } else if (c === 41 /* ) */) {
      fechado = true;
    } else if (c === 93 /* ] */) {
      if (!fechado && t.charCodeAt(i + 1) === 40 /* ( */) abertos += fim - i;
    } else if (c === 91 /* [ */) {
      total += NS_POR_LEITURA * (5 * (fim - i) + abertos);
    } else if (c === 42 /* * */ || c === 95 /* _ */) {
      total += NS_POR_MARCADOR;
    } else if (c === 60 /* < */ && comecaTag(t, i + 1)) {
      total += NS_POR_TAG;
    } else {
      continue;
    }
    if (total > limite) return total;
  }
  return total;
}

function comecaTag(t, i) {
  let c = t.charCodeAt(i);
  if (c === 47 /* / */) c = t.charCodeAt(i + 1);
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
}

// Whether the grammar named `lang` would hold the page on this text.
export function realceLentoDemais(text, lang) {
  const h = hljs();
  const g = h && lang ? h.getLanguage(lang) : null;
  if (!g || g !== h.getLanguage('markdown')) return false;
  return custoDoRealceMd(text, ORCAMENTO_DO_REALCE_MD) > ORCAMENTO_DO_REALCE_MD;
}

// Detection runs every grammar over the text: one that would hold the page on
// it takes no part.
export function detectarLinguagem(text) {
  const h = hljs();
  if (!realceLentoDemais(text, 'markdown')) return h.highlightAuto(text);
  const lenta = h.getLanguage('markdown');
  return h.highlightAuto(text, h.listLanguages().filter((l) => h.getLanguage(l) !== lenta));
}

export function realceForaDoTeto(text, lang = '') {
  if (passaDoTetoDeLinhas(text, TETO_HIGHLIGHT_LINHAS)) return tr('big.noHighlight', { n: nf(TETO_HIGHLIGHT_LINHAS) });
  if (String(text ?? '').length > TETO_HIGHLIGHT) return tr('big.noHighlightBytes', { kb: nf(TETO_HIGHLIGHT / 1024) });
  if (realceLentoDemais(text, lang)) return tr('big.noHighlightSlow');
  return '';
}

function temLinhaLonga(texto) {
  let inicio = 0;
  for (;;) {
    const fim = texto.indexOf('\n', inicio);
    const ate = fim < 0 ? texto.length : fim;
    if (ate - inicio > TETO_COLUNAS) return true;
    if (fim < 0) return false;
    inicio = fim + 1;
  }
}

function cortarColunas(texto, avisos) {
  cortesDeLinha = new Map();
  if (texto.length <= TETO_COLUNAS || !temLinhaLonga(texto)) return texto;
  const linhas = texto.split('\n');
  for (let i = 0; i < linhas.length; i++) {
    const linha = linhas[i];
    if (linha.length > TETO_COLUNAS) {
      cortesDeLinha.set(i + 1, linha.slice(TETO_COLUNAS));
      linhas[i] = linha.slice(0, TETO_COLUNAS);
    }
  }
  if (cortesDeLinha.size > 0) {
    avisos.push(tr('big.cutLines', { n: nf(cortesDeLinha.size), cols: nf(TETO_COLUNAS) }));
  }
  return linhas.join('\n');
}

// Answers the text that is shown, whether it goes without line elements, and
// how many lines the file has.
function limitarEDecidir(texto, avisos) {
  let total = 0;
  let corte = -1;
  let p = texto.indexOf('\n');
  while (p >= 0) {
    total++;
    if (total === TETO_LINHAS_EXIBIDAS) corte = p + 1;
    p = texto.indexOf('\n', p + 1);
  }
  if (texto.length > 0 && texto.charCodeAt(texto.length - 1) !== LF) total++;
  let exibido = texto;
  if (total > TETO_LINHAS_EXIBIDAS) {
    exibido = texto.slice(0, corte);
    avisos.push(tr('big.cutFile', { n: nf(TETO_LINHAS_EXIBIDAS), total: nf(total) }));
  }
  const simples = Math.min(total, TETO_LINHAS_EXIBIDAS) > TETO_LINHAS_GUTTER;
  if (simples) avisos.push(tr('big.plainMode', { n: nf(total) }));
  return { exibido, simples, total };
}

export function highlightBlock(text, lang) {
  const texto = String(text ?? '');
  if (texto.length > TETO_HIGHLIGHT || passaDoTetoDeLinhas(texto, TETO_HIGHLIGHT_LINHAS)) return escapeHtml(texto);
  const h = hljs();
  if (!h) return escapeHtml(texto);
  try {
    if (lang && lang !== 'plaintext' && h.getLanguage(lang)) {
      if (realceLentoDemais(texto, lang)) return escapeHtml(texto);
      return h.highlight(texto, { language: lang, ignoreIllegals: true }).value;
    }
    if (texto.length <= AMOSTRA_AUTO) return detectarLinguagem(texto).value;
    // Detection runs every grammar over its input: a sample decides, and the
    // whole text is highlighted once with the winner.
    const detectado = detectarLinguagem(texto.slice(0, AMOSTRA_AUTO)).language;
    if (!detectado || realceLentoDemais(texto, detectado)) return escapeHtml(texto);
    return h.highlight(texto, { language: detectado, ignoreIllegals: true }).value;
  } catch {
    return escapeHtml(texto);
  }
}

function marcadorDeCorte(ln, resto) {
  return (
    '<span class="line-cut" data-cut="' + ln + '" role="button" tabindex="0" data-rotulo="' +
    escapeHtml(tr('big.lineCut', { n: nf(resto.length) })) + '"></span>'
  );
}

const TAG_DE_SPAN = /<span\b[^>]*>|<\/span>/g;

// Highlight spans may open on one line and close lines later (a block
// comment); each line element reopens what is still open and closes it at
// its end, so every line is a well-formed, self-contained piece.
export function linhasNumeradas(markup, cortes) {
  const pecas = markup.split('\n');
  let terminaComQuebra = false;
  if (pecas.length > 1 && pecas[pecas.length - 1] === '') {
    pecas.pop();
    terminaComQuebra = true;
  }
  const temSpans = markup.indexOf('<span') >= 0;
  const pilha = [];
  const saida = new Array(pecas.length);
  const ultima = pecas.length - 1;
  for (let i = 0; i < pecas.length; i++) {
    const peca = pecas[i];
    let linha = '<span class="code-line" data-ln="' + (i + 1) + '">';
    if (pilha.length > 0) linha += pilha.join('');
    linha += peca;
    if (temSpans && peca.indexOf('<') >= 0) {
      TAG_DE_SPAN.lastIndex = 0;
      let m;
      while ((m = TAG_DE_SPAN.exec(peca)) !== null) {
        if (m[0].charCodeAt(1) === 47 /* / */) pilha.pop();
        else pilha.push(m[0]);
      }
    }
    for (let k = 0; k < pilha.length; k++) linha += '</span>';
    if (cortes.size > 0 && cortes.has(i + 1)) linha += marcadorDeCorte(i + 1, cortes.get(i + 1));
    if (i < ultima || terminaComQuebra) linha += '\n';
    saida[i] = linha + '</span>';
  }
  return saida;
}

// The document's markup in three parts, so that a view drawn again can keep
// the lines whose markup did not change: what comes before the lines, the
// lines (none in plain mode), what comes after them.
function corpo(exibido, simples, classeDoCode, realcar) {
  const atributo = classeDoCode ? ' class="' + classeDoCode + '"' : '';
  // The text of plain mode is not markup: it travels in the result and goes
  // in as text nodes (escaping and parsing 25 MiB costs seconds).
  if (simples) return { antes: '<pre><code' + atributo + '>', linhas: null, depois: '</code></pre>' };
  const markup = realcar ? realcar(exibido) : escapeHtml(exibido);
  return { antes: '<pre class="numbered"><code' + atributo + '>', linhas: linhasNumeradas(markup, cortesDeLinha),
    depois: '</code></pre>' };
}

function juntarCorpo(c) {
  return c.antes + (c.linhas ? c.linhas.join('') : '') + c.depois;
}

// Plain mode's text goes in as text, in blocks of lines that the style sheet
// lets the engine skip while they are off screen: one text node of 25 MiB
// is shaped and laid out whole before the first paint and takes a minute.
// A block near the screen is laid out whole, about a quarter of a millisecond
// a line, so the first screen is made of short blocks; the rest are long,
// because the layout of the skipped ones grows faster than their number.
export const LINHAS_POR_BLOCO = 400;
export const LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA = 50;
export const BLOCOS_DA_PRIMEIRA_TELA = 4;

// A block drawn anew has no remembered height: until it comes near the screen
// it counts as 400 unwrapped lines, whatever it holds. So a document drawn
// again (the file grew, a reload) would move every line below a block whose
// height was known, and the reader with them. `anteriores` are the blocks of
// the view being replaced ({ texto, altura }, from `blocosSimples`): a new
// block with the same lines as the one at its place takes that one's height.
export function blocosSimples(raiz) {
  const code = raiz ? raiz.querySelector('.render.plain pre > code') : null;
  if (!code) return [];
  const blocos = [];
  for (const b of code.children) blocos.push({ texto: b.textContent, altura: b.getBoundingClientRect().height });
  return blocos;
}

export function preencherTextoSimples(code, texto, anteriores = []) {
  const doc = code.ownerDocument;
  const fragmento = doc.createDocumentFragment();
  let inicio = 0;
  let blocos = 0;
  while (inicio < texto.length) {
    let fim = inicio;
    const linhas = linhasDoBloco(blocos++);
    for (let k = 0; k < linhas; k++) {
      const q = texto.indexOf('\n', fim);
      if (q < 0) {
        fim = texto.length;
        break;
      }
      fim = q + 1;
    }
    const parte = texto.slice(inicio, fim);
    const bloco = blocoSimples(doc, blocos - 1, parte);
    const antes = anteriores[blocos - 1];
    if (antes && antes.altura > 0 && antes.texto === parte) {
      bloco.style.setProperty('contain-intrinsic-height', 'auto ' + antes.altura + 'px');
    }
    fragmento.appendChild(bloco);
    inicio = fim;
  }
  code.textContent = '';
  code.appendChild(fragmento);
}

function linhasDoBloco(i) {
  return i < BLOCOS_DA_PRIMEIRA_TELA ? LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA : LINHAS_POR_BLOCO;
}

// The first line of block i: every block but the last is full.
export function primeiraLinhaDoBloco(i) {
  const curtos = Math.min(i, BLOCOS_DA_PRIMEIRA_TELA);
  return 1 + curtos * LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA + (i - curtos) * LINHAS_POR_BLOCO;
}

// A block carries its first line, so that a line is found without counting
// the text of the blocks before it.
function blocoSimples(doc, i, parte) {
  const bloco = doc.createElement('span');
  bloco.className = 'plain-block';
  bloco.setAttribute('data-ln', String(primeiraLinhaDoBloco(i)));
  bloco.appendChild(doc.createTextNode(parte));
  return bloco;
}

// `vista`: what a later draw of the same document compares with, to change
// only what changed: `forma`, the markup around the lines; `linhas`, each
// line's markup (null in plain mode); the counts plain mode's warnings are
// made of; `fiel`, whether the page will show exactly that (not while a
// long source waits for the colours of its lower lines).
function resultado(avisos, abre, c, fecha, simples, exibido, total, fiel) {
  const vista = {
    forma: abre + c.antes + c.depois + fecha,
    linhas: c.linhas,
    simples,
    total,
    cortes: cortesDeLinha.size,
    fiel,
  };
  return { avisos, cortes: cortesDeLinha, html: abre + juntarCorpo(c) + fecha, textoSimples: simples ? exibido : null, vista };
}

function aberturaDe(classe, simples) {
  return '<div class="render ' + classe + (simples ? ' plain' : '') + '">';
}

// A long source highlights its first screen alone before the first paint:
// highlighting thousands of lines costs half a second with the engine's
// compiler still cold. The lines below go in as plain text, out of the
// layout until the first frame is drawn; when they join, the whole text is
// highlighted and every line whose markup differs takes the new content,
// keeping what later passes put in front of it (the fold arrow, the marks
// bar).
const DECORACOES = new Set(['fold-toggle', 'marca-barra']);

function primeiraTelaPrimeiro(exibido, lang, avisos, total) {
  const h = hljs();
  if (!h || !lang || lang === 'plaintext' || !h.getLanguage(lang)) return null;
  if (countLines(exibido) <= MINIMO_PARA_ADIAR) return null;
  if (realceForaDoTeto(exibido, lang)) return null;
  let fim = 0;
  for (let k = 0; k < LINHAS_NA_PRIMEIRA_TELA; k++) fim = exibido.indexOf('\n', fim) + 1;
  let realcado;
  try {
    realcado = h.highlight(exibido.slice(0, fim), { language: lang, ignoreIllegals: true }).value;
  } catch {
    return null;
  }
  const cortes = cortesDeLinha;
  const iniciais = linhasNumeradas(realcado + escapeHtml(exibido.slice(fim)), cortes);
  const c = { antes: '<pre class="numbered"><code class="hljs">', linhas: iniciais, depois: '</code></pre>' };
  const r = resultado(avisos, aberturaDe('code', false), c, '</div>', false, exibido, total, false);
  r.after = (root) => {
    const code = root.querySelector('.render.code pre.numbered > code');
    if (code) aoRevelar(() => completarRealce(code, exibido, lang, cortes, r.vista));
  };
  return r;
}

// The lines whose markup changed take the new one, keeping what later passes
// put in front of it.
function trocarLinhas(code, trocar, novas) {
  const molde = code.ownerDocument.createElement('template');
  molde.innerHTML = trocar.map((i) => novas[i]).join('');
  const feitas = Array.from(molde.content.children);
  trocar.forEach((i, k) => {
    const linha = code.children[i];
    for (const no of Array.from(linha.childNodes)) {
      if (!(no.nodeType === 1 && Array.from(no.classList).some((c) => DECORACOES.has(c)))) no.remove();
    }
    linha.append(...feitas[k].childNodes);
  });
}

function completarRealce(code, exibido, lang, cortes, vista) {
  const iniciais = vista.linhas;
  const completas = linhasNumeradas(highlightBlock(exibido, lang), cortes);
  if (completas.length !== iniciais.length || code.children.length !== iniciais.length) return;
  const trocar = [];
  for (let i = 0; i < completas.length; i++) if (completas[i] !== iniciais[i]) trocar.push(i);
  vista.linhas = completas;
  vista.fiel = true;
  if (trocar.length > 0) trocarLinhas(code, trocar, completas);
}

// `inteiro`: the whole document is highlighted at once, for a document
// already on screen drawn again (its file changed): nobody waits for its
// first screen, and highlighting it in two steps would lay it out twice.
export function renderCode(text, lang, { inteiro = false } = {}) {
  const avisos = [];
  const cortado = cortarColunas(normalizarQuebras(String(text ?? '')), avisos);
  const { exibido, simples, total } = limitarEDecidir(cortado, avisos);
  if (!simples) {
    const aviso = realceForaDoTeto(exibido, lang);
    if (aviso) avisos.push(aviso);
    const primeiro = inteiro ? null : primeiraTelaPrimeiro(exibido, lang, avisos, total);
    if (primeiro) return primeiro;
  }
  const c = corpo(exibido, simples, 'hljs', (t) => highlightBlock(t, lang));
  return resultado(avisos, aberturaDe('code', simples), c, '</div>', simples, exibido, total, true);
}

export function renderText(text) {
  const avisos = [];
  const cortado = cortarColunas(normalizarQuebras(String(text ?? '')), avisos);
  const { exibido, simples, total } = limitarEDecidir(cortado, avisos);
  return resultado(avisos, aberturaDe('txt', simples), corpo(exibido, simples, '', null), '</div>', simples, exibido,
    total, true);
}

// ------------------------------------------------ a view drawn again

// A document on screen whose text changed is drawn again by changing only
// what changed: laying out every line of a long source again costs far more
// than making its markup. `antes` and `depois` are the `vista` of the
// document on screen and of its new render; `code` the element of its lines.
// Answers the line elements drawn anew, or false when the two differ in more
// than their lines (another mode, another warning block), and the whole must
// be drawn anew.
export function trocarSoAsLinhasMudadas(code, antes, depois) {
  if (!code || !antes || !depois || antes.simples || depois.simples || !antes.fiel ||
      antes.forma !== depois.forma || !antes.linhas || !depois.linhas ||
      code.children.length !== antes.linhas.length) return false;
  const velhas = antes.linhas;
  const novas = depois.linhas;
  const comuns = Math.min(velhas.length, novas.length);
  const trocar = [];
  for (let i = 0; i < comuns; i++) if (velhas[i] !== novas[i]) trocar.push(i);
  if (trocar.length > 0) trocarLinhas(code, trocar, novas);
  for (let i = code.children.length - 1; i >= novas.length; i--) code.children[i].remove();
  if (novas.length > comuns) code.insertAdjacentHTML('beforeend', novas.slice(comuns).join(''));
  const mudadas = trocar.map((i) => code.children[i]);
  for (let i = comuns; i < novas.length; i++) mudadas.push(code.children[i]);
  return mudadas;
}

// Lines added at the end of a text shown in plain mode go into its last
// block and new blocks after it, cut as preencherTextoSimples would have
// cut them, so the blocks above keep their layout. `vista` is the view's
// (its `total` follows); `novo` the text added after what the view shows.
// False when the view must be drawn anew: the lines would pass the column or
// the line ceiling, or the text added begins a line break the view ended in.
export function acrescentarTextoSimples(code, vista, novo) {
  if (!code || !vista || !vista.simples || !vista.fiel || vista.total > TETO_LINHAS_EXIBIDAS) return false;
  const ultimo = code.lastElementChild;
  const no = ultimo && ultimo.firstChild;
  if (!no || no.nodeType !== 3 || no.data.endsWith('\r')) return false;
  const k = code.children.length - 1;
  const juntos = no.data + normalizarQuebras(novo);
  if (temLinhaLonga(juntos.slice(no.data.lastIndexOf('\n') + 1))) return false;
  const total = primeiraLinhaDoBloco(k) - 1 + countLines(juntos);
  if (total > TETO_LINHAS_EXIBIDAS) return false;
  const doc = code.ownerDocument;
  const fragmento = doc.createDocumentFragment();
  let inicio = 0;
  for (let i = k; inicio < juntos.length; i++) {
    let fim = inicio;
    for (let n = 0; n < linhasDoBloco(i); n++) {
      const q = juntos.indexOf('\n', fim);
      if (q < 0) {
        fim = juntos.length;
        break;
      }
      fim = q + 1;
    }
    if (i === k) {
      // The same node grows: the block's lines above stay laid out.
      no.appendData(juntos.slice(no.data.length, fim));
      ultimo.style.removeProperty('contain-intrinsic-height');
    } else {
      fragmento.appendChild(blocoSimples(doc, i, juntos.slice(inicio, fim)));
    }
    inicio = fim;
  }
  code.appendChild(fragmento);
  vista.total = total;
  return true;
}

// The warnings of a text in plain mode that grew: as its render made them.
export function avisosDoTextoSimples(vista) {
  const avisos = [];
  if (vista.cortes > 0) avisos.push(tr('big.cutLines', { n: nf(vista.cortes), cols: nf(TETO_COLUNAS) }));
  avisos.push(tr('big.plainMode', { n: nf(vista.total) }));
  return avisos;
}

// ------------------------------------------------------------------ JSON

function ehEspacoJson(c) {
  return c === 32 || c === 10 || c === 9 || c === 13;
}

function fimDaString(t, i) {
  // i is the opening quote; answers the index just past the closing one.
  let j = i + 1;
  for (;;) {
    const q = t.indexOf('"', j);
    if (q < 0) return t.length;
    let barras = 0;
    for (let k = q - 1; k > i && t.charCodeAt(k) === 92; k--) barras++;
    if (barras % 2 === 0) return q + 1;
    j = q + 1;
  }
}

function proximoNaoEspaco(t, i) {
  while (i < t.length && ehEspacoJson(t.charCodeAt(i))) i++;
  return i;
}

// Re-indents valid JSON with two spaces per level, one member or element
// per line, the way the standard serialiser lays it out, but token by token:
// every literal stays as written (big integers, 1e400, -0, 1.0, escapes),
// and every member stays, duplicates included, in its order. Parsing and
// serialising again would silently change values the user is reading.
// Null when the result would pass `limite` characters: indentation grows with
// the depth, so a small, deeply nested file would otherwise become gigabytes.
export function reindentarJson(t, limite = Infinity) {
  const saida = [];
  let tamanho = 0;
  let nivel = 0;
  const recuo = ['\n'];
  const quebra = (n) => {
    while (recuo.length <= n) recuo.push(recuo[recuo.length - 1] + '  ');
    return recuo[n];
  };
  let i = proximoNaoEspaco(t, 0);
  const n = t.length;
  while (i < n) {
    const c = t.charCodeAt(i);
    if (c === 123 /* { */ || c === 91 /* [ */) {
      const fecho = c === 123 ? 125 : 93;
      const j = proximoNaoEspaco(t, i + 1);
      if (j < n && t.charCodeAt(j) === fecho) {
        saida.push(c === 123 ? '{}' : '[]');
        i = j + 1;
      } else {
        nivel++;
        saida.push(c === 123 ? '{' : '[', quebra(nivel));
        i = j;
        continue;
      }
    } else if (c === 125 /* } */ || c === 93 /* ] */) {
      nivel--;
      saida.push(quebra(nivel), c === 125 ? '}' : ']');
      i++;
    } else if (c === 44 /* , */) {
      saida.push(',', quebra(nivel));
      i++;
    } else if (c === 58 /* : */) {
      saida.push(': ');
      i++;
    } else if (c === 34 /* " */) {
      const fim = fimDaString(t, i);
      saida.push(t.slice(i, fim));
      i = fim;
    } else {
      let fim = i + 1;
      while (fim < n) {
        const d = t.charCodeAt(fim);
        if (d === 44 || d === 125 || d === 93 || d === 58 || ehEspacoJson(d)) break;
        fim++;
      }
      saida.push(t.slice(i, fim));
      i = fim;
    }
    i = proximoNaoEspaco(t, i);
    // Each step adds at most one line break with its indentation and one token.
    if (tamanho < saida.length) {
      for (let k = tamanho; k < saida.length; k++) limite -= saida[k].length;
      tamanho = saida.length;
      if (limite < 0) return null;
    }
  }
  return saida.join('');
}

// Each level indents its lines two columns more, so a small document nested
// thousands deep re-indents past the ceiling on its indentation alone: then
// the reason given is its depth, not its size. Without indentation each
// bracket, comma and colon adds at most a line break and a space.
function motivoDeNaoReindentar(t) {
  let nivel = 0;
  let maior = 0;
  let marcas = 0;
  for (let i = 0; i < t.length; i++) {
    const c = t.charCodeAt(i);
    if (c === 34 /* " */) {
      i = fimDaString(t, i) - 1;
    } else if (c === 123 /* { */ || c === 91 /* [ */) {
      marcas++;
      if (++nivel > maior) maior = nivel;
    } else if (c === 125 /* } */ || c === 93 /* ] */) {
      marcas++;
      nivel--;
    } else if (c === 44 /* , */ || c === 58 /* : */) {
      marcas++;
    }
  }
  if (t.length + 2 * marcas <= TETO_JSON) return tr('big.noJsonDepth', { n: nf(maior) });
  return tr('big.noJsonFormat', { mb: '> ' + (TETO_JSON / 1048576).toFixed(1) });
}

export function renderJson(text) {
  const avisos = [];
  const normal = normalizarQuebras(String(text ?? ''));
  let aMostrar = normal;
  let alertaJson = '';
  if (normal.length > TETO_JSON) {
    avisos.push(tr('big.noJsonFormat', { mb: (normal.length / 1048576).toFixed(1) }));
  } else {
    try {
      // The standard parser only judges; the view is built from the tokens.
      JSON.parse(normal);
      const reindentado = reindentarJson(normal, TETO_JSON);
      if (reindentado === null) {
        avisos.push(motivoDeNaoReindentar(normal));
      } else {
        aMostrar = reindentado;
      }
    } catch (e) {
      const erro = e && e.message ? e.message : String(e);
      alertaJson = '<div class="json-warn">' + escapeHtml(tr('json.invalid', { erro })) + '</div>';
    }
  }
  // Only now: cut before re-indenting, a minified file on one line would
  // stop parsing.
  const cortado = cortarColunas(aMostrar, avisos);
  const { exibido, simples, total } = limitarEDecidir(cortado, avisos);
  if (!simples) {
    const aviso = realceForaDoTeto(exibido);
    if (aviso) avisos.push(aviso);
  }
  const c = corpo(exibido, simples, 'hljs language-json', (t) => highlightBlock(t, 'json'));
  // An append to JSON is no longer the same document: plain mode draws it anew.
  return resultado(avisos, aberturaDe('json', simples) + alertaJson, c, '</div>', simples, exibido, total, !simples);
}
