// Markdown as a sanitised tree whose top-level blocks know their source
// lines, and the cost judges that send a document too costly to its source.
// The tree from the sanitiser is never turned back into markup: a second
// parse of the same string may build a different tree. The passes over its
// code are md-codigo.js's, what a link is documento-links.js's, the images
// it names documento-imagens.js's.

import { aoRevelar, estaAdiado, LINHAS_NA_PRIMEIRA_TELA, MINIMO_PARA_ADIAR } from './primeira-tela.js';
import {
  cercaQueAbre,
  comecarBlocos,
  criarMarked,
  enfaseCaraDemais,
  fechaCerca,
  inicioNormalizado,
  lexar,
  lexarInline,
  lexarPedaco,
  ORCAMENTO_DE_LEITURAS_DE_ENFASE,
  ORCAMENTO_DE_LEITURAS_DE_TACHADO,
  recusaDoTexto,
  tachadoCaroDemais,
} from './md-lexico.js';
import { hasNativeBridge } from '../ponte/ponte.js';
import { imagesOn } from '../nucleo/preferencias.js';
import { annotateLinks, desarmarLinksSoltos } from './documento-links.js';
import { blockRemoteImages, deferLocalImages, stripImages, resolveLocalImages } from './documento-imagens.js';
import { orcamentoDeRealce, realcarBlocos } from './md-codigo.js';

export const OPCOES_PURIFY = Object.freeze({
  ALLOW_DATA_ATTR: false,
  FORBID_ATTR: ['style'],
  FORBID_TAGS: ['style'],
  RETURN_DOM_FRAGMENT: true,
});

const PREFIXO_MARCADOR = 'kl-ln-';

let instancia = null;

function marked() {
  if (!instancia) instancia = criarMarked(globalThis.marked);
  return instancia;
}

function purificador() {
  return globalThis.DOMPurify;
}

// ------------------------------------------------------------- the render

function quebrasEntre(texto, de, ate) {
  let n = 0;
  let p = texto.indexOf('\n', de);
  while (p >= 0 && p < ate) {
    n++;
    p = texto.indexOf('\n', p + 1);
  }
  return n;
}

// The lexer's own normalisation, done beforehand so that each token's raw
// text is a literal piece of the text; no line moves.
function normalizarParaOLexer(texto) {
  const lf = texto.indexOf('\r') < 0 ? texto : texto.replace(/\r\n?/g, '\n');
  const normal = lf.indexOf('\t') < 0
    ? lf
    : lf.replace(/^( *)(\t+)/gm, (_, espacos, tabs) => espacos + '    '.repeat(tabs.length));
  return { lf, normal };
}

// Where the blocks lexed so far start and end, carried on from the last call
// (a long document is lexed in steps).
function novoMapa() {
  return { itens: [], cursor: 0, linha: 1, k: 0 };
}

function mapearMais(tokens, normal, mapa) {
  for (; mapa.k < tokens.length; mapa.k++) {
    const k = mapa.k;
    const token = tokens[k];
    const raw = token.raw;
    if (!raw) continue;
    const pos = normal.indexOf(raw, mapa.cursor);
    if (pos < 0) continue;
    mapa.linha += quebrasEntre(normal, mapa.cursor, pos);
    if (token.type !== 'space' && token.type !== 'def') {
      let fimSemQuebras = raw.length;
      while (fimSemQuebras > 0 && raw.charCodeAt(fimSemQuebras - 1) === 10) fimSemQuebras--;
      mapa.itens.push({ linhaIni: mapa.linha, linhaFim: mapa.linha + quebrasEntre(raw, 0, fimSemQuebras), k });
    }
    mapa.linha += quebrasEntre(raw, 0, raw.length);
    mapa.cursor = pos + raw.length;
  }
  return mapa.itens;
}

export function mapearBlocos(tokens, normal) {
  return mapearMais(tokens, normal, novoMapa());
}

export function mapaDeLinhasMd(texto) {
  const { lf, normal } = normalizarParaOLexer(String(texto ?? ''));
  return mapearBlocos(lexar(marked(), lf), normal).map(({ linhaIni, linhaFim }) => ({ linhaIni, linhaFim }));
}

function nonce() {
  const bytes = new Uint8Array(8);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => (b % 36).toString(36)).join('');
}

function proximoElemento(marcador) {
  let no = marcador.nextSibling;
  while (no && (no.nodeType === 8 || (no.nodeType === 3 && no.data.trim() === ''))) no = no.nextSibling;
  return no && no.nodeType === 1 ? no : null;
}

// The tokens with a marker before each block, and where each block's marker
// sits in the list, carried on from the last call.
function novaLista(tokens) {
  const lista = [];
  lista.links = tokens.links;
  return { lista, posicoes: [], k: 0, j: 0 };
}

function marcarMais(l, tokens, blocos, prefixo) {
  for (; l.k < tokens.length; l.k++) {
    if (l.j < blocos.length && blocos[l.j].k === l.k) {
      const marcador = '<a id="' + prefixo + l.j + '"></a>';
      l.posicoes.push(l.lista.length);
      l.lista.push({ type: 'html', block: true, pre: false, raw: marcador, text: marcador });
      l.j++;
    }
    l.lista.push(tokens[l.k]);
  }
  return l;
}

function fatia(lista, de, ate) {
  const parte = lista.slice(de, ate);
  parte.links = lista.links;
  return parte;
}

function marcarBlocos(fragmento, prefixo, blocos) {
  for (const a of fragmento.querySelectorAll('a[id^="' + PREFIXO_MARCADOR + '"]')) {
    const id = a.getAttribute('id');
    if (!id.startsWith(prefixo)) {
      // Written by the document: it must not claim a line range.
      a.removeAttribute('id');
      continue;
    }
    const bloco = blocos[Number(id.slice(prefixo.length))];
    const alvo = proximoElemento(a);
    if (bloco && alvo && !(alvo.localName === 'a' && (alvo.getAttribute('id') || '').startsWith(prefixo))) {
      alvo.setAttribute('data-ln-ini', String(bloco.linhaIni));
      alvo.setAttribute('data-ln-fim', String(bloco.linhaFim));
    }
    a.remove();
  }
}

// A long document is sanitised in two parts: the blocks of the first screen
// before the first paint, the rest when it joins the page (sanitising them
// costs most of a long render). The sanitiser judges node by node, so the two
// parts give the nodes one pass would. The cut falls before the marker of the
// first block past the first screen, so every marker stays with its block.
// When no raw HTML comes before it, the markup above is balanced: the first
// part's inline lexing, markup and parse are all that run before the paint,
// and the rest's run when it joins, each giving what it would in one piece
// (the lexer's inline state is the same at the cut, and the HTML parser's
// too). Otherwise raw HTML may have left an element open that the parser
// nests the later blocks in: the whole markup is parsed once, and the cut
// falls between its top-level nodes, or nowhere. Nothing is serialised again.
function blocoDoCorte(blocos) {
  if (blocos.length === 0 || blocos[blocos.length - 1].linhaFim <= MINIMO_PARA_ADIAR) return -1;
  if (typeof window === 'undefined' || typeof window.DOMParser !== 'function') return -1;
  return blocos.findIndex((b) => b.linhaIni > LINHAS_NA_PRIMEIRA_TELA);
}

function parsear(markup) {
  const doc = new window.DOMParser().parseFromString(markup, 'text/html');
  return doc && doc.body ? doc.body : null;
}

// The inline token lists a run of tokens owns (paragraphs, headings, list
// items' text, table cells).
function listasInline(t, saida) {
  if (Array.isArray(t)) {
    for (const x of t) listasInline(x, saida);
    return saida;
  }
  if (!t || typeof t !== 'object') return saida;
  for (const filhos of filhosDoToken(t)) {
    saida.add(filhos);
    listasInline(filhos, saida);
  }
  return saida;
}

// `resto`: what lexes the blocks below the lexed part, when they still wait
// (returns nothing); they are lexed before the lower part is made, and their
// headings join the outline's list then.
function cortarPeloTexto(m, estado, l, blocos, j, resto = null, linhas = 0) {
  const k = blocos[j].k;
  const acima = estado.tokens.slice(0, k);
  const daCabeca = listasInline(acima, new Set());
  lexarInline(estado, (entrada) => daCabeca.has(entrada.tokens));
  if (acima.some(temHtmlCru)) return null;
  const cabeca = parsear(m.parser(fatia(l.lista, 0, l.posicoes[j])));
  if (!cabeca) return null;
  const titulos = [];
  titulosDoTexto(estado.tokens.slice(k), titulos);
  // The headings of the text not lexed yet are read from its lines, and
  // made right once it is lexed.
  const lidos = titulos.length;
  if (resto) titulosDaFonte(estado.text, estado.inicio, titulos);
  return {
    cabeca,
    completar: resto
      ? () => {
          const de = estado.tokens.length;
          resto();
          const exatos = [];
          titulosDoTexto(estado.tokens.slice(de), exatos);
          const lista = titulos.slice(lidos);
          if (exatos.length === lista.length &&
              exatos.every((t, i) => t.nivel === lista[i].nivel && t.rotulo === lista[i].rotulo)) return false;
          titulos.splice(lidos, titulos.length - lidos, ...exatos);
          return true;
        }
      : null,
    cauda: () => {
      lexarInline(estado);
      return parsear(m.parser(fatia(l.lista, l.posicoes[j])));
    },
    linhas: resto ? linhas : linhasDosBlocos(blocos.slice(j)),
    titulos,
  };
}

function cortarPeloParse(html, prefixo, blocos) {
  const corpo = parsear(html);
  if (!corpo) return null;
  let corte = null;
  let antes = 0;
  for (const no of corpo.childNodes) {
    if (no.nodeType === 1 && no.localName === 'a' && (no.getAttribute('id') || '').startsWith(prefixo)) {
      const bloco = blocos[Number(no.getAttribute('id').slice(prefixo.length))];
      if (bloco && bloco.linhaIni > LINHAS_NA_PRIMEIRA_TELA) {
        corte = no;
        break;
      }
    }
    antes++;
  }
  if (!corte || antes === 0) return null;
  const cauda = corpo.ownerDocument.createElement('body');
  while (corte.nextSibling) cauda.appendChild(corte.nextSibling);
  cauda.insertBefore(corte, cauda.firstChild);
  const abaixo = [];
  for (const a of cauda.querySelectorAll('a[id^="' + prefixo + '"]')) {
    const bloco = blocos[Number(a.getAttribute('id').slice(prefixo.length))];
    if (bloco) abaixo.push(bloco);
  }
  // What the outline shows for the part still waiting. The sanitiser keeps
  // every heading; it may only drop content inside one, and the outline is
  // built again from the page when that changes a label.
  const titulos = Array.from(cauda.querySelectorAll('h1, h2, h3, h4, h5, h6'), (h) => ({
    nivel: Number(h.localName.charAt(1)),
    rotulo: h.textContent.trim(),
  })).filter((t) => t.rotulo !== '');
  return { cabeca: corpo, cauda: () => cauda, linhas: linhasDosBlocos(abaixo), titulos };
}

function linhasDosBlocos(lista) {
  if (lista.length === 0) return 0;
  return Math.max(0, lista[lista.length - 1].linhaFim - lista[0].linhaIni + 1);
}

// The token lists marked nests: inline children, list items, table cells.
function filhosDoToken(t) {
  const filhos = [];
  for (const chave of ['tokens', 'items', 'header', 'rows']) if (Array.isArray(t[chave])) filhos.push(t[chave]);
  return filhos;
}

// Raw HTML, block or inline, anywhere in a token.
function temHtmlCru(t) {
  if (Array.isArray(t)) return t.some(temHtmlCru);
  if (!t || typeof t !== 'object') return false;
  if (t.type === 'html') return true;
  return filhosDoToken(t).some(temHtmlCru);
}

// The headings a part still waiting will show, labelled from their written
// text before its inline lexing has run: the usual inline markup is taken
// off, and a label that still reads otherwise than the page's heading is
// corrected when the part joins.
function titulosDoTexto(t, saida) {
  if (Array.isArray(t)) {
    for (const x of t) titulosDoTexto(x, saida);
    return;
  }
  if (!t || typeof t !== 'object') return;
  if (t.type === 'heading') {
    // A label is one line of the outline; a longer text (a hostile one) is
    // not worth the rules' time, and is corrected when the part joins.
    const rotulo = textoSemMarcacao(String(t.text ?? '').slice(0, 200)).trim();
    if (rotulo !== '') saida.push({ nivel: t.depth, rotulo });
    return;
  }
  for (const filhos of filhosDoToken(t)) titulosDoTexto(filhos, saida);
}

const TITULO_ATX = /^ {0,3}(#{1,6})(?=[ \t]|$)(.*)$/;
const SUBLINHADO = /^ {0,3}(=+|-+) *$/;
const CITACAO = /^(?: {0,3}> ?)+/;
// Lines that cannot be a heading's text underlined on the next line.
const NAO_E_PARAGRAFO = /^(?: {4}| {0,3}(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)| {0,3}<|\s*$)/;

// The headings written in `texto` from `desde` (the start of a line outside
// any block): those the lexer would find there, as far as the lines show
// them (a heading inside a list item, or one underlined below a paragraph
// of several lines, shows only once lexed).
function titulosDaFonte(texto, desde, saida) {
  let cerca = null;
  let anterior = null;
  let inicio = desde;
  const n = texto.length;
  while (inicio < n) {
    let fim = texto.indexOf('\n', inicio);
    if (fim < 0) fim = n;
    // A quote's markers off: its fences and headings are the lexer's too.
    const linha = inicioNormalizado(inicioNormalizado(texto.slice(inicio, fim)).replace(CITACAO, ''));
    inicio = fim + 1;
    if (cerca) {
      if (fechaCerca(linha, cerca)) cerca = null;
      continue;
    }
    const abre = cercaQueAbre(linha);
    if (abre) {
      cerca = abre;
      anterior = null;
      continue;
    }
    const atx = TITULO_ATX.exec(linha);
    if (atx) {
      let t = atx[2].trim();
      let fim = t.length;
      while (fim > 0 && t.charCodeAt(fim - 1) === 35 /* # */) fim--;
      if (fim < t.length && (fim === 0 || t.charCodeAt(fim - 1) === 32)) t = t.slice(0, fim).trim();
      titulosDoTexto({ type: 'heading', depth: atx[1].length, text: t }, saida);
      anterior = null;
      continue;
    }
    const sub = anterior !== null ? SUBLINHADO.exec(linha) : null;
    if (sub) {
      titulosDoTexto({ type: 'heading', depth: sub[1].charAt(0) === '=' ? 1 : 2, text: anterior.trim() }, saida);
      anterior = null;
      continue;
    }
    anterior = NAO_E_PARAGRAFO.test(linha) ? null : linha;
  }
  return saida;
}

const ENTIDADES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

// Punctuation that stands for itself (escaped, or in a code span) is set
// aside as a private-use character, so the markup rules below leave it alone.
const proteger = (texto) => texto.replace(/[!-/:-@[-`{-~]/g, (c) => String.fromCharCode(0xe000 + c.charCodeAt(0)));

function textoSemMarcacao(texto) {
  return texto
    .replace(/\\([!-/:-@[-`{-~])/g, (_, c) => proteger(c))
    .replace(/(`+)([^]*?)\1/g, (_, __, c) => proteger(c.trim()))
    .replace(/!\[[^\]]*\]\([^)]*\)/g, '')
    .replace(/\[([^\]]*)\](\([^)]*\)|\[[^\]]*\])?/g, '$1')
    .replace(/<(https?:[^>\s]+|[^>\s@]+@[^>\s]+)>/g, (_, a) => proteger(a))
    .replace(/<\/?[A-Za-z][^>]*>/g, '')
    .replace(/(\*\*|__)(?=\S)([^]*?\S)\1/g, '$2')
    .replace(/(^|[^\w*])([*_])(?=\S)([^]*?\S)\2(?![\w*])/g, '$1$3')
    .replace(/~~(?=\S)([^]*?\S)~~/g, '$1')
    .replace(/&(amp|lt|gt|quot|apos|nbsp);|&#(\d+);|&#x([0-9a-f]+);/gi, (todo, nome, dec, hex) => {
      if (nome) return ENTIDADES[nome.toLowerCase()];
      const n = dec ? Number(dec) : parseInt(hex, 16);
      return n > 0 && n <= 0x10ffff ? String.fromCodePoint(n) : todo;
    })
    .replace(/[\ue021-\ue07e]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xe000));
}

// What every part of the tree goes through before it joins the page: an
// image with a src there schedules its load, and only removing the src
// first cancels it.
function prepararParte(fragmento, locais) {
  desarmarLinksSoltos(fragmento);
  if (!imagesOn) {
    stripImages(fragmento);
  } else {
    blockRemoteImages(fragmento);
    if (locais) deferLocalImages(fragmento);
  }
  annotateLinks(fragmento);
}

// A part cut from the parse is sanitised and prepared where it is, in the
// parser's inert document, and only then moved into the page (an image
// adopted by the page with its src starts loading): no copy of a long tree.
const OPCOES_NO_LUGAR = Object.freeze({ ...OPCOES_PURIFY, IN_PLACE: true });

function purificarParte(corpo, prefixo, blocos, locais) {
  purificador().sanitize(corpo, OPCOES_NO_LUGAR);
  return prepararSanitizado(corpo, prefixo, blocos, locais);
}

// A batch is some tens of milliseconds of sanitising here.
const NOS_POR_LOTE = 1000;

function prepararSanitizado(corpo, prefixo, blocos, locais) {
  marcarBlocos(corpo, prefixo, blocos);
  prepararParte(corpo, locais);
  const fragmento = document.createDocumentFragment();
  while (corpo.firstChild) fragmento.appendChild(corpo.firstChild);
  return fragmento;
}

// A paragraph or a table is lexed, sanitised and laid out as one piece, and
// past these sizes each of those steps holds the page for seconds (a single
// paragraph of tens of thousands of links: marked masks its spans once per
// span; a table of thousands of cells: the engine's table layout). A
// document with such a block is shown as its source.
export const TETO_PARAGRAFO_MD = 256 * 1024;
// marked rewrites a paragraph's whole masked text once for every link, code
// span and tag in it: the work is their number times the paragraph's length.
export const ORCAMENTO_DE_TRECHOS_MD = 120000000;
// The whole document: above it, joining and sanitising the part below the
// first screen, then laying it out, holds the page for tens of seconds.
export const TETO_MARKDOWN = 4 * 1024 * 1024;
// A table is laid out in one piece, at about a tenth of a millisecond a
// cell in the web view (300 x 300 cells: eleven seconds), whatever its shape.
export const TETO_CELULAS_MD = 5000;

function tabelaGrandeDemais(t) {
  const colunas = Array.isArray(t.header) ? t.header.length : 0;
  const linhas = Array.isArray(t.rows) ? t.rows.length + 1 : 1;
  return colunas * linhas > TETO_CELULAS_MD;
}

function aberturasDeTrecho(texto) {
  let n = 0;
  for (let i = 0; i < texto.length; i++) {
    const c = texto.charCodeAt(i);
    if (c === 96 /* ` */ || c === 91 /* [ */ || c === 60 /* < */) n++;
  }
  return n;
}

// The block that is too large to lay out, as the i18n key of its reason, or
// null.
function blocoGrandeDemais(tokens) {
  for (const t of Array.isArray(tokens) ? tokens : []) {
    if (!t) continue;
    if ((t.type === 'paragraph' || t.type === 'text') && typeof t.raw === 'string') {
      if (t.raw.length > TETO_PARAGRAFO_MD) return 'big.noMarkdownBlock';
      if (aberturasDeTrecho(t.raw) * t.raw.length > ORCAMENTO_DE_TRECHOS_MD) return 'big.noMarkdownBlock';
    }
    if (t.type === 'table' && tabelaGrandeDemais(t)) return 'big.noMarkdownTable';
    const dentro = blocoGrandeDemais(t.tokens);
    if (dentro) return dentro;
    if (Array.isArray(t.items)) {
      for (const item of t.items) {
        const noItem = item && blocoGrandeDemais(item.tokens);
        if (noItem) return noItem;
      }
    }
  }
  return null;
}

// Why a block-lexed document is not to be formatted, before its inline
// lexing runs: an i18n key, or null.
export function recusaDosBlocos(estado) {
  const fila = estado.lexer.inlineQueue;
  return blocoGrandeDemais(estado.tokens) || (enfaseCaraDemais(fila) ? 'big.noMarkdownEmphasis' : null) ||
    (tachadoCaroDemais(fila) ? 'big.noMarkdownStrike' : null);
}

// What the text from `desde` on, not lexed yet, could cost once it is: null
// when one of its blocks might be too large to lay out, else the most
// emphasis and strikethrough reading its inline sources could take
// ({ enfase, tachado }). A blank line ends every
// paragraph, table, heading and cell, so each block and each inline source
// lies within a run of lines with no empty one between them, and each
// bound is a run's own: a paragraph's raw text is at most the run and its
// line break; a table has at most one cell more than the pipes of its
// widest line, on each line; the emphasis reading of a source is at most the
// square of its markers, its strikethrough reading at most its tildes times
// its length.
export function limiteDoResto(texto, desde) {
  const n = texto.length;
  let enfase = 0;
  let tachado = 0;
  let i = desde;
  while (i < n) {
    while (i < n && texto.charCodeAt(i) === 10) i++;
    if (i >= n) break;
    const ini = i;
    let aberturas = 0;
    let marcadores = 0;
    let tis = 0;
    let linhas = 1;
    let barras = 0;
    let maisBarras = 0;
    for (; i < n; i++) {
      const c = texto.charCodeAt(i);
      if (c === 10) {
        if (barras > maisBarras) maisBarras = barras;
        barras = 0;
        if (i + 1 >= n || texto.charCodeAt(i + 1) === 10) break;
        linhas++;
      } else if (c === 96 /* ` */ || c === 91 /* [ */ || c === 60 /* < */) {
        aberturas++;
      } else if (c === 42 /* * */ || c === 95 /* _ */) {
        marcadores++;
      } else if (c === 124 /* | */) {
        barras++;
      } else if (c === 126 /* ~ */) {
        tis++;
      }
    }
    if (barras > maisBarras) maisBarras = barras;
    const tamanho = i - ini + 2;
    if (tamanho > TETO_PARAGRAFO_MD || aberturas * tamanho > ORCAMENTO_DE_TRECHOS_MD) return null;
    if (maisBarras > 0 && linhas * (maisBarras + 1) > TETO_CELULAS_MD) return null;
    enfase += marcadores * marcadores;
    tachado += tis * tamanho;
  }
  return { enfase, tachado };
}

// The number of the last line with anything on it.
function ultimaLinhaComTexto(texto) {
  let fim = texto.length;
  while (fim > 0 && texto.charCodeAt(fim - 1) <= 32) fim--;
  return quebrasEntre(texto, 0, fim) + 1;
}

// A long document's blocks are lexed only as far as the first block past
// the first screen: its index, or -1 (the lexing stops wherever it got).
function lexarAteOCorte(estado, normal, mapa) {
  if (typeof window === 'undefined' || typeof window.DOMParser !== 'function') return -1;
  if (ultimaLinhaComTexto(normal) <= MINIMO_PARA_ADIAR) return -1;
  let visto = 0;
  while (lexarPedaco(estado)) {
    mapearMais(estado.tokens, normal, mapa);
    for (; visto < mapa.itens.length; visto++) {
      if (mapa.itens[visto].linhaIni > LINHAS_NA_PRIMEIRA_TELA) return visto;
    }
  }
  return -1;
}

// Whether the blocks not lexed yet may wait until after the first paint:
// nothing in them can change what the first part shows (a reference defined
// below it, for a first part that may use one) or make the page refuse the
// document (a block too large, emphasis or strikethrough that costs too
// much, counted with what is lexed already), so the result is the one whole
// lexing gives.
function restoPodeEsperar(estado) {
  if (estado.inicio >= estado.text.length) return false;
  const fila = estado.lexer.inlineQueue;
  if (estado.text.indexOf(']:', estado.inicio) >= 0 &&
      fila.some((e) => e && typeof e.src === 'string' && e.src.indexOf('[') >= 0)) return false;
  const limite = limiteDoResto(estado.text, estado.inicio);
  if (limite === null) return false;
  const { enfase, tachado } = limite;
  if (enfase > ORCAMENTO_DE_LEITURAS_DE_ENFASE || tachado > ORCAMENTO_DE_LEITURAS_DE_TACHADO) return false;
  return !enfaseCaraDemais(fila, ORCAMENTO_DE_LEITURAS_DE_ENFASE - enfase) &&
    !tachadoCaroDemais(fila, ORCAMENTO_DE_LEITURAS_DE_TACHADO - tachado);
}

// { recusa: the i18n key of the reason } when the document costs too much
// to format (above), decided before the work it would cost. A long
// document's first part is lexed, marked up and sanitised before the first
// paint; the rest of its blocks, when they may wait, are lexed with its
// lower part, after the paint.
export function renderMarkdown(text, basePath) {
  const m = marked();
  m.setOptions({ gfm: true, breaks: false });
  const { lf, normal } = normalizarParaOLexer(String(text ?? ''));
  const antes = recusaDoTexto(lf);
  if (antes) return { recusa: antes };
  const estado = comecarBlocos(m, lf);
  const mapa = novoMapa();
  const blocos = mapa.itens;
  const prefixo = PREFIXO_MARCADOR + nonce() + '-';
  const l = novaLista(estado.tokens);
  const lexarTudo = () => {
    while (lexarPedaco(estado));
    mapearMais(estado.tokens, normal, mapa);
    marcarMais(l, estado.tokens, blocos, prefixo);
  };
  let partes = null;
  const cedo = lexarAteOCorte(estado, normal, mapa);
  if (cedo > 0 && restoPodeEsperar(estado)) {
    const recusa = blocoGrandeDemais(estado.tokens);
    if (recusa) return { recusa };
    marcarMais(l, estado.tokens, blocos, prefixo);
    partes = cortarPeloTexto(m, estado, l, blocos, cedo, lexarTudo,
      Math.max(0, ultimaLinhaComTexto(normal) - blocos[cedo].linhaIni + 1));
  }
  let j = -1;
  if (!partes) {
    lexarTudo();
    const recusa = recusaDosBlocos(estado);
    if (recusa) return { recusa };
    j = blocoDoCorte(blocos);
    partes = j > 0 ? cortarPeloTexto(m, estado, l, blocos, j) : null;
  }
  let html = null;
  if (!partes) {
    lexarInline(estado);
    html = m.parser(l.lista);
    if (j > 0) partes = cortarPeloParse(html, prefixo, blocos);
  }
  const locais = imagesOn && !!basePath && hasNativeBridge();
  let fragmento;
  if (partes) {
    fragmento = purificarParte(partes.cabeca, prefixo, blocos, locais);
  } else {
    // The sanitiser's own fragment lies in its inert document until appended.
    fragmento = purificador().sanitize(html, OPCOES_PURIFY);
    marcarBlocos(fragmento, prefixo, blocos);
    prepararParte(fragmento, locais);
  }
  const artigo = document.createElement('article');
  artigo.className = 'render md';
  artigo.append(fragmento);
  let imagens = null;
  const resultado = {
    node: artigo,
    cauda: null,
    after(root) {
      const orcamento = orcamentoDeRealce();
      realcarBlocos(root, orcamento, estaAdiado);
      aoRevelar(() => realcarBlocos(root, orcamento, null, artigo));
      if (locais) imagens = resolveLocalImages(root, basePath);
    },
  };
  if (partes) {
    let completar = partes.completar || null;
    let cauda = partes.cauda;
    let corpo = null;
    let feito = null;
    let juntou = false;
    // The lower part is made in steps the page can take a task each: its
    // markup and parse, then its top-level nodes sanitised a batch at a time
    // (the sanitiser judges node by node), all in the parser's inert
    // document; only then is it marked, prepared and moved into the page.
    const passo = () => {
      if (juntou) return false;
      if (completar) {
        const c = completar;
        completar = null;
        if (c()) resultado.cauda.titulosMudaram = true;
        return true;
      }
      if (cauda) {
        corpo = cauda();
        cauda = null;
        if (corpo) feito = corpo.ownerDocument.createElement('body');
        return !!corpo;
      }
      if (!corpo || !corpo.firstChild) return false;
      const lote = corpo.ownerDocument.createElement('div');
      for (let n = 0; n < NOS_POR_LOTE && corpo.firstChild; n++) lote.appendChild(corpo.firstChild);
      purificador().sanitize(lote, OPCOES_NO_LUGAR);
      while (lote.firstChild) feito.appendChild(lote.firstChild);
      return !!corpo.firstChild;
    };
    resultado.cauda = {
      linhas: partes.linhas,
      titulos: partes.titulos,
      // Set when the headings of blocks lexed late joined the list above.
      titulosMudaram: false,
      passo,
      juntar() {
        if (juntou) return;
        while (passo());
        juntou = true;
        if (!feito) return;
        const resto = prepararSanitizado(feito, prefixo, blocos, locais);
        // Every code block ends with this class, highlighted or not; given
        // now, outside the page, it costs no second layout when the blocks'
        // fates are decided.
        for (const code of resto.querySelectorAll('pre code')) code.classList.add('hljs');
        artigo.append(resto);
        // After the first part's images: no more than the usual number of
        // reads in flight.
        if (locais) Promise.resolve(imagens).then(() => resolveLocalImages(artigo, basePath));
      },
    };
  }
  return resultado;
}
