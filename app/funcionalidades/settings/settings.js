// The preferences panel: the whole page of the "prefs" window. Each control
// names its preference by data-pref; the table PREFS says how that
// preference reads, writes and greys out, and syncSettings paints every
// control from it, so the panel keeps no state of its own. Page preferences
// arriving from other windows pass here on their way to the preferences
// store, in the order each window wrote them.

import { KL_KEYS, PREFS_DO_HOST } from '../../nucleo/keys.js';
import { tr, nf, PLATAFORMA_MAC, PLATAFORMA_WINDOWS } from '../../nucleo/i18n.js';
import { EXT_MAP, NOMES_DE_ARQUIVO } from '../../bibliotecas/catalog.js';
import { modoPrefs, porId } from '../../nucleo/dom.js';
import { previewOn, publicar, EVENTOS } from '../../nucleo/estado.js';
import { flashErro } from '../../nucleo/notas.js';
import {
  ORIGEM_PREFS,
  lerPref,
  gravarPref,
  aoMudarPref,
  receberPrefDeFora,
  espelharEditorPrefs,
  espelharPrefDoHost,
  PREFERENCIAS_DA_PAGINA,
} from '../../nucleo/preferencias.js';
import { hasNativeBridge, chamar, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';
import { CHAVES_DA_IMPRESSAO, lerPreferenciasDeImpressao, lerMargem, lerPapel, lerOrientacao } from '../../bibliotecas/impressao.js';
import { THUMBS } from '../../bibliotecas/miniaturas.js';
import { linhasDeAtualizacao, setupSecaoDeAtualizacoes, hidratarAtualizacoes } from './settings-atualizacoes.js';
import { linhasDoEditor } from './settings-editor.js';
import { registrarAcao } from '../../nucleo/acoes.js';
import { botoesDeCategoria, paineisDeCategoria, sincronizarCategorias } from '../../bibliotecas/categorias-de-prefs.js';

export const MODO_PREFS = modoPrefs();

const emPalavra = (v) => (v ? 'on' : 'off');

// ---------------------------------------------------------------------------
// Host preferences, mirrored by the preferences store. The host's prefs.json
// is their truth; the copies only paint the switches between two reads.

const interruptoresNaResposta = (resposta) => PREFS_DO_HOST.filter((p) => p.resposta === resposta && p.chave && !p.loja);

// The switches with a reading command of their own, read in every window.
export async function hidratarQuitOnLastClose() {
  if (!hasNativeBridge()) return;
  await Promise.all(
    interruptoresNaResposta('propria').map(async (p) => {
      let v;
      try {
        v = await chamar(p.campo);
      } catch {
        v = undefined;
      }
      espelharPrefDoHost(p.chave, v === true);
    }),
  );
  syncSettings();
}

// A refused read is no news: the mirrors keep what they had.
export async function hidratarSystemPrefs() {
  if (hasNativeBridge()) {
    try {
      const p = await chamar('kl_get_system_prefs');
      const v = p !== null && typeof p === 'object' ? p : {};
      for (const d of interruptoresNaResposta('sistema')) espelharPrefDoHost(d.chave, v[d.campo] === true);
      espelharEditorPrefs(v);
    } catch {
      // keep the mirrors
    }
  }
  syncSettings();
}

// ---------------------------------------------------------------------------
// Print preferences: stored texts, read by the printing rules.

let impressao = lerPreferenciasDeImpressao(lerPref);

export function preferenciasDeImpressao() {
  return impressao;
}

function gravarImpressao(chave, texto) {
  gravarPref(chave, texto);
}

// One changed, here or in another window: all seven are read again, since
// the stored texts are the truth and the reader applies the same rules
// everywhere.
export function releImpressao() {
  impressao = lerPreferenciasDeImpressao(lerPref);
  syncSettings();
}

export function setMargemDeImpressao(texto) {
  gravarImpressao(CHAVES_DA_IMPRESSAO.margem, String(lerMargem(texto)));
}

// ---------------------------------------------------------------------------
// The table

const ligado = (v) => v === 'on';
const escolha = (chave) => ({ ler: () => lerPref(chave), escrever: (v) => gravarPref(chave, v) });
const interruptor = (chave, inerte) => ({
  ler: () => emPalavra(lerPref(chave)),
  escrever: (v) => gravarPref(chave, ligado(v)),
  ...(inerte ? { inerte } : {}),
});
const interruptorDeImpressao = (campo) => ({
  ler: () => emPalavra(impressao[campo]),
  escrever: (v) => gravarImpressao(CHAVES_DA_IMPRESSAO[campo], emPalavra(ligado(v))),
});
const comPrevia = () => previewOn;
// The store has already noted a refusal and put the switch back.
const ignorar = () => {};
const doSistema = (chave, inerte) => ({
  ler: () => emPalavra(lerPref(chave)),
  escrever: (v) => gravarPref(chave, ligado(v)).catch(ignorar),
  ...(inerte ? { inerte } : {}),
});

export const PREFS = Object.freeze({
  [KL_KEYS.THEME]: escolha(KL_KEYS.THEME),
  [KL_KEYS.CODE_THEME]: escolha(KL_KEYS.CODE_THEME),
  [KL_KEYS.WRAP]: interruptor(KL_KEYS.WRAP, comPrevia),
  [KL_KEYS.IMAGES]: interruptor(KL_KEYS.IMAGES, comPrevia),
  // What new documents do: the panel is a window of its own, with no
  // outline on screen to open or close.
  [KL_KEYS.OUTLINE]: interruptor(KL_KEYS.OUTLINE),
  [KL_KEYS.URL_LINKS]: interruptor(KL_KEYS.URL_LINKS, comPrevia),
  [KL_KEYS.FILE_LINKS]: interruptor(KL_KEYS.FILE_LINKS, comPrevia),
  [KL_KEYS.OPEN_TARGET]: escolha(KL_KEYS.OPEN_TARGET),
  [KL_KEYS.TREE_FILES]: interruptor(KL_KEYS.TREE_FILES),
  [KL_KEYS.TREE_OPEN]: interruptor(KL_KEYS.TREE_OPEN),
  [KL_KEYS.CLOSE_ON_LAST_TAB]: interruptor(KL_KEYS.CLOSE_ON_LAST_TAB),
  // The host's switches; the updates and editor sections refine theirs.
  ...Object.fromEntries(
    PREFS_DO_HOST.filter((p) => p.linha && !p.loja).map((p) => [
      p.chave,
      doSistema(p.chave, p.linha.depende ? () => !lerPref(p.linha.depende) : undefined),
    ]),
  ),
  ...linhasDeAtualizacao(),
  ...linhasDoEditor(),
  [CHAVES_DA_IMPRESSAO.margem]: { ler: () => String(impressao.margem), escrever: (v) => setMargemDeImpressao(v) },
  [CHAVES_DA_IMPRESSAO.papel]: {
    ler: () => impressao.papel,
    escrever: (v) => gravarImpressao(CHAVES_DA_IMPRESSAO.papel, lerPapel(v)),
  },
  [CHAVES_DA_IMPRESSAO.orientacao]: {
    ler: () => impressao.orientacao,
    escrever: (v) => gravarImpressao(CHAVES_DA_IMPRESSAO.orientacao, lerOrientacao(v)),
  },
  [CHAVES_DA_IMPRESSAO.nome]: interruptorDeImpressao('nome'),
  [CHAVES_DA_IMPRESSAO.caminho]: interruptorDeImpressao('caminho'),
  [CHAVES_DA_IMPRESSAO.carimbo]: interruptorDeImpressao('carimbo'),
  [CHAVES_DA_IMPRESSAO.pagina]: interruptorDeImpressao('pagina'),
});

// A preference written from its control: the owners of page preferences
// store and repaint their own parts, the panel repaints itself after.
export function escreverPref(id, valor) {
  const entrada = Object.hasOwn(PREFS, id) ? PREFS[id] : null;
  if (!entrada) return;
  const feito = entrada.escrever(valor);
  syncSettings();
  return feito;
}

// ---------------------------------------------------------------------------
// Painting

function painel() {
  return typeof document === 'undefined' ? null : document.getElementById('settingsPanel');
}

function ancoraDaMiniatura(controle) {
  const linha = controle.closest('.set-row');
  return linha && linha !== controle ? linha : controle;
}

// Built once each; a repaint only moves the highlight.
function construirMiniaturas(raiz) {
  for (const [id, figuras] of Object.entries(THUMBS)) {
    const controle = raiz.querySelector(`[data-pref="${id}"]`);
    if (!controle) continue;
    const ancora = ancoraDaMiniatura(controle);
    const proximo = ancora.nextElementSibling;
    if (proximo && proximo.classList.contains('thumbs')) continue;
    const faixa = document.createElement('div');
    faixa.className = 'thumbs';
    faixa.dataset.thumbs = id;
    faixa.setAttribute('aria-hidden', 'true');
    for (const { valor, svg } of figuras) {
      const celula = document.createElement('div');
      celula.className = 'thumb';
      celula.dataset.value = valor;
      celula.insertAdjacentHTML('beforeend', svg);
      if (valor === 'on' || valor === 'off') {
        const legenda = document.createElement('span');
        legenda.className = 'thumb-leg';
        legenda.dataset.i18n = valor === 'on' ? 'thumb.on' : 'thumb.off';
        legenda.textContent = tr(legenda.dataset.i18n);
        celula.appendChild(legenda);
      }
      faixa.appendChild(celula);
    }
    ancora.after(faixa);
  }
}

function destacarMiniatura(raiz, id, valor) {
  const faixa = raiz.querySelector(`.thumbs[data-thumbs="${id}"]`);
  if (!faixa) return;
  for (const celula of faixa.children) celula.classList.toggle('is-on', celula.dataset.value === valor);
}

function pintarControle(el, valor, cinza) {
  if (el.getAttribute('role') === 'switch') {
    el.setAttribute('aria-checked', valor === 'on' ? 'true' : 'false');
    el.disabled = cinza;
    if (cinza) el.setAttribute('aria-disabled', 'true');
    else el.removeAttribute('aria-disabled');
  } else if (el.tagName === 'INPUT') {
    // Typing is never overwritten.
    if (document.activeElement !== el) el.value = valor;
    el.disabled = cinza;
  } else {
    for (const item of el.querySelectorAll('.seg-item')) {
      const marcado = item.dataset.value === valor;
      item.setAttribute('aria-checked', marcado ? 'true' : 'false');
      item.classList.toggle('is-on', marcado);
      item.tabIndex = marcado ? 0 : -1;
    }
  }
}

export function syncSettings() {
  const raiz = painel();
  if (!raiz) return;
  construirMiniaturas(raiz);
  for (const el of raiz.querySelectorAll('[data-pref]')) {
    const id = el.dataset.pref;
    if (!Object.hasOwn(PREFS, id)) continue;
    const entrada = PREFS[id];
    const valor = entrada.ler();
    const cinza = typeof entrada.inerte === 'function' ? !!entrada.inerte() : false;
    destacarMiniatura(raiz, id, valor);
    pintarControle(el, valor, cinza);
  }
}

// ---------------------------------------------------------------------------
// Categories

export function categoriaPedida(cat) {
  return botoesDeCategoria(painel()).some((b) => b.dataset.cat === cat) ? cat : 'aparencia';
}

let categoriaAtual = 'aparencia';

export function categoriaSelecionada() {
  return categoriaAtual;
}

export function irParaCategoria(cat) {
  categoriaAtual = cat;
  for (const b of botoesDeCategoria(painel())) {
    const sim = b.dataset.cat === cat;
    b.setAttribute('aria-selected', sim ? 'true' : 'false');
    b.classList.toggle('is-on', sim);
    b.tabIndex = sim ? 0 : -1;
  }
  for (const p of paineisDeCategoria(painel())) {
    p.hidden = p.dataset.cat !== cat;
    p.classList.toggle('is-on', p.dataset.cat === cat);
  }
  publicar(EVENTOS.categoriaDasPrefs, { cat });
}

function aoTeclarNasCategorias(e) {
  if (e.metaKey || e.ctrlKey || e.altKey) return;
  const visiveis = botoesDeCategoria(painel()).filter((b) => !b.hidden);
  const i = visiveis.indexOf(e.target.closest('.prefs-cat'));
  if (i < 0) return;
  let j = null;
  if (e.key === 'ArrowDown' || e.key === 'ArrowRight') j = Math.min(i + 1, visiveis.length - 1);
  else if (e.key === 'ArrowUp' || e.key === 'ArrowLeft') j = Math.max(i - 1, 0);
  else if (e.key === 'Home') j = 0;
  else if (e.key === 'End') j = visiveis.length - 1;
  if (j === null) return;
  e.preventDefault();
  irParaCategoria(visiveis[j].dataset.cat);
  visiveis[j].focus();
}

// ---------------------------------------------------------------------------
// Input

function aoClicarNoPainel(e) {
  const alvo = e.target;
  if (!alvo || typeof alvo.closest !== 'function') return;
  const cat = alvo.closest('.prefs-cat[data-cat]');
  if (cat) {
    irParaCategoria(cat.dataset.cat);
    return;
  }
  const item = alvo.closest('.seg-item');
  if (item) {
    const grupo = item.closest('[data-pref]');
    if (grupo && item.dataset.value !== undefined) escreverPref(grupo.dataset.pref, item.dataset.value);
    return;
  }
  const chave = alvo.closest('[role="switch"][data-pref]');
  if (chave && !chave.disabled && Object.hasOwn(PREFS, chave.dataset.pref)) {
    escreverPref(chave.dataset.pref, PREFS[chave.dataset.pref].ler() === 'on' ? 'off' : 'on');
  }
}

function aoTeclarNoPainel(e) {
  if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
  const item = e.target && typeof e.target.closest === 'function' ? e.target.closest('.seg-item') : null;
  const grupo = item ? item.closest('[data-pref]') : null;
  if (!grupo) return;
  const itens = [...grupo.querySelectorAll('.seg-item')];
  const i = itens.indexOf(item);
  const j = (i + (e.key === 'ArrowRight' ? 1 : -1) + itens.length) % itens.length;
  e.preventDefault();
  escreverPref(grupo.dataset.pref, itens[j].dataset.value);
  itens[j].focus();
}

// The margin is written on change (Enter or leaving the field), never per
// keystroke: 1 on the way to 15 is not a choice.
function aoMudarNoPainel(e) {
  const el = e.target;
  if (el && el.tagName === 'INPUT' && el.dataset.pref && Object.hasOwn(PREFS, el.dataset.pref)) {
    escreverPref(el.dataset.pref, el.value);
    el.value = PREFS[el.dataset.pref].ler();
  }
}

// ---------------------------------------------------------------------------
// The window

export function settingsOpen() {
  return false;
}

// The panel is a window of its own; a document window has nothing to close.
export function fecharSettings() {}

// Esc and Ctrl+W close the preferences window, as a desktop's preferences
// window closes, once nothing in it is still open: a question or a dialog
// of the page takes the key first.
function podeFecharJanelaDePrefs() {
  return MODO_PREFS && hasNativeBridge() && !document.querySelector('dialog[open], [aria-modal="true"]');
}

function fecharJanelaDePrefs() {
  // A margin typed and not confirmed is written as leaving the field would.
  const foco = document.activeElement;
  if (foco && foco !== document.body && typeof foco.blur === 'function') foco.blur();
  return chamar('kl_close_window')
    .catch((e) => flashErro(mensagemDeErro(e)));
}

export async function toggleSettings() {
  if (MODO_PREFS || !hasNativeBridge()) return;
  try {
    await chamar('kl_open_prefs_window', {});
  } catch (e) {
    flashErro(mensagemDeErro(e));
  }
}

function categoriaDoEndereco() {
  try {
    return new URLSearchParams(window.location.search).get('cat');
  } catch {
    return null;
  }
}

function mostrar(id, sim) {
  const el = document.getElementById(id);
  if (el) el.hidden = !sim;
}

function apontarDica(id, chave) {
  const el = document.getElementById(id);
  if (!el) return;
  el.setAttribute('data-i18n-attr', 'title:' + chave);
  el.setAttribute('title', tr(chave));
}

// Rows that exist only with the host, or only on one system.
function revelarSecoesNativas() {
  const ponte = hasNativeBridge();
  for (const id of ['setOpenSec', 'setMarksSec', 'setEditorSec', 'setQuitSec', 'setSystemSec']) mostrar(id, ponte);
  for (const id of ['setQuitOnLastClose', 'setDock', 'setMenubar']) mostrar(id, PLATAFORMA_MAC);
  if (PLATAFORMA_WINDOWS) {
    apontarDica('setLogin', 'settings.login.title.win');
    apontarDica('setLoginMin', 'settings.loginMinimized.title.win');
  } else if (!PLATAFORMA_MAC) {
    apontarDica('setLogin', 'settings.login.title.linux');
    apontarDica('setLoginMin', 'settings.loginMinimized.title.linux');
  }
  for (const id of ['setPrintName', 'setPrintPath', 'setPrintStamp', 'setPrintPage']) mostrar(id, true);
}

// ---------------------------------------------------------------------------
// The supported-formats dialog of the start screen

export const formatsDialog = porId('formatsDialog');

const COLACAO_DOS_FORMATOS = new Intl.Collator('en');

export function listarFormatos() {
  return Object.keys(EXT_MAP).sort(COLACAO_DOS_FORMATOS.compare);
}

export function rotuloFormato(chave) {
  return Object.hasOwn(NOMES_DE_ARQUIVO, chave) ? NOMES_DE_ARQUIVO[chave] : '.' + chave;
}

function montarListaDeFormatos(lista) {
  lista.replaceChildren(
    ...listarFormatos().map((chave) => {
      const li = document.createElement('li');
      li.textContent = rotuloFormato(chave);
      if (Object.hasOwn(NOMES_DE_ARQUIVO, chave)) li.className = 'is-nome';
      return li;
    }),
  );
}

export function abrirFormatos() {
  const dialogo = formatsDialog;
  if (!dialogo || dialogo.open) return;
  const lista = document.getElementById('formatsList');
  if (lista && lista.children.length === 0) montarListaDeFormatos(lista);
  const conta = document.getElementById('formatsCount');
  // Counted at each opening: the language may have changed since the last.
  if (conta) conta.textContent = tr('formats.count', { n: nf(lista ? lista.children.length : 0) });
  if (typeof dialogo.showModal === 'function') dialogo.showModal();
  else dialogo.setAttribute('open', '');
}

export function formatosAbertos() {
  return !!formatsDialog && formatsDialog.open === true;
}

export function fecharFormatos() {
  const dialogo = formatsDialog;
  if (!formatosAbertos()) return;
  if (typeof dialogo.close === 'function') dialogo.close();
  else dialogo.removeAttribute('open');
}

// A click on the backdrop reaches the dialog itself, outside its box.
function cliqueForaDaCaixa(dialogo, e) {
  if (e.target !== dialogo) return false;
  const r = dialogo.getBoundingClientRect();
  return e.clientX < r.left || e.clientX > r.right || e.clientY < r.top || e.clientY > r.bottom;
}

function setupDialogoDeFormatos() {
  // Taken before it reaches the drop area around the link, whose click opens
  // the file dialog.
  document.addEventListener(
    'click',
    (e) => {
      const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
      if (!alvo || !alvo.closest('#formatsLink')) return;
      e.preventDefault();
      e.stopPropagation();
      abrirFormatos();
    },
    true,
  );
  const dialogo = formatsDialog;
  if (!dialogo) return;
  const fechar = document.getElementById('formatsClose');
  if (fechar) fechar.addEventListener('click', () => fecharFormatos());
  dialogo.addEventListener('click', (e) => {
    if (cliqueForaDaCaixa(dialogo, e)) fecharFormatos();
  });
}

// The host's switches are drawn from their table, each at the end of its
// section and with the hint under it, so that a new one needs no markup.
function textoTraduzido(el, chave) {
  el.dataset.i18n = chave;
  el.textContent = tr(chave);
}

function montarLinhaDoHost(secao, p) {
  const l = p.linha;
  const botao = document.createElement('button');
  botao.id = l.id;
  botao.type = 'button';
  botao.className = l.sub ? 'switch set-switch set-sub' : 'switch set-switch';
  botao.setAttribute('role', 'switch');
  botao.setAttribute('aria-checked', 'false');
  botao.dataset.pref = p.chave;
  if (l.dica) {
    botao.title = tr(l.dica);
    botao.setAttribute('data-i18n-attr', 'title:' + l.dica);
  }
  botao.insertAdjacentHTML('beforeend', '<span class="switch-track" aria-hidden="true"><span class="switch-thumb"></span></span>');
  const rotulo = document.createElement('span');
  textoTraduzido(rotulo, l.rotulo);
  botao.appendChild(rotulo);
  secao.appendChild(botao);
  if (!l.nota) return;
  const nota = document.createElement('p');
  nota.id = l.nota.id;
  nota.className = 'set-hint';
  if (l.nota.texto) textoTraduzido(nota, l.nota.texto);
  secao.appendChild(nota);
}

export function montarLinhasDoHost() {
  if (typeof document === 'undefined') return;
  for (const p of PREFS_DO_HOST) {
    const secao = p.linha ? document.getElementById(p.linha.secao) : null;
    if (secao && !document.getElementById(p.linha.id)) montarLinhaDoHost(secao, p);
  }
}

// Page wiring of the panel, in every window: the listeners, and in the
// preferences window the panel taking over the page.
export function setupPainelDePrefs() {
  montarLinhasDoHost();
  const chavesDaImpressao = new Set(Object.values(CHAVES_DA_IMPRESSAO));
  for (const chave of Object.keys(PREFERENCIAS_DA_PAGINA)) {
    aoMudarPref(chave, chavesDaImpressao.has(chave) ? releImpressao : syncSettings);
  }
  registrarAcao('settings', () => toggleSettings());
  registrarAcao('close-formats', () => fecharFormatos(), { disponivel: () => formatosAbertos() });
  // Escape's way out of the panel gives the focus back to the gear.
  registrarAcao(
    'close-settings',
    () => {
      fecharSettings();
      const engrenagem = document.getElementById('settingsBtn');
      if (engrenagem) engrenagem.focus();
    },
    { disponivel: () => settingsOpen() },
  );
  registrarAcao('close-prefs-window', () => fecharJanelaDePrefs(), { disponivel: podeFecharJanelaDePrefs });
  const raiz = painel();
  const engrenagem = document.getElementById('settingsBtn');
  if (engrenagem) engrenagem.addEventListener('click', () => toggleSettings());
  setupDialogoDeFormatos();
  if (!raiz) return;
  raiz.addEventListener('click', aoClicarNoPainel);
  raiz.addEventListener('keydown', aoTeclarNoPainel);
  raiz.addEventListener('change', aoMudarNoPainel);
  const nav = raiz.querySelector('.prefs-nav');
  if (nav) nav.addEventListener('keydown', aoTeclarNasCategorias);
  setupSecaoDeAtualizacoes();
  if (!MODO_PREFS) return;
  document.body.classList.add('modo-prefs');
  document.documentElement.classList.remove('prefs-carregando');
  raiz.hidden = false;
  document.title = tr('settings.title');
  revelarSecoesNativas();
  sincronizarCategorias(raiz);
  irParaCategoria(categoriaPedida(categoriaDoEndereco()));
}

async function hidratarVersao() {
  try {
    const v = await chamar('kl_version');
    const alvo = document.getElementById('appVersion');
    if (typeof v === 'string' && alvo) {
      alvo.textContent = v;
      mostrar('setVersionRow', true);
    }
  } catch {
    // the row stays hidden
  }
}

// Host side of the preferences window, after every module loaded.
export function hidratarJanelaPrefs() {
  if (!hasNativeBridge()) return Promise.resolve();
  ouvirNativo(
    'kl://prefs-cat',
    (ev) => irParaCategoria(categoriaPedida(ev ? ev.payload : null)),
    true,
  );
  return Promise.all([hidratarSystemPrefs(), hidratarVersao(), hidratarAtualizacoes()]);
}

// Every window mirrors the host's switches; the preferences window also
// draws them.
export function setupPrefsDoHost() {
  if (!hasNativeBridge()) return;
  hidratarQuitOnLastClose();
  if (MODO_PREFS) {
    syncSettings();
    hidratarJanelaPrefs();
  }
}

// ---------------------------------------------------------------------------
// Receiving

// Per sender and key, the highest sequence number applied: broadcasts are
// not delivered in order, and a late one must not undo a newer change.
const ultimaSequencia = new Map();

export function receberPrefDoBarramento(payload) {
  if (payload === null || typeof payload !== 'object' || typeof payload.chave !== 'string') return false;
  // The writer applied its own value before sending; its echo may arrive
  // after a newer write of its own.
  if (payload.origem === ORIGEM_PREFS) return false;
  if (typeof payload.seq === 'number') {
    const par = payload.origem + '\u0000' + payload.chave;
    if (payload.seq <= (ultimaSequencia.get(par) ?? 0)) return false;
    ultimaSequencia.set(par, payload.seq);
  }
  receberPrefDeFora(payload.chave, payload.valor);
  return true;
}

// Only windows other than the writer get this event, so it needs no
// sequence test.
export function setupPrefsDoArmazenamento() {
  window.addEventListener('storage', (e) => {
    if (e.key) receberPrefDeFora(e.key, e.newValue);
  });
}

export function setupPrefsDoBarramento() {
  return ouvirNativo('kl://pref', (ev) => receberPrefDoBarramento(ev ? ev.payload : null), false);
}
