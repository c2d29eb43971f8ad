// Tabs: activating, opening and closing them, the render cache that makes
// coming back to a tab cost no render, the tab bar with its labels, and the
// screens that stand in for a tab's document (the opening note, an opening's
// error, the start screen once the last tab closes).

import {
  adiarForaDaJanela,
  adiarParaAJanela,
  concluirFatias,
  guardarAdiamento,
  janelaDeLeitura,
  posicaoDaRolagem,
  reancorar,
  retomarAdiamento,
  revelarTudo,
  rolarSemAnimar,
} from '../../bibliotecas/primeira-tela.js';
import { tr, nf } from '../../nucleo/i18n.js';
import { shell, scroller, docFile, tabbar } from '../../nucleo/dom.js';
import { classify, escapeHtml } from '../../bibliotecas/catalog.js';
import { countLines, LIMIAR_ABRINDO, LIMIAR_ABRINDO_LINHAS } from '../../bibliotecas/render-source.js';
import { bibliotecasProntas, carregarBibliotecas } from '../../bibliotecas/bibliotecas.js';
import { tipoDe } from '../../bibliotecas/tipos-de-documento.js';
import { textoRetido, podeDescartar, largarTexto } from '../../nucleo/guardas-do-texto.js';
import { fitPreviewFrame } from '../../bibliotecas/preview.js';
import { hasNativeBridge, chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { rodarPassos } from '../../nucleo/passos-de-render.js';
import { flashErro } from '../../nucleo/notas.js';
import { relatarConteudo } from '../../nucleo/conteudo-da-janela.js';
import {
  EVENTOS,
  ORCAMENTO_BYTES,
  RENDER_CACHE_MAX,
  TETO_ABAS,
  activeTab,
  aplicarFatosDoDisco,
  currentDoc,
  definirTexto,
  edicaoSuja,
  guardarShellInicial,
  INITIAL_SHELL,
  marcadorNaTela,
  definirMarcadorNaTela,
  esquecerAbaAtiva,
  setTabs,
  mostrarNaTela,
  novaAba,
  perdaDeDecode,
  previewOn,
  publicar,
  disporDocumento,
  ouvir,
  shortNameOf,
  stateHtml,
  tabs,
  pedir,
  atender,
} from '../../nucleo/estado.js';
import { closeOnLastTab, wrapOn, WRAP_KEY, aoMudarPref } from '../../nucleo/preferencias.js';
import { registrarAcao } from '../../nucleo/acoes.js';

// ---------------------------------------------------------------------------
// Render cache: the live document of a tab that leaves the screen, so that
// coming back costs no render (folds, resolved images and listeners return
// with it). Live elements weigh more than the text, hence two at most.

// What a kept document needs to come back without laying itself out whole
// before its first frame: the part of it still waiting when it left (with
// its pending work), or else where the reader was in it. Keyed by the kept
// elements, so that it goes with them when they are dropped (the cache's
// limit, a render afresh): keyed by the tab, it kept every document ever
// shown alive for as long as its tab was open.
const retornos = new WeakMap();
// Where the reader was in a tab that left the screen, for a render afresh
// once its kept elements were dropped: numbers only, no element.
const posicoes = new WeakMap();

export function guardarRenderCache(tab) {
  if (!tab || tab.editor || !shell) return;
  const primeiro = shell.firstElementChild;
  if (!primeiro || !primeiro.classList.contains('doc-meta')) {
    revelarTudo();
    concluirFatias();
    return;
  }
  const adiamento = guardarAdiamento();
  const janela = adiamento ? null : janelaDeLeitura(shell, scroller);
  const fragmento = document.createDocumentFragment();
  while (shell.firstChild) fragmento.appendChild(shell.firstChild);
  tab.domCache = fragmento;
  retornos.set(fragmento, { adiamento, janela });
  posicoes.set(tab, { janela, texto: tab.text });
  const outras = tabs
    .filter((t) => t !== tab && t.domCache)
    .sort((a, b) => (a.usadaEm || 0) - (b.usadaEm || 0));
  while (outras.length > RENDER_CACHE_MAX - 1) outras.shift().domCache = null;
}

// ---------------------------------------------------------------------------
// Activation

function focoNoLeitor() {
  const f = document.activeElement;
  if (!f || f === document.body || (f.closest && f.closest('.header, #tabbar'))) {
    if (scroller) scroller.focus({ preventScroll: true });
  }
}

// ---------------------------------------------------------------------------
// Switches asked from the keyboard

// A switch a key asks for is served at the next frame, where the engine lays
// the screen out in any case: one asked before that frame replaces it, so a
// tab passed over is never laid out. A press that waited this long for the
// page says the page is behind the keys and more presses may be queued
// behind it: the switch then waits until they stop coming, and only the last
// tab asked for is shown.
export const ATRASO_NA_FILA_MS = 100;
export const SOSSEGO_DA_FILA_MS = 150;
// A window that is not painted runs no frames.
const RESERVA_DO_QUADRO_MS = 100;

let pedida = null;
let quadroDoPedido = 0;
let reservaDoPedido = 0;
let esperaDoPedido = 0;

// The tab the next switch starts from: the one asked for, or the one shown.
export function abaPedida() {
  return pedida && tabs.includes(pedida) ? pedida : activeTab;
}

function cancelarPedido() {
  if (quadroDoPedido && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(quadroDoPedido);
  clearTimeout(reservaDoPedido);
  clearTimeout(esperaDoPedido);
  quadroDoPedido = 0;
  reservaDoPedido = 0;
  esperaDoPedido = 0;
}

function servirPedido() {
  const tab = pedida;
  cancelarPedido();
  pedida = null;
  if (tab && tabs.includes(tab)) activateTabById(tab.id);
}

function agendarPedido() {
  if (quadroDoPedido || reservaDoPedido) return;
  if (typeof requestAnimationFrame === 'function') quadroDoPedido = requestAnimationFrame(servirPedido);
  reservaDoPedido = setTimeout(servirPedido, RESERVA_DO_QUADRO_MS);
}

// `atrasoMs`: how long the press that asks waited for the page.
export function pedirAba(tab, atrasoMs = 0) {
  if (!tab || !tabs.includes(tab)) return;
  pedida = tab;
  if (atrasoMs >= ATRASO_NA_FILA_MS) {
    cancelarPedido();
    esperaDoPedido = setTimeout(() => {
      esperaDoPedido = 0;
      agendarPedido();
    }, SOSSEGO_DA_FILA_MS);
    return;
  }
  // A press that did not wait: the queue behind the others has drained.
  if (esperaDoPedido) {
    clearTimeout(esperaDoPedido);
    esperaDoPedido = 0;
  }
  agendarPedido();
}

export function activateTab(tab, zerarRolagem) {
  if (!tab) return;
  // A tab put on screen by any other way ends a switch still asked for.
  if (pedida && pedida !== tab) {
    cancelarPedido();
    pedida = null;
  }
  if (activeTab && activeTab !== tab) {
    // Only a document on screen has a position worth keeping; an error
    // screen or the opening placeholder would overwrite it with zero.
    if (currentDoc === activeTab && !marcadorNaTela) {
      activeTab.previewOn = previewOn;
      if (scroller) activeTab.scrollTop = posicaoDaRolagem();
    }
    guardarRenderCache(activeTab);
  }
  tab.usadaEm = Date.now();
  let posicaoNaParte = false;
  mostrarNaTela({
    aba: tab,
    doc: tab,
    preview: tab.previewOn,
    nome: shortNameOf(tab.name),
    pintar: () => {
      if (tab.domCache && shell) {
        const fragmento = tab.domCache;
        const retorno = retornos.get(fragmento);
        retornos.delete(fragmento);
        posicoes.delete(tab);
        shell.classList.toggle('is-preview', !!tab.previewOn);
        shell.replaceChildren();
        shell.appendChild(fragmento);
        tab.domCache = null;
        if (retorno) {
          if (retorno.adiamento) posicaoNaParte = retomarAdiamento(retorno.adiamento);
          else if (retorno.janela) posicaoNaParte = adiarForaDaJanela(shell, retorno.janela, scroller);
        }
        rodarPassos({ momento: 'cache', doc: tab, raiz: shell });
      } else {
        disporDocumento();
        // Its kept copy was dropped: rendered afresh, it still shows the
        // reader's part first, where the reader left it.
        const posicao = posicoes.get(tab);
        posicoes.delete(tab);
        if (!zerarRolagem && tab.scrollTop && posicao && posicao.janela && posicao.texto === tab.text) {
          posicaoNaParte = adiarParaAJanela(shell, posicao.janela, scroller);
        }
      }
    },
  });
  // A document laid out from its top shows a saved position only whole; one
  // that came back with the reader's part laid out shows it at once.
  if (!zerarRolagem && tab.scrollTop && !posicaoNaParte) revelarTudo();
  if (posicaoNaParte && !zerarRolagem && scroller) {
    rolarSemAnimar(scroller, tab.scrollTop || 0);
    reancorar();
  } else if (scroller) {
    scroller.scrollTop = zerarRolagem ? 0 : tab.scrollTop || 0;
  }
  focoNoLeitor();
  if (previewOn) fitPreviewFrame();
  publicar(EVENTOS.abaAtivada, { aba: tab });
}

export function activateTabById(id) {
  const tab = tabs.find((t) => t.id === id);
  if (!tab) return;
  if (tab !== activeTab || currentDoc === null) {
    activateTab(tab, false);
    renderTabs();
  }
}

// ---------------------------------------------------------------------------
// Opening

function abaDoArquivo(name, meta) {
  const path = meta && typeof meta.path === 'string' && meta.path !== '' ? meta.path : null;
  if (path !== null) return tabs.find((t) => t.path === path) || null;
  return tabs.find((t) => !t.path && t.name === name) || null;
}

function cabeNoTeto(texto) {
  if (tabs.length === 0) return true;
  if (tabs.length >= TETO_ABAS) return false;
  let soma = texto.length;
  for (const t of tabs) soma += typeof t.text === 'string' ? t.text.length : 0;
  return soma <= ORCAMENTO_BYTES;
}

// Refusals closer together than this are one batch (a dropped folder) and
// share one running count in the note.
const JANELA_DE_RECUSAS_MS = 2000;
let recusas = 0;
let ultimaRecusa = -Infinity;

function avisarRecusa() {
  const agora = Date.now();
  if (agora - ultimaRecusa > JANELA_DE_RECUSAS_MS) recusas = 0;
  ultimaRecusa = agora;
  recusas += 1;
  flashErro(tr('tabs.limit', { n: nf(recusas), teto: nf(TETO_ABAS) }));
}

function duasVoltasDeQuadro() {
  return new Promise((resolve) => {
    const quadro = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (f) => setTimeout(f, 16);
    quadro(() => quadro(resolve));
  });
}

// The opening note, and the wait for the frame that paints it. Opening from
// the command line writes it before the read; a render that finds the same
// note still there waits for that paint, not for two frames more.
let notaDeAbertura = null;

export function mostrarNotaDeAbertura(titulo) {
  if (!shell) return Promise.resolve();
  shell.classList.remove('is-preview');
  shell.innerHTML = stateHtml('⏳', escapeHtml(titulo), '');
  notaDeAbertura = { el: shell.firstElementChild, titulo, pintada: duasVoltasDeQuadro() };
  return notaDeAbertura.pintada;
}

// An opening that failed shows its message where the document would be; the
// tab that was on screen keeps its elements for its return.
export function showError(msg) {
  const aba = activeTab;
  if (aba) publicar(EVENTOS.documentoSaiDaTela, { aba });
  mostrarNaTela({
    aba,
    doc: null,
    abas: true,
    pintar() {
      shell.classList.remove('is-preview');
      shell.innerHTML = stateHtml('⚠️', escapeHtml(tr('err.title')), escapeHtml(String(msg)));
    },
  });
}

function notaJaNaTela(titulo) {
  const nota = notaDeAbertura;
  return !!(nota && nota.titulo === titulo && nota.el && nota.el.parentNode === shell && shell.children.length === 1);
}

// `atras`: the file goes in a tab the screen does not move to (the tabs a
// page loaded again gives back, behind the one that was on screen).
export async function showFile(name, text, meta, { atras = false } = {}) {
  const texto = typeof text === 'string' ? text : String(text ?? '');
  const tipo = classify(name);
  const grande = texto.length >= LIMIAR_ABRINDO || countLines(texto) >= LIMIAR_ABRINDO_LINHAS;
  const { bibliotecas: grupos, previa } = tipoDe(tipo.kind);
  const bibliotecas = bibliotecasProntas(grupos) ? null : carregarBibliotecas(grupos);
  // A large file waits for them behind its opening note; one put behind the
  // screen has no note, and is ready for its turn on screen.
  if (bibliotecas && (!grande || atras)) await bibliotecas;
  const dados = {
    name,
    ...tipo,
    preview: previa(name),
    decodePerda: perdaDeDecode(meta ? meta.decodePerda : undefined, texto),
  };

  let tab = abaDoArquivo(name, meta);
  const nova = !tab;
  if (tab && tab.editor) {
    if (!atras) activateTabById(tab.id);
    return;
  }
  if (tab) {
    if (tab.text !== texto) definirTexto(tab, texto);
    Object.assign(tab, dados);
  } else {
    if (!cabeNoTeto(texto)) {
      console.warn('Kelvaro: abertura bloqueada pelo teto de abas:', name);
      avisarRecusa();
      return false;
    }
    tab = novaAba({ ...dados, text: texto });
    tabs.push(tab);
  }
  tab.previewOn = false;

  // A tab opened again forgets what its last read said of the file's
  // access unless this one says it too.
  if (meta) aplicarFatosDoDisco(tab, { ...meta, sensivel: meta.sensivel, escritaNegada: meta.escritaNegada });
  const doDisco = !!meta && typeof meta.path === 'string' && meta.path !== '';
  publicar(EVENTOS.abaAberta, { aba: tab, nova, doDisco });

  if (atras) {
    // Laid out when it is shown, like any tab coming back without a kept
    // document.
    if (tab === currentDoc) disporDocumento();
    renderTabs();
    return;
  }
  if (grande) {
    if (activeTab && activeTab !== tab) {
      if (currentDoc === activeTab && !marcadorNaTela) {
        activeTab.previewOn = previewOn;
        if (scroller) activeTab.scrollTop = scroller.scrollTop;
      }
      guardarRenderCache(activeTab);
    }
    const titulo = tr('big.opening', { nome: shortNameOf(name) });
    const pintada = notaJaNaTela(titulo) ? notaDeAbertura.pintada : mostrarNotaDeAbertura(titulo);
    definirMarcadorNaTela(true);
    await Promise.all([pintada, bibliotecas]);
    if (!tabs.includes(tab)) return;
    try {
      barraAntesDoDocumento();
      activateTab(tab, true);
      renderTabs();
    } catch (e) {
      // The opening still resolves: the reading road waits for it.
      console.error(e);
    }
    return;
  }
  activateTab(tab, true);
  renderTabs();
}

// The tab bar's first appearance changes the body's class, which makes the
// engine style and lay the page out again: done while the page holds only the
// opening note, it costs nothing next to doing it again over a long document
// just put in.
function barraAntesDoDocumento() {
  if (tabbar && tabbar.hidden) renderTabs();
}

// ---------------------------------------------------------------------------
// Closing

// Every tab at once, and the start screen back.
export function closeFile() {
  for (const aba of tabs) largarTexto(aba);
  setTabs([]);
  mostrarNaTela({
    aba: null,
    doc: null,
    abas: true,
    nome: null,
    pintar() {
      publicar(EVENTOS.arquivosFechados, {});
      shell.classList.remove('is-preview');
      shell.innerHTML = INITIAL_SHELL;
      publicar(EVENTOS.telaInicialMostrada, {});
    },
  });
  if (scroller) scroller.scrollTop = 0;
}

export async function closeTab(id) {
  const tab = tabs.find((t) => t.id === id);
  if (!tab) return;
  if (textoRetido(tab)) {
    const pode = await podeDescartar(tab);
    if (pode && tabs.includes(tab)) await closeTab(id);
    return;
  }
  const eraAtiva = tab === activeTab;
  const indice = tabs.indexOf(tab);
  largarTexto(tab);
  setTabs(tabs.filter((t) => t !== tab));
  tab.domCache = null;
  if (tabs.length === 0) {
    // The start screen first, so a refused or failed window close leaves a
    // usable window behind.
    closeFile();
    publicar(EVENTOS.abaFechada, { aba: tab, restantes: 0 });
    if (closeOnLastTab) fecharJanelaAtual();
  } else {
    if (eraAtiva) {
      esquecerAbaAtiva();
      activateTab(tabs[Math.min(indice, tabs.length - 1)], false);
    }
    publicar(EVENTOS.abaFechada, { aba: tab, restantes: tabs.length });
  }
  renderTabs();
}

function fecharJanelaAtual() {
  if (!hasNativeBridge()) return;
  chamar('kl_close_window')
    .catch((e) => flashErro(mensagemDeErro(e)));
}

// ---------------------------------------------------------------------------
// Tab bar

// Tabs with the same base name grow their labels one path segment at a time
// until no other tab of the group ends in the same segments.
export function rotulosDasAbas(lista) {
  const rotulos = new Map();
  const grupos = new Map();
  for (const tab of lista) {
    const base = shortNameOf(tab.name);
    rotulos.set(tab, base);
    if (!grupos.has(base)) grupos.set(base, []);
    grupos.get(base).push(tab);
  }
  for (const grupo of grupos.values()) {
    if (grupo.length < 2) continue;
    const segmentos = new Map(
      grupo.map((t) => [t, String(t.path || t.name).split('/').filter((s) => s !== '')]),
    );
    const profundidade = Math.max(...grupo.map((t) => segmentos.get(t).length));
    const fim = (t, k) => segmentos.get(t).slice(-k).join('/');
    for (const tab of grupo) {
      const proprios = segmentos.get(tab);
      for (let k = 2; k <= profundidade; k++) {
        rotulos.set(tab, proprios.slice(-k).join('/'));
        if (k >= proprios.length) break;
        const sufixo = fim(tab, k);
        if (!grupo.some((outra) => outra !== tab && fim(outra, k) === sufixo)) break;
      }
    }
  }
  return rotulos;
}

export function corteDoRotulo(rotulo) {
  return String(rotulo).lastIndexOf('/');
}

function htmlDaAba(tab, rotulo, focavel) {
  const ativa = tab === activeTab;
  const e = escapeHtml;
  const corte = corteDoRotulo(rotulo);
  const nome =
    corte === -1
      ? '<span class="tab-name">' + e(rotulo) + '</span>'
      : '<span class="tab-name has-dir"><span class="tab-dir">' +
        e(rotulo.slice(0, corte)) +
        '</span><span class="tab-base">' +
        e(rotulo.slice(corte)) +
        '</span></span>';
  let html =
    '<div class="tab' +
    (ativa ? ' is-active' : '') +
    '" role="tab" data-id="' +
    tab.id +
    '" aria-selected="' +
    ativa +
    '" tabindex="' +
    (focavel ? 0 : -1) +
    '" title="' +
    e(tab.path || tab.name) +
    '">' +
    nome;
  if (edicaoSuja(tab)) {
    html += '<span class="tab-dirty" role="img" aria-label="' + e(tr('edit.unsaved')) + '">•</span>';
  }
  if (tab.path) {
    html +=
      '<button type="button" class="tab-reload" data-reload="' +
      tab.id +
      '" aria-label="' +
      e(tr('tabs.reload', { nome: rotulo })) +
      '">⟳</button>';
  }
  html +=
    '<button type="button" class="tab-close" data-close="' +
    tab.id +
    '" aria-label="' +
    e(tr('tabs.close', { nome: rotulo })) +
    '">✕</button></div>';
  return html;
}

function faixa() {
  return tabbar ? tabbar.querySelector('#tabScroll') : null;
}

export function atualizarSetas() {
  const strip = faixa();
  if (!strip) return;
  const anterior = tabbar.querySelector('#tabPrev');
  const proxima = tabbar.querySelector('#tabNext');
  // Fractional widths can overflow by rounding with nothing hidden.
  const maximo = strip.scrollWidth - strip.clientWidth;
  const transborda = maximo > 1;
  for (const seta of [anterior, proxima]) if (seta) seta.hidden = !transborda;
  if (!transborda) return;
  if (anterior) anterior.disabled = strip.scrollLeft <= 1;
  if (proxima) proxima.disabled = strip.scrollLeft >= maximo - 1;
}

export function scrollTabsBy(dir, behavior) {
  const strip = faixa();
  if (!strip) return;
  strip.scrollBy({ left: dir * strip.clientWidth * 0.8, behavior });
}

export function renderTabs() {
  relatarConteudo();
  publicar(EVENTOS.barraDeAbas, { abas: tabs });
  if (!tabbar) return;
  if (tabs.length === 0) {
    tabbar.hidden = true;
    tabbar.replaceChildren();
    document.body.classList.remove('has-tabs');
    return;
  }
  tabbar.hidden = false;
  document.body.classList.add('has-tabs');
  if (docFile) docFile.hidden = true;

  const rotulos = rotulosDasAbas(tabs);
  const focavel = activeTab && tabs.includes(activeTab) ? activeTab : tabs[0];
  let html =
    '<button type="button" id="tabPrev" class="tab-nav" data-nav="-1" hidden aria-label="' +
    escapeHtml(tr('tabs.prev')) +
    '">‹</button><div id="tabScroll" class="tab-scroll" role="tablist" aria-label="' +
    escapeHtml(tr('tabs.list')) +
    '">';
  for (const tab of tabs) html += htmlDaAba(tab, rotulos.get(tab), tab === focavel);
  html +=
    '</div><button type="button" id="tabNext" class="tab-nav" data-nav="1" hidden aria-label="' +
    escapeHtml(tr('tabs.next')) +
    '">›</button>';
  if (tabs.length >= TETO_ABAS) {
    const titulo = escapeHtml(tr('tabs.full.title', { teto: nf(TETO_ABAS) }));
    html +=
      '<div class="tab-full" role="status" title="' +
      titulo +
      '" aria-label="' +
      titulo +
      '"><span class="tab-full-ico" aria-hidden="true">⚠</span>' +
      escapeHtml(tr('tabs.full', { n: nf(tabs.length), teto: nf(TETO_ABAS) })) +
      '</div>';
  }
  tabbar.innerHTML = html;

  const strip = faixa();
  strip.addEventListener('scroll', atualizarSetas, { passive: true });
  atualizarSetas();
  const ativa = activeTab ? strip.querySelector('.tab.is-active') : null;
  if (ativa && typeof ativa.scrollIntoView === 'function') ativa.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  atualizarSetas();
}

function aoClicarNaBarra(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo) return;
  const seta = alvo.closest('.tab-nav');
  if (seta) {
    scrollTabsBy(Number(seta.dataset.nav), 'smooth');
    setTimeout(atualizarSetas, 400);
    return;
  }
  const fechar = alvo.closest('.tab-close');
  if (fechar) {
    closeTab(Number(fechar.dataset.close));
    return;
  }
  // Its own button, heard by the reading road, which reads the file again.
  if (alvo.closest('.tab-reload')) return;
  const el = alvo.closest('.tab');
  if (el) activateTabById(Number(el.dataset.id));
}

function aoTeclarNaBarra(e) {
  const el = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!el || !el.classList.contains('tab')) return;
  const todas = Array.from(tabbar.querySelectorAll('.tab'));
  const i = todas.indexOf(el);
  let destino = null;
  switch (e.key) {
    case 'Enter':
    case ' ': {
      e.preventDefault();
      activateTabById(Number(el.dataset.id));
      const ativa = tabbar.querySelector('.tab.is-active');
      if (ativa) ativa.focus();
      return;
    }
    case 'ArrowRight':
      if (todas.length < 2) return;
      destino = todas[(i + 1) % todas.length];
      break;
    case 'ArrowLeft':
      if (todas.length < 2) return;
      destino = todas[(i - 1 + todas.length) % todas.length];
      break;
    case 'Home':
      destino = todas[0];
      break;
    case 'End':
      destino = todas[todas.length - 1];
      break;
    default:
      return;
  }
  e.preventDefault();
  for (const t of todas) t.tabIndex = t === destino ? 0 : -1;
  destino.focus();
}

// ---------------------------------------------------------------------------
// Set-up

export function setupAbas() {
  registrarAcao('close-tab', (tab = activeTab) => {
    if (tab) return closeTab(tab.id);
  });
  if (tabbar) {
    tabbar.addEventListener('click', aoClicarNaBarra);
    tabbar.addEventListener('keydown', aoTeclarNaBarra);
  }
  window.addEventListener('resize', atualizarSetas);
  // A screen change that comes with a changed tab list draws the bar before
  // the new screen is painted.
  atender(EVENTOS.desenharAbas, () => renderTabs());
  // Another screen takes the place of the document: it comes back kept.
  ouvir(EVENTOS.documentoSaiDaTela, ({ aba }) => guardarRenderCache(aba));
  atender(EVENTOS.mostrarNotaDeAbertura, ({ titulo }) => mostrarNotaDeAbertura(titulo));
  atender(EVENTOS.mostrarErroDeAbertura, ({ mensagem }) => showError(mensagem));
  guardarShellInicial(shell ? shell.innerHTML : '');
  if (document.body) document.body.classList.toggle('wrap', wrapOn);
  aoMudarPref(WRAP_KEY, (on) => document.body.classList.toggle('wrap', on));
}
