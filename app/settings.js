// Page preferences arriving from other windows. A window that writes a page
// preference broadcasts it (savePref, tabs.js); here every window applies
// what the others wrote, in the order each of them wrote it.

import { KL_KEYS } from './keys.js';
import {
  ORIGEM_PREFS,
  setSincronizandoPrefs,
  wrapOn,
  imagesOn,
  urlLinksOn,
  fileLinksOn,
  closeOnLastTab,
  setWrap,
  setImages,
  setUrlLinks,
  setFileLinks,
  setCloseOnLastTab,
} from './preferencias.js';
import {
  applyZoom,
  setThemePref,
  applyTheme,
  themeEfetivo,
  setCodeTheme,
  preferenciaDoSumario,
  setOutlinePref,
  setOpenTarget,
  treeFilesLigado,
  treeAbertaPorPreferencia,
  setTreeFiles,
  setTreeOpen,
} from './ganchos.js';
import { ouvirNativo } from './ponte.js';

// ---------------------------------------------------------------------------
// Stand-in until settings lands: the preferences panel itself.

export function syncSettings() {}

export function settingsOpen() {
  return false;
}

export function fecharSettings() {}

// ---------------------------------------------------------------------------
// Receiving

// A switch that is on by default reads a value as on unless it is "off"; one
// that is off by default reads it as on only when it is "on".
const ligadoPorPadrao = (valor) => valor !== 'off';
const desligadoPorPadrao = (valor) => valor === 'on';

let aplicadores = null;

// Built on first use: the setters belong to modules that may still be
// loading when this one is evaluated.
function tabelaDeAplicadores() {
  if (aplicadores) return aplicadores;
  const chave = (valor, aceitos) => aceitos.includes(valor);
  aplicadores = new Map([
    [
      KL_KEYS.THEME,
      (v) => {
        if (!chave(v, ['sistema', 'light', 'dark'])) return;
        setThemePref(v);
        applyTheme(themeEfetivo());
      },
    ],
    [
      'kl-zoom',
      (v) => {
        const z = Number.parseFloat(v);
        if (Number.isFinite(z) && z > 0) applyZoom(z);
      },
    ],
    [KL_KEYS.WRAP, (v) => ligadoPorPadrao(v) !== wrapOn && setWrap(ligadoPorPadrao(v))],
    [KL_KEYS.IMAGES, (v) => ligadoPorPadrao(v) !== imagesOn && setImages(ligadoPorPadrao(v))],
    [KL_KEYS.CODE_THEME, (v) => chave(v, ['auto', 'light', 'dark']) && setCodeTheme(v)],
    [KL_KEYS.OUTLINE, (v) => ligadoPorPadrao(v) !== preferenciaDoSumario() && setOutlinePref(ligadoPorPadrao(v))],
    [KL_KEYS.OPEN_TARGET, (v) => chave(v, ['tab', 'window']) && setOpenTarget(v)],
    [KL_KEYS.URL_LINKS, (v) => ligadoPorPadrao(v) !== urlLinksOn && setUrlLinks(ligadoPorPadrao(v))],
    [KL_KEYS.FILE_LINKS, (v) => ligadoPorPadrao(v) !== fileLinksOn && setFileLinks(ligadoPorPadrao(v))],
    [KL_KEYS.TREE_FILES, (v) => desligadoPorPadrao(v) !== treeFilesLigado() && setTreeFiles(desligadoPorPadrao(v))],
    [KL_KEYS.TREE_OPEN, (v) => ligadoPorPadrao(v) !== treeAbertaPorPreferencia() && setTreeOpen(ligadoPorPadrao(v))],
    [
      KL_KEYS.CLOSE_ON_LAST_TAB,
      (v) => desligadoPorPadrao(v) !== closeOnLastTab && setCloseOnLastTab(desligadoPorPadrao(v)),
    ],
  ]);
  return aplicadores;
}

// Under the fence the setters neither store the value again nor send it:
// two windows would otherwise echo one change to each other for ever.
export function aplicarPrefDeFora(chave, valor) {
  const aplicar = tabelaDeAplicadores().get(chave);
  if (!aplicar) return;
  setSincronizandoPrefs(true);
  try {
    aplicar(valor);
  } finally {
    setSincronizandoPrefs(false);
  }
}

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
  aplicarPrefDeFora(payload.chave, payload.valor);
  return true;
}

// Only windows other than the writer get this event, so it needs no
// sequence test.
export function setupPrefsDoArmazenamento() {
  window.addEventListener('storage', (e) => {
    if (e.key) aplicarPrefDeFora(e.key, e.newValue);
  });
}

export function setupPrefsDoBarramento() {
  return ouvirNativo('kl://pref', (ev) => receberPrefDoBarramento(ev ? ev.payload : null), false);
}
