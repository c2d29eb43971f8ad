// The find bar: one term answers three questions, listed in the order of
// what a wrong choice costs to undo: files whose name holds it (opening
// makes a tab), other tabs whose text holds it (switching leaves the old
// tab a click away) and hits in the document on screen (only scrolls).
// ":N" jumps to line N instead.
//
// Hits are painted with the custom highlight facility of the style sheet,
// so the document's markup is never touched and a hit may span the spans
// of syntax highlighting.
//
// A tab in edit mode shows its editor in place of the rendered view: there
// the bar searches the editor's buffer, and the current hit is the editor's
// selection.

import { concluirFatias, revelarTudo } from '../../bibliotecas/primeira-tela.js';
import { tr, nf } from '../../nucleo/i18n.js';
import { shell, scroller } from '../../nucleo/dom.js';
import {
  tabs,
  activeTab,
  shortNameOf,
  ouvir,
  publicar,
  EVENTOS,
  desenharAbas,
  declararParteDaAba,
} from '../../nucleo/estado.js';
import {
  activateTab,
  ingestPath,
  unfoldToReveal,
  irParaLinha,
  buscarArquivos,
} from '../../nucleo/ganchos.js';
import { mostrarNoEditor } from '../../nucleo/vista-de-edicao.js';
import { raizesDaJanela } from '../../nucleo/conteudo-da-janela.js';
import { noVazio, treeAceita, treeIconeDe } from '../../bibliotecas/nos-da-arvore.js';
import { imagesOn, setImages } from '../../nucleo/preferencias.js';
import { hasNativeBridge, chamar } from '../../ponte/ponte.js';
import { EXT_BINARIAS, FIND_ARQUIVOS_TETO } from '../../bibliotecas/catalog.js';
import { registrarAcao } from '../../nucleo/acoes.js';
import {
  JANELA,
  foldText,
  posicaoBruta,
  contarOcorrencias,
  linhaPedida,
  janelaDoTrecho,
  trechoEmVolta,
  caminhoCurto,
} from '../../bibliotecas/busca-texto.js';

export const LISTA_CAP = 50;
export const HIT_CAP = 1000;
export const FIND_DEBOUNCE_MS = 120;
export const FIND_DISCO_DEBOUNCE_MS = 250;
export const HL_ALL = 'kl-hit';
export const HL_CUR = 'kl-hit-current';

export const findbar = typeof document !== 'undefined' ? document.getElementById('findbar') : null;
const el = (id) => (typeof document !== 'undefined' ? document.getElementById(id) : null);
const campo = el('findInput');
const contagem = el('findCount');
const avisoDeImagens = el('findImgWarn');

export let findRanges = [];
export let findIndex = -1;
export let findTotal = 0;
export let findTruncated = false;
// The buffer the hits were taken from ({ view, doc }), while the document on
// screen is an editor; its hits are spans { de, ate } of that text, not
// ranges of the page.
let noEditor = null;
// The last buffer folded for comparison: Enter after an edit folds it again,
// Enter alone does not.
let dobraDoEditor = null;
let arquivos = { itens: [], total: 0, truncado: false };
let abasComHits = [];
let findSel = -1;
let indice = null;
let temporizador = 0;
let temporizadorDoDisco = 0;
let sequenciaDoDisco = 0;
let focoAntes = null;
// The tree is redrawn on close only when a search had filtered it: every
// tab switch closes the bar, and must not redraw a large tree for nothing.
let termoAtivoNaArvore = false;

export function contarTrechosSemTexto() {
  const render = shell ? shell.querySelector('.render') : null;
  return render ? render.querySelectorAll('img').length : 0;
}

// ---------------------------------------------------------------------------
// The index of the rendered document

export function setSearchIndex(valor) {
  indice = valor;
}

// A rendered document's markup has no whitespace between its blocks: where
// the text passes from one block to another, the searched text gets a line
// break of its own (no query holds one, and no piece maps it), so a hit never
// joins the end of a paragraph, cell or item to the start of the next.
const BLOCOS_DE_TEXTO = 'p, li, h1, h2, h3, h4, h5, h6, td, th, blockquote, pre, dt, dd, div, table, tr, caption, figcaption, summary';

function construirIndice() {
  const render = shell ? shell.querySelector('.render') : null;
  if (!render) return null;
  const pecas = [];
  const textos = [];
  let inicio = 0;
  let ultimoPai = null;
  let bloco = null;
  let blocoAnterior;
  const andador = document.createTreeWalker(render, 4 /* SHOW_TEXT */);
  for (let no = andador.nextNode(); no; no = andador.nextNode()) {
    const len = no.data.length;
    if (len === 0) continue;
    const pai = no.parentElement;
    if (pai && pai.closest('.copy-btn')) continue;
    if (pai !== ultimoPai) {
      ultimoPai = pai;
      bloco = pai ? pai.closest(BLOCOS_DE_TEXTO) : null;
    }
    if (blocoAnterior !== undefined && bloco !== blocoAnterior) {
      textos.push('\n');
      inicio += 1;
    }
    blocoAnterior = bloco;
    pecas.push({ node: no, start: inicio, len });
    textos.push(no.data);
    inicio += len;
  }
  return { pieces: pecas, folded: foldText(textos.join('')) };
}

function indiceValido() {
  if (!indice) return false;
  const primeira = indice.pieces[0];
  return !primeira || primeira.node.isConnected;
}

function pontoDe(pecas, bruto) {
  let lo = 0;
  let hi = pecas.length - 1;
  while (lo < hi) {
    const meio = (lo + hi + 1) >> 1;
    if (pecas[meio].start <= bruto) lo = meio;
    else hi = meio - 1;
  }
  const p = pecas[lo];
  return { node: p.node, offset: Math.min(p.len, bruto - p.start) };
}

// ---------------------------------------------------------------------------
// Highlights

function pintar() {
  const registro = typeof CSS !== 'undefined' && CSS && CSS.highlights;
  if (!registro || typeof Highlight !== 'function') return;
  registro.delete(HL_ALL);
  registro.delete(HL_CUR);
  if (!findRanges.length || noEditor) return;
  const outras = findRanges.filter((_, i) => i !== findIndex);
  registro.set(HL_ALL, new Highlight(...outras));
  if (findIndex >= 0 && findRanges[findIndex]) registro.set(HL_CUR, new Highlight(findRanges[findIndex]));
}

function limparRealces() {
  const registro = typeof CSS !== 'undefined' && CSS && CSS.highlights;
  if (!registro) return;
  registro.delete(HL_ALL);
  registro.delete(HL_CUR);
}

// ---------------------------------------------------------------------------
// The count in the bar

function totalComoTexto(total, truncado) {
  return truncado ? HIT_CAP + '+' : String(total);
}

function atualizarContagem() {
  if (!contagem || !findbar) return;
  const valor = campo ? campo.value : '';
  // A line jump is not a search: "0 results" in red would read as a failure.
  if (valor === '' || linhaPedida(valor) !== null) {
    contagem.textContent = '';
    findbar.classList.remove('empty');
    return;
  }
  if (findTotal === 0) {
    contagem.textContent = tr('find.none');
    findbar.classList.add('empty');
    return;
  }
  findbar.classList.remove('empty');
  contagem.textContent = findIndex + 1 + '/' + totalComoTexto(findTotal, findTruncated);
}

// ---------------------------------------------------------------------------
// One search

function reiniciar() {
  findRanges = [];
  findIndex = -1;
  findTotal = 0;
  findTruncated = false;
  noEditor = null;
  arquivos = { itens: [], total: 0, truncado: false };
  abasComHits = [];
  findSel = -1;
  limparRealces();
}

function buscarNasAbas(consulta) {
  const agulha = foldText(consulta).text;
  if (!agulha) return [];
  const linhas = [];
  for (const tab of tabs) {
    if (tab === activeTab || typeof tab.text !== 'string' || tab.text === '') continue;
    const parte = tab.busca;
    if (!parte.textoDobrado || parte.textoDobrado.fonte !== tab.text) {
      parte.textoDobrado = { fonte: tab.text, texto: foldText(tab.text).text };
    }
    const n = contarOcorrencias(parte.textoDobrado.texto, agulha);
    if (n > 0) linhas.push({ tab, n });
  }
  return linhas;
}

export function runSearch(consulta) {
  reiniciar();
  const termo = String(consulta ?? '').trim();
  const comPastas = raizesDaJanela().length > 0;
  if (comPastas) {
    termoAtivoNaArvore = true;
    publicar(EVENTOS.termoDaBusca, { termo });
    if (termo !== '') {
      const r = buscarArquivos(termo);
      arquivos = { itens: r.itens, total: r.total, truncado: false };
    }
  }
  agendarDisco(termo);
  abasComHits = buscarNasAbas(consulta);
  tomarDoDocumento(foldText(consulta).text);
  if (findRanges.length) gotoMatch(0, { semLista: true });
  else {
    pintar();
    atualizarContagem();
  }
  desenharLista();
}

function editorNaTela() {
  const ed = activeTab && activeTab.editor;
  return ed && ed.view ? ed : null;
}

// The hits of the document on screen: the editor's buffer, or the rendered
// view.
function tomarDoDocumento(agulha) {
  findRanges = [];
  findIndex = -1;
  findTotal = 0;
  noEditor = null;
  if (agulha) {
    const ed = editorNaTela();
    if (ed) tomarDoEditor(ed.view, agulha);
    else tomarDaVista(agulha);
  }
  findTruncated = findTotal > findRanges.length;
}

function tomarDaVista(agulha) {
  // Ranges are taken on the document as it will stay: a long one's lower
  // lines get their final markup when they join the layout, and the colours
  // of its lower code blocks a few at a time after that.
  revelarTudo();
  concluirFatias();
  if (!indiceValido()) indice = construirIndice();
  if (!indice) return;
  const { text: dobrado, map } = indice.folded;
  const pecas = indice.pieces;
  for (let p = dobrado.indexOf(agulha); p !== -1; p = dobrado.indexOf(agulha, p + agulha.length)) {
    findTotal += 1;
    if (findRanges.length >= HIT_CAP) continue;
    try {
      const a = pontoDe(pecas, posicaoBruta(map, p));
      const b = pontoDe(pecas, posicaoBruta(map, p + agulha.length));
      const r = document.createRange();
      r.setStart(a.node, a.offset);
      r.setEnd(b.node, b.offset);
      findRanges.push(r);
    } catch {
      // counted, not kept
    }
  }
}

function tomarDoEditor(view, agulha) {
  const doc = view.state.doc;
  if (!dobraDoEditor || dobraDoEditor.doc !== doc) dobraDoEditor = { doc, ...foldText(doc.toString()) };
  const { text: dobrado, map } = dobraDoEditor;
  for (let p = dobrado.indexOf(agulha); p !== -1; p = dobrado.indexOf(agulha, p + agulha.length)) {
    findTotal += 1;
    if (findRanges.length >= HIT_CAP) continue;
    findRanges.push({ de: posicaoBruta(map, p), ate: posicaoBruta(map, p + agulha.length) });
  }
  noEditor = { view, doc };
}

// Hits belong to what was on screen when they were taken. The buffer
// changes under the bar as the user types, the tab enters or leaves edit
// mode with the bar open, the view is laid out again: such hits are taken
// anew from the document as it is now before the bar moves.
function ocorrenciasVelhas() {
  const ed = editorNaTela();
  if (noEditor) return !ed || ed.view !== noEditor.view || ed.view.state.doc !== noEditor.doc;
  return !!ed || (findRanges.length > 0 && !findRanges[0].startContainer.isConnected);
}

// The hit to go to once they were taken anew: in a buffer, the next one
// from the caret (or the one before it), as the text stands now.
function retomar(i) {
  const sentido = i < findIndex ? -1 : 1;
  tomarDoDocumento(foldText(campo ? campo.value : '').text);
  desenharLista();
  if (!findRanges.length || !noEditor) return i;
  const s = noEditor.view.state.selection.main;
  if (sentido < 0) {
    for (let k = findRanges.length - 1; k >= 0; k--) if (findRanges[k].ate <= s.from) return k;
    return findRanges.length - 1;
  }
  const k = findRanges.findIndex((h) => h.de >= s.to);
  return k === -1 ? 0 : k;
}

// ---------------------------------------------------------------------------
// The disk name search

function cancelarDisco() {
  clearTimeout(temporizadorDoDisco);
  temporizadorDoDisco = 0;
  sequenciaDoDisco += 1;
}

function agendarDisco(termo) {
  cancelarDisco();
  const raizes = raizesDaJanela();
  if (termo === '' || raizes.length === 0 || !hasNativeBridge()) return;
  const minha = sequenciaDoDisco;
  temporizadorDoDisco = setTimeout(() => {
    const pedido = { roots: raizes, term: termo, blocked: [...EXT_BINARIAS], cap: FIND_ARQUIVOS_TETO };
    chamar('kl_search_names', pedido)
      .then((r) => {
        if (minha !== sequenciaDoDisco || !r || !Array.isArray(r.itens)) return;
        juntarDoDisco(r);
      })
      .catch(() => {});
  }, FIND_DISCO_DEBOUNCE_MS);
}

export function juntarDoDisco(r) {
  const vistos = new Set(arquivos.itens.map((n) => n.path));
  const itens = [...arquivos.itens];
  for (const e of r.itens) {
    if (itens.length >= FIND_ARQUIVOS_TETO) break;
    if (!e || e.is_dir || vistos.has(e.path) || !treeAceita(e)) continue;
    vistos.add(e.path);
    itens.push(noVazio(e.path, e.name, false));
  }
  arquivos = {
    itens,
    total: Math.max(arquivos.total, Number(r.total) || 0),
    truncado: r.truncado === true,
  };
  desenharLista();
}

// ---------------------------------------------------------------------------
// Going to a hit, and to a line

// A part of a long document that the engine lays out only near the screen
// (plain mode's blocks of lines) gives the text inside it no boxes while it
// is away, and a height guessed from its line count. The hit's part is laid
// out at once, so the hit can be measured where it will stand, and it stays
// so until the view has settled on it.
let desvelado = null;

function desvelar(range) {
  const no = range.startContainer;
  let el = no && (no.nodeType === 1 ? no : no.parentElement);
  const vista = el && el.ownerDocument.defaultView;
  if (!vista) return;
  for (; el && el !== scroller && el !== document.body; el = el.parentElement) {
    if (vista.getComputedStyle(el).contentVisibility === 'auto') {
      velar();
      el.style.contentVisibility = 'visible';
      desvelado = el;
      return;
    }
  }
}

// Back to the engine's own choice: on screen, the part stays laid out.
function velar() {
  if (desvelado) desvelado.style.removeProperty('content-visibility');
  desvelado = null;
}

function caixaDe(range) {
  const c = typeof range.getBoundingClientRect === 'function' ? range.getBoundingClientRect() : null;
  return c && (c.width > 0 || c.height > 0) ? c : null;
}

function rolarAte(caixa, comportamento) {
  const quadro = scroller.getBoundingClientRect();
  const topo = scroller.scrollTop + (caixa.top - quadro.top) - scroller.clientHeight / 2;
  scroller.scrollTo({ top: Math.max(0, topo), behavior: comportamento });
}

function naVista(caixa) {
  const quadro = scroller.getBoundingClientRect();
  return caixa.top >= quadro.top && caixa.bottom <= quadro.bottom;
}

// Where the view lands is known only once it has stopped: the parts it
// passes take their real heights as they come near the screen, and the
// keeper of the reader's line may put the view back after a change of
// layout that the jump itself caused (the rest of a long document joining).
// So the view is watched frame by frame; stopped with the hit out of sight,
// it is taken to the hit at once. The watch ends once the view has stayed
// still for a while, at the next jump, or when the reader scrolls, clicks or
// types outside the bar.
export const VIGIA_PARADA_MS = 600;
export const VIGIA_TETO_MS = 5000;
let vigia = 0;

function vigiar(range) {
  const minha = ++vigia;
  if (typeof requestAnimationFrame !== 'function') return;
  const inicio = performance.now();
  let mexeu = inicio;
  let ultimo = NaN;
  let parado = 0;
  const passo = () => {
    if (minha !== vigia) return;
    const agora = performance.now();
    if (!range.startContainer.isConnected || agora - mexeu > VIGIA_PARADA_MS || agora - inicio > VIGIA_TETO_MS) {
      pararVigia();
      return;
    }
    const topo = scroller.scrollTop;
    if (topo !== ultimo) {
      ultimo = topo;
      mexeu = agora;
      parado = 0;
    } else if (++parado >= 2) {
      const caixa = caixaDe(range);
      if (caixa && !naVista(caixa)) {
        rolarAte(caixa, 'instant');
        parado = 0;
      }
    }
    requestAnimationFrame(passo);
  };
  requestAnimationFrame(passo);
}

function pararVigia() {
  vigia += 1;
  velar();
}

function centrar(range) {
  revelarTudo();
  let caixa = caixaDe(range);
  if (!caixa && scroller) {
    desvelar(range);
    caixa = caixaDe(range);
  }
  if (scroller && caixa) {
    rolarAte(caixa, 'smooth');
    vigiar(range);
    return;
  }
  const pai = range.startContainer && range.startContainer.parentElement;
  if (pai && typeof pai.scrollIntoView === 'function') pai.scrollIntoView({ block: 'center', behavior: 'smooth' });
}

export function gotoMatch(i, { semLista = false } = {}) {
  if (ocorrenciasVelhas()) {
    i = retomar(i);
    if (!findRanges.length) {
      pintar();
      atualizarContagem();
      return;
    }
  }
  if (!findRanges.length) return;
  const n = findRanges.length;
  findIndex = ((i % n) + n) % n;
  const r = findRanges[findIndex];
  pintar();
  if (noEditor) mostrarNoEditor(activeTab, r.de, r.ate);
  else {
    unfoldToReveal(r.startContainer);
    centrar(r);
  }
  atualizarContagem();
  const inicioDoDoc = arquivos.itens.length + abasComHits.length;
  if (!semLista && findSel >= inicioDoDoc && findIndex < LISTA_CAP) selecionar(inicioDoDoc + findIndex);
}

// ---------------------------------------------------------------------------
// The result list

function blocoDoHit(r) {
  const no = r.startContainer;
  const elem = no.nodeType === 1 ? no : no.parentElement;
  if (!elem) return null;
  return elem.closest('.code-line') || elem.closest('p, li, h1, h2, h3, h4, h5, h6, td, th, blockquote, pre') || elem;
}

function linhaDoHit(r) {
  const no = r.startContainer;
  const elem = no.nodeType === 1 ? no : no.parentElement;
  const linha = elem ? elem.closest('.code-line') : null;
  return linha ? linha.getAttribute('data-ln') : null;
}

// A hit's row shows the text around that hit, within its block: read outward
// from the hit, a window's worth each way, so a block holding thousands of
// hits (a log in plain mode, a long code block) costs each row its window,
// not the whole block, and each row shows its own hit.
function trechoDoHit(r) {
  const bloco = blocoDoHit(r);
  const hit = r.toString().replace(/\s+/g, ' ');
  if (!bloco || r.startContainer.nodeType !== 3 || r.endContainer.nodeType !== 3) return janelaDoTrecho(hit, hit);
  const antes = textoAoLado(bloco, r.startContainer, r.startOffset, false);
  const depois = textoAoLado(bloco, r.endContainer, r.endOffset, true);
  return trechoEmVolta(antes.texto, hit, depois.texto, antes.mais, depois.mais);
}

// A hit in the buffer: its line's number and the text around it on that line.
function linhaNoEditor(h) {
  return noEditor.doc.lineAt(h.de).number;
}

function trechoNoEditor(h) {
  const doc = noEditor.doc;
  const linha = doc.lineAt(h.de);
  const ini = Math.max(linha.from, h.de - JANELA);
  const fim = Math.min(linha.to, h.ate + JANELA);
  return trechoEmVolta(doc.sliceString(ini, h.de), doc.sliceString(h.de, h.ate), doc.sliceString(h.ate, fim),
    ini > linha.from, fim < linha.to);
}

// Up to a window of the block's text before (or after) a point in one of its
// text nodes, with a blank where the text passes from one block to another.
function textoAoLado(bloco, no, desloc, adiante) {
  const partes = [adiante ? no.data.slice(desloc) : no.data.slice(0, desloc)];
  let tamanho = partes[0].length;
  const andador = document.createTreeWalker(bloco, 4 /* SHOW_TEXT */);
  andador.currentNode = no;
  let blocoAnterior = no.parentElement ? no.parentElement.closest(BLOCOS_DE_TEXTO) : null;
  while (tamanho < JANELA) {
    const outro = adiante ? andador.nextNode() : andador.previousNode();
    if (!outro) return { texto: juntar(partes, adiante), mais: false };
    const b = outro.parentElement ? outro.parentElement.closest(BLOCOS_DE_TEXTO) : null;
    const pedaco = b !== blocoAnterior ? (adiante ? ' ' + outro.data : outro.data + ' ') : outro.data;
    blocoAnterior = b;
    partes.push(pedaco);
    tamanho += pedaco.length;
  }
  const texto = juntar(partes, adiante);
  const mais = tamanho > JANELA || (adiante ? andador.nextNode() : andador.previousNode()) !== null;
  return { texto: adiante ? texto.slice(0, JANELA) : texto.slice(-JANELA), mais };
}

function juntar(partes, adiante) {
  return adiante ? partes.join('') : partes.reverse().join('');
}

function linhaDaLista(icone, texto, secundario, indiceGlobal) {
  const linha = document.createElement('div');
  linha.className = 'find-hit';
  linha.setAttribute('role', 'option');
  linha.setAttribute('aria-selected', String(indiceGlobal === findSel));
  if (indiceGlobal === findSel) linha.classList.add('sel');
  linha.dataset.i = String(indiceGlobal);
  const ic = document.createElement('span');
  ic.className = 'find-hit-icon';
  ic.setAttribute('aria-hidden', 'true');
  ic.textContent = icone;
  const t = document.createElement('span');
  t.className = 'find-hit-text';
  t.textContent = texto;
  const s = document.createElement('span');
  s.className = 'find-hit-sub';
  s.textContent = secundario;
  linha.append(ic, t, s);
  return linha;
}

function contagemDeSecao(mostradas, total, sufixo = '') {
  const texto = nf(total) + sufixo;
  return total > mostradas ? tr('find.ofTotal', { n: nf(mostradas), total: texto }) : texto;
}

function desenharLista() {
  const termo = campo ? campo.value.trim() : '';
  const listas = { files: el('findFilesList'), tabs: el('findTabsList'), doc: el('findDocList') };
  const secoes = { files: el('findSecFiles'), tabs: el('findSecTabs'), doc: el('findSecDoc') };
  let k = 0;

  const mostrarArquivos = termo !== '' && raizesDaJanela().length > 0 && arquivos.itens.length > 0;
  if (listas.files) {
    listas.files.replaceChildren(
      ...(mostrarArquivos
        ? arquivos.itens.map((no) => linhaDaLista(treeIconeDe(no), no.name, caminhoCurto(no.path), k++))
        : []),
    );
  }
  const contaArquivos = el('findFilesCount');
  if (contaArquivos) {
    const t = arquivos.total;
    contaArquivos.textContent = t === 0 ? '' : contagemDeSecao(arquivos.itens.length, t, arquivos.truncado ? '+' : '');
    if (arquivos.truncado && t !== 0) {
      contaArquivos.title = tr('find.diskCapped');
      contaArquivos.setAttribute('aria-label', contaArquivos.textContent + ' — ' + tr('find.diskCapped'));
    } else {
      contaArquivos.removeAttribute('title');
      contaArquivos.removeAttribute('aria-label');
    }
  }

  const mostrarAbas = termo !== '' && abasComHits.length > 0;
  if (listas.tabs) {
    listas.tabs.replaceChildren(
      ...(mostrarAbas
        ? abasComHits.map(({ tab, n }) =>
            linhaDaLista(
              treeIconeDe(noVazio(tab.path || tab.name, tab.name, false)),
              shortNameOf(tab.name),
              n === 1 ? tr('find.tabHits.one') : tr('find.tabHits.many', { n: nf(n) }),
              k++,
            ),
          )
        : []),
    );
  }
  const contaAbas = el('findTabsCount');
  if (contaAbas) contaAbas.textContent = abasComHits.length ? nf(abasComHits.length) : '';

  const mostrarDoc = termo !== '' && findRanges.length > 0;
  const nDoc = Math.min(findRanges.length, LISTA_CAP);
  if (listas.doc) {
    const linhas = [];
    if (mostrarDoc) {
      for (let i = 0; i < nDoc; i++) {
        const r = findRanges[i];
        const ln = noEditor ? linhaNoEditor(r) : linhaDoHit(r);
        linhas.push(
          linhaDaLista(
            ln ? '' : '¶',
            noEditor ? trechoNoEditor(r) : trechoDoHit(r),
            ln ? tr('find.line', { n: ln }) : tr('find.nth', { n: nf(i + 1) }),
            k++,
          ),
        );
      }
    }
    listas.doc.replaceChildren(...linhas);
  }
  const contaDoc = el('findDocCount');
  if (contaDoc) {
    const total = findTruncated ? HIT_CAP + '+' : nf(findTotal);
    contaDoc.textContent =
      findTotal > nDoc ? tr('find.ofTotal', { n: nf(nDoc), total }) : nf(findTotal);
  }

  if (secoes.files) secoes.files.hidden = !mostrarArquivos;
  if (secoes.tabs) secoes.tabs.hidden = !mostrarAbas;
  if (secoes.doc) secoes.doc.hidden = !mostrarDoc;
  const painel = el('findResults');
  const algum = mostrarArquivos || mostrarAbas || mostrarDoc;
  if (painel) painel.hidden = !algum;
  if (findbar) findbar.classList.toggle('with-results', algum);
}

function linhasDaLista() {
  return findbar ? [...findbar.querySelectorAll('.find-results .find-hit')] : [];
}

function selecionar(i) {
  findSel = i;
  for (const linha of linhasDaLista()) {
    const sel = Number(linha.dataset.i) === i;
    linha.classList.toggle('sel', sel);
    linha.setAttribute('aria-selected', String(sel));
    if (sel && typeof linha.scrollIntoView === 'function') linha.scrollIntoView({ block: 'nearest' });
  }
}

export function moverSelecao(passo) {
  const total = arquivos.itens.length + abasComHits.length + Math.min(findRanges.length, LISTA_CAP);
  if (total === 0) return false;
  let alvo;
  if (findSel === -1) alvo = passo > 0 ? 0 : total - 1;
  else alvo = findSel + passo;
  if (alvo < 0 || alvo >= total) return true;
  selecionar(alvo);
  return true;
}

async function irParaAba(tab) {
  const valor = campo ? campo.value : '';
  activateTab(tab, false);
  desenharAbas();
  openFind();
  if (campo) campo.value = valor;
  runSearch(valor);
}

export function escolherItem(i) {
  const nArq = arquivos.itens.length;
  const nAbas = abasComHits.length;
  if (i < nArq) {
    const path = arquivos.itens[i].path;
    closeFind();
    ingestPath(path);
    return;
  }
  if (i < nArq + nAbas) {
    irParaAba(abasComHits[i - nArq].tab);
    return;
  }
  const j = i - nArq - nAbas;
  if (j >= 0 && j < findRanges.length) {
    findSel = i;
    gotoMatch(j);
  }
}

// ---------------------------------------------------------------------------
// Opening and closing

function sincronizarBotao() {
  const botao = el('findBtn');
  if (botao) botao.setAttribute('aria-expanded', String(!!findbar && !findbar.hidden));
}

function atualizarAvisoDeImagens() {
  if (!avisoDeImagens) return;
  const n = imagesOn ? contarTrechosSemTexto() : 0;
  avisoDeImagens.hidden = n === 0;
  if (n > 0) avisoDeImagens.title = n === 1 ? tr('find.imgOut.one') : tr('find.imgOut.many', { n: nf(n) });
}

export function openFind() {
  if (!findbar) return;
  const temDoc = !!(shell && shell.querySelector('.render'));
  const emEdicao = !!(activeTab && activeTab.editor);
  if (!temDoc && !emEdicao && raizesDaJanela().length === 0) return;
  if (findbar.hidden) focoAntes = document.activeElement;
  findbar.hidden = false;
  atualizarAvisoDeImagens();
  sincronizarBotao();
  if (campo) {
    campo.focus();
    campo.select();
  }
}

export function closeFind() {
  clearTimeout(temporizador);
  temporizador = 0;
  cancelarDisco();
  pararVigia();
  if (!findbar) return;
  const estavaAberta = !findbar.hidden;
  findbar.hidden = true;
  findbar.classList.remove('empty', 'with-results');
  if (campo) campo.value = '';
  if (contagem) contagem.textContent = '';
  if (avisoDeImagens) avisoDeImagens.hidden = true;
  reiniciar();
  dobraDoEditor = null;
  if (raizesDaJanela().length > 0 && termoAtivoNaArvore) {
    publicar(EVENTOS.termoDaBusca, { termo: '' });
  }
  termoAtivoNaArvore = false;
  for (const id of ['findFilesList', 'findTabsList', 'findDocList']) {
    const lista = el(id);
    if (lista) lista.replaceChildren();
  }
  for (const id of ['findSecFiles', 'findSecTabs', 'findSecDoc', 'findResults']) {
    const s = el(id);
    if (s) s.hidden = true;
  }
  if (estavaAberta && focoAntes && focoAntes.isConnected && typeof focoAntes.focus === 'function') {
    try {
      focoAntes.focus();
    } catch {
      // focus is a courtesy
    }
  }
  focoAntes = null;
  sincronizarBotao();
}

// ---------------------------------------------------------------------------
// Keys and clicks of the bar

function aoDigitar() {
  clearTimeout(temporizador);
  const valor = campo.value;
  if (linhaPedida(valor) !== null) {
    runSearch('');
    return;
  }
  findSel = -1;
  temporizador = setTimeout(() => {
    temporizador = 0;
    runSearch(valor);
  }, FIND_DEBOUNCE_MS);
}

function aoTeclarNoCampo(e) {
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    if (moverSelecao(e.key === 'ArrowDown' ? 1 : -1)) e.preventDefault();
    return;
  }
  if (e.key !== 'Enter') return;
  e.preventDefault();
  const n = linhaPedida(campo.value);
  if (n !== null) {
    const ed = editorNaTela();
    if (!ed) irParaLinha(n);
    else if (n >= 1 && n <= ed.view.state.doc.lines) {
      const inicio = ed.view.state.doc.line(n).from;
      mostrarNoEditor(activeTab, inicio, inicio);
    }
    return;
  }
  if (findSel >= 0) {
    escolherItem(findSel);
    return;
  }
  if (findRanges.length) {
    gotoMatch(findIndex + (e.shiftKey ? -1 : 1));
    return;
  }
  clearTimeout(temporizador);
  temporizador = 0;
  runSearch(campo.value);
}

// Find's part of a tab's record (`tab.busca`): the tab's text folded for
// counting across tabs, kept until the text changes.
function camposDaBusca() {
  return { textoDobrado: null };
}

export function setupBusca() {
  declararParteDaAba('busca', camposDaBusca, { comOTexto: ['textoDobrado'] });
  // Another document on screen: the bar and its index were of the last one.
  ouvir(EVENTOS.documentoNaTela, () => {
    closeFind();
    setSearchIndex(null);
  });
  registrarAcao('find', () => openFind());
  registrarAcao('findNext', (sentido) => proximaOcorrencia(sentido), { disponivel: () => haOcorrencias() });
  registrarAcao('close-find', () => closeFind(), {
    disponivel: () => {
      const barra = document.getElementById('findbar');
      return !!barra && !barra.hidden;
    },
  });
  if (!findbar || !campo) return;
  // The reader taking the view elsewhere ends the watch on the last jump.
  if (scroller) {
    for (const ev of ['wheel', 'pointerdown', 'touchstart']) scroller.addEventListener(ev, pararVigia, { passive: true });
  }
  window.addEventListener('keydown', (e) => {
    if (!findbar.contains(e.target)) pararVigia();
  }, true);
  campo.addEventListener('input', aoDigitar);
  campo.addEventListener('keydown', aoTeclarNoCampo);
  const resultados = el('findResults');
  if (resultados) {
    resultados.addEventListener('mousedown', (e) => {
      const linha = e.target && e.target.closest ? e.target.closest('.find-hit') : null;
      if (!linha) return;
      // The field keeps its focus, and with it the arrows and Enter.
      e.preventDefault();
      escolherItem(Number(linha.dataset.i));
    });
  }
  const anterior = el('findPrev');
  if (anterior) anterior.addEventListener('click', () => gotoMatch(findIndex - 1));
  const proximo = el('findNext');
  if (proximo) proximo.addEventListener('click', () => gotoMatch(findIndex + 1));
  const fechar = el('findClose');
  if (fechar) fechar.addEventListener('click', () => closeFind());
  if (avisoDeImagens) {
    avisoDeImagens.addEventListener('click', () => {
      const valor = campo.value;
      setImages(false);
      openFind();
      campo.value = valor;
      runSearch(valor);
    });
  }
}

export function haOcorrencias() {
  return findRanges.length > 0;
}

// The hit the bar points at, while it is shown; in a buffer there is none,
// the editor's own selection holds it.
export function ocorrenciaAtual() {
  if (!findbar || findbar.hidden || findIndex < 0 || noEditor) return null;
  return findRanges[findIndex] || null;
}

// The next or the previous hit of the current search, round the ends.
export function proximaOcorrencia(sentido) {
  gotoMatch(findIndex + sentido);
}
