// The document area of a window: the active tab's document under its bar,
// then the render passes (passos-de-render.js) that other modules hang on it.
// Every re-render of the active document comes through renderDoc.

import { tr, nf } from '../../nucleo/i18n.js';
import { escapeHtml, fmtBytes } from '../../bibliotecas/catalog.js';
import { shell, scroller } from '../../nucleo/dom.js';
import {
  countLines,
  preencherTextoSimples,
  blocosSimples,
  trocarSoAsLinhasMudadas,
  acrescentarTextoSimples,
  avisosDoTextoSimples,
} from '../../bibliotecas/render-source.js';
import { markRefs, markUrlsInCode } from '../../bibliotecas/md-codigo.js';
import { resolveLocalImages } from '../../bibliotecas/documento-imagens.js';
import { sincronizarLinks } from '../../bibliotecas/documento-links.js';
import { buildPreview, fitPreviewFrame } from '../../bibliotecas/preview.js';
import { montarVistaDeEdicao } from '../../nucleo/vista-de-edicao.js';
import { posicaoDeLeitura, rolarParaLinhaDeLeitura } from '../../bibliotecas/posicao-de-leitura.js';
import { htmlDosBotoes } from '../../nucleo/barra-do-documento.js';
import { registrarPasso, rodarPassos, ORDEM_DOS_PASSOS } from '../../nucleo/passos-de-render.js';
import { adiarForaDaPrimeiraTela, largarAdiamento, aoRevelar, haAdiados } from '../../bibliotecas/primeira-tela.js';
import { hasNativeBridge } from '../../ponte/ponte.js';
import { esquecerBloco } from '../../bibliotecas/linhas-numeradas.js';
import {
  currentDoc,
  tabs,
  previewOn,
  setPreviewOn,
  publicar,
  ouvir,
  EVENTOS,
  invalidarRenderCache,
  estaEmEdicao,
  atender,
  declararParteDaAba,
} from '../../nucleo/estado.js';
import { imagesOn, IMAGES_KEY, URL_LINKS_KEY, FILE_LINKS_KEY, aoMudarPref } from '../../nucleo/preferencias.js';
import { bibliotecasProntas, carregarBibliotecas } from '../../bibliotecas/bibliotecas.js';
import { tipoDe, mostraFormatado } from '../../bibliotecas/tipos-de-documento.js';
import { registrarAcao } from '../../nucleo/acoes.js';

function textoDasContagens(texto) {
  const linhas = countLines(texto);
  const chars = texto.length;
  let chave = 'doc.stats';
  if (linhas === 1) chave += '.l1';
  if (chars === 1) chave += linhas === 1 ? 'c1' : '.c1';
  return tr(chave, { linhas: nf(linhas), chars: nf(chars) });
}

function botaoDeVista(d) {
  if (!d.preview && !tipoDe(d.kind).vistaFormatada) return '';
  const noFormatado = d.preview ? previewOn : !d.vista.vistaCodigo;
  const glifo = noFormatado ? '&lt;/&gt;' : '▶';
  const rotulo = tr(noFormatado ? 'doc.source' : 'doc.preview');
  return '<button type="button" id="viewToggle" class="btn"><span aria-hidden="true">' + glifo + '</span> ' +
    escapeHtml(rotulo) + '</button>';
}

function textoDaNota(d) {
  let nota = textoDasContagens(typeof d.text === 'string' ? d.text : '');
  if (typeof d.size === 'number') nota += ' · ' + fmtBytes(d.size);
  if (d.encoding && d.encoding !== 'UTF-8') nota += ' · ' + tr('doc.encoding', { enc: d.encoding });
  return nota;
}

// Past the read ceiling the view shows an older state of the file: the bar
// says how much of it, and that the file is no longer followed, for as long
// as that lasts.
function textoDoTeto(d) {
  if (typeof d.leitura?.acimaDoTeto !== 'number') return '';
  const linhas = countLines(typeof d.text === 'string' ? d.text : '');
  return tr(linhas === 1 ? 'doc.pastCeiling.l1' : 'doc.pastCeiling', {
    mb: (d.leitura.acimaDoTeto / 1048576).toFixed(1),
    linhas: nf(linhas),
    tamanho: typeof d.size === 'number' ? fmtBytes(d.size) : '',
  });
}

function htmlDoTeto(d) {
  const texto = textoDoTeto(d);
  return texto ? '<span class="doc-warn doc-teto" role="status">' + escapeHtml('⚠ ' + texto) + '</span>' : '';
}

function sincronizarTeto(d) {
  const meta = shell ? shell.querySelector(':scope > .doc-meta') : null;
  if (!meta || currentDoc !== d) return;
  const velho = meta.querySelector(':scope > .doc-teto');
  const html = htmlDoTeto(d);
  if (velho && !html) velho.remove();
  else if (velho) velho.outerHTML = html;
  else if (html) meta.querySelector(':scope > .doc-note').insertAdjacentHTML('afterend', html);
}

function htmlDosAlertas(d, avisos) {
  const alertas = [];
  if (d.decodePerda) alertas.push(tr('doc.lossy'));
  alertas.push(...avisos);
  if (alertas.length === 0) return '';
  const juntos = alertas.join(' · ');
  return '<span class="doc-warn" title="' + escapeHtml(juntos) + '">' + escapeHtml('⚠ ' + juntos) + '</span>';
}

function barra(d, avisos, vista) {
  const nota = textoDaNota(d);
  const html = '<div class="doc-meta"><span class="type-badge" data-kind="' + escapeHtml(d.kind) + '">' +
    escapeHtml(d.badge) + '</span><span class="doc-note">' + escapeHtml(nota) + '</span>' + htmlDoTeto(d) +
    htmlDosAlertas(d, avisos);
  return html + '<span class="doc-actions">' + htmlDosBotoes(d) + vista + '</span></div>';
}

// The bar of a document drawn again in place: its counts and warnings, its
// buttons untouched.
function atualizarBarra(d, avisos) {
  const meta = shell.querySelector(':scope > .doc-meta');
  if (!meta) return;
  const nota = meta.querySelector(':scope > .doc-note');
  if (nota) nota.textContent = textoDaNota(d);
  sincronizarTeto(d);
  const velho = meta.querySelector(':scope > .doc-warn:not(.doc-teto)');
  const html = htmlDosAlertas(d, avisos);
  if (velho && velho.outerHTML === html) return;
  if (velho) velho.remove();
  if (html) meta.querySelector(':scope > .doc-actions').insertAdjacentHTML('beforebegin', html);
}

// What the document on screen was drawn from: { el, doc, fonte, vista },
// `el` its render element, `fonte` the text and `vista` the render's own
// account of what it drew (render-source.js). One document's only, and
// dropped when another takes the screen: the markup of every line of a long
// source is not kept for documents put aside.
let desenhado = null;

// A document on screen whose text changed (its file was read again) is
// drawn again in place: a text that only grew gets its new lines, numbered
// lines take the markup of those that changed, and what did not change
// keeps its layout, which for a long source costs far more than its markup.
// False when it must be drawn anew (another mode, a preview, a rendered
// Markdown document).
// Answers true when done, else the new render when one was made for nothing.
function contarQuebras(texto) {
  let n = 0;
  for (let i = texto.indexOf('\n'); i !== -1; i = texto.indexOf('\n', i + 1)) n++;
  return n;
}

function redesenharNoLugar(d, antes) {
  if (typeof antes !== 'string' || typeof d.text !== 'string' || mostraFormatado(d)) return false;
  const feito = desenhado;
  const el = feito && feito.el;
  if (!feito || feito.doc !== d || feito.fonte !== antes || !el.isConnected || el.parentElement !== shell) return false;
  if (feito.vista.simples) {
    // Plain mode's text only grows in place; its warnings are its counts.
    if (!tipoDe(d.kind).cresceNoLugar) return false;
    if (antes.endsWith('\r') || d.text.length <= antes.length || !d.text.startsWith(antes)) return false;
    const code = el.querySelector('pre > code');
    if (!acrescentarTextoSimples(code, feito.vista, d.text.slice(antes.length))) return false;
    feito.fonte = d.text;
    atualizarBarra(d, avisosDoTextoSimples(feito.vista));
    return true;
  }
  // Lines put in or taken out before the end move every line after them: the
  // reader's place is then kept by the fresh draw and its line map, not by
  // lines changed in place under it.
  if (!d.text.startsWith(antes) && !antes.startsWith(d.text) && contarQuebras(d.text) !== contarQuebras(antes)) {
    return false;
  }
  const r = renderizar(d, { inteiro: true });
  const code = el.querySelector('pre.numbered > code');
  const mudadas = trocarSoAsLinhasMudadas(code, feito.vista, r.vista);
  if (!mudadas) return r;
  esquecerBloco(code);
  d.vista.cortes = r.cortes && r.cortes.size > 0 ? r.cortes : null;
  feito.fonte = d.text;
  feito.vista = r.vista;
  const refs = tipoDe(d.kind).marcaCaminhos && d.path && hasNativeBridge();
  for (const linha of mudadas) {
    if (refs) markRefs(linha, imagesOn);
    markUrlsInCode(linha);
  }
  if (refs && mudadas.length > 0) resolveLocalImages(shell, d.path);
  atualizarBarra(d, r.avisos || []);
  return true;
}

function renderizar(d, opcoes = {}) {
  return tipoDe(d.kind).renderizar(d, opcoes);
}

// The lower part of a long Markdown document, when it joins the page, gets
// the render passes the first part had; the reveal highlights it.
function restoDoDocumento(d, cauda, artigo) {
  return {
    linhas: cauda.linhas,
    titulos: cauda.titulos,
    passo() {
      if (currentDoc !== d || !artigo || !artigo.isConnected) return false;
      const mais = cauda.passo();
      // The headings of the blocks lexed after the paint join the outline.
      if (cauda.titulosMudaram) {
        cauda.titulosMudaram = false;
        publicar(EVENTOS.titulosAcrescentados, { doc: d });
      }
      return mais;
    },
    juntar() {
      if (currentDoc !== d || !artigo || !artigo.isConnected) return;
      cauda.juntar();
      rodarPassos({ momento: 'juntar', doc: d, raiz: shell });
    },
  };
}

// `antes`: the text the document had when only its text changed, for a
// document that may be drawn again in place.
export function renderDoc({ antes } = {}) {
  const d = currentDoc;
  if (!d || !shell) return;
  const grupos = tipoDe(d.kind).bibliotecas;
  if (!bibliotecasProntas(grupos)) {
    carregarBibliotecas(grupos).then(() => {
      if (currentDoc === d) renderDoc();
    });
    return;
  }
  // The document being replaced must not keep its lines hidden.
  largarAdiamento();
  if (estaEmEdicao(d)) {
    // The editor's header counts the saved text; the view toggle has no
    // meaning for a buffer.
    desenhado = null;
    montarVistaDeEdicao(d, barra(d, [], ''));
    rodarPassos({ momento: 'edicao', doc: d, raiz: shell });
    return;
  }
  const vista = botaoDeVista(d);
  shell.classList.toggle('is-preview', !!previewOn);
  const momento = previewOn && d.preview ? 'previa' : 'novo';
  if (momento === 'previa') {
    desenhado = null;
    shell.innerHTML = barra(d, [], vista);
    shell.append(buildPreview(d));
    fitPreviewFrame();
  } else {
    const tentativa = antes !== undefined ? redesenharNoLugar(d, antes) : false;
    if (tentativa === true) {
      rodarPassos({ momento: 'lugar', doc: d, raiz: shell });
      return;
    }
    const r = tentativa || renderizar(d, { inteiro: antes !== undefined });
    d.vista.cortes = r.cortes && r.cortes.size > 0 ? r.cortes : null;
    const anteriores = typeof r.textoSimples === 'string' ? blocosSimples(shell) : [];
    shell.innerHTML = barra(d, r.avisos || [], vista);
    if (r.node) shell.append(r.node);
    else shell.insertAdjacentHTML('beforeend', r.html);
    adiarForaDaPrimeiraTela(shell, r.cauda ? restoDoDocumento(d, r.cauda, r.node) : null);
    if (typeof r.after === 'function') r.after(shell);
    const plano = shell.querySelector('.render.plain');
    const simples = !!plano;
    const el = shell.querySelector(':scope > .render');
    desenhado = el && r.vista ? { el, doc: d, fonte: d.text, vista: r.vista } : null;
    if (plano && typeof r.textoSimples === 'string') preencherTextoSimples(plano.querySelector('pre > code'), r.textoSimples, anteriores);
    if (!simples && tipoDe(d.kind).marcaCaminhos && d.path && hasNativeBridge()) {
      markRefs(shell, imagesOn);
      resolveLocalImages(shell, d.path);
    }
    if (!simples) {
      markUrlsInCode(shell);
      // Lines that get their final markup only when they join the layout.
      if (haAdiados()) aoRevelar(() => markUrlsInCode(shell));
    }
  }
  rodarPassos({ momento, doc: d, raiz: shell });
}

export function togglePreview() {
  const d = currentDoc;
  if (!d) return;
  if (!d.preview) {
    if (!tipoDe(d.kind).vistaFormatada) return;
    const posicao = posicaoDeLeitura();
    d.vista.vistaCodigo = !d.vista.vistaCodigo;
    renderDoc();
    const voltou = posicao ? rolarParaLinhaDeLeitura(posicao.linha) !== false : false;
    if (!voltou && scroller) scroller.scrollTop = 0;
    return;
  }
  setPreviewOn(!previewOn);
  renderDoc();
  if (scroller) scroller.scrollTop = 0;
}

// The document view's part of a tab's record (`tab.vista`), each field with
// its default.
function camposDaVista() {
  return {
    // A Markdown document shown as its source instead of formatted.
    vistaCodigo: false,
    // The rest of each line cut at the column ceiling, by line number, for
    // a click to put back; null when no line was cut.
    cortes: null,
  };
}

export function setupDocView() {
  declararParteDaAba('vista', camposDaVista);
  registrarAcao('preview', () => togglePreview());
  atender(EVENTOS.disporDocumento, ({ antes }) => renderDoc({ antes }));
  ouvir(EVENTOS.tetoDaAbaMudou, ({ aba }) => sincronizarTeto(aba));
  ouvir(EVENTOS.documentoNaTela, ({ doc }) => {
    if (desenhado && desenhado.doc !== doc) desenhado = null;
  });
  window.addEventListener('resize', fitPreviewFrame);
  registrarPasso({
    nome: 'links',
    ordem: ORDEM_DOS_PASSOS.links,
    rodar({ momento }) {
      if (momento !== 'edicao') sincronizarLinks();
    },
  });
  registrarPasso({
    nome: 'botaoDeVista',
    ordem: ORDEM_DOS_PASSOS.botaoDeVista,
    rodar({ momento }) {
      if (momento !== 'novo' && momento !== 'previa') return;
      const botao = document.getElementById('viewToggle');
      if (botao) botao.addEventListener('click', togglePreview);
    },
  });
  // Turning images back on must bring them back in background tabs too.
  aoMudarPref(IMAGES_KEY, () => {
    invalidarRenderCache();
    renderDoc();
  });
  for (const chave of [URL_LINKS_KEY, FILE_LINKS_KEY]) aoMudarPref(chave, () => sincronizarLinks());
}
