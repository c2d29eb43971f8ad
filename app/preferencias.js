// The page preferences kept in the page's storage, and their broadcast to
// the other windows.

import { KL_KEYS } from './keys.js';
import { renderDoc, syncSettings, sincronizarLinks } from './ganchos.js';
import { emit } from './ponte.js';
import { invalidarRenderCache } from './estado.js';

export const WRAP_KEY = KL_KEYS.WRAP;
export const IMAGES_KEY = KL_KEYS.IMAGES;
export const URL_LINKS_KEY = KL_KEYS.URL_LINKS;
export const FILE_LINKS_KEY = KL_KEYS.FILE_LINKS;
export const CLOSE_ON_LAST_TAB_KEY = KL_KEYS.CLOSE_ON_LAST_TAB;

// Blocked or unavailable storage throws; unguarded, that would stop the
// whole page script while the modules load.
export function storageGet(chave) {
  try {
    return localStorage.getItem(chave);
  } catch {
    return null;
  }
}

export function storageSet(chave, valor) {
  try {
    localStorage.setItem(chave, valor);
    return true;
  } catch {
    return false;
  }
}

function origemNova() {
  try {
    if (globalThis.crypto && typeof globalThis.crypto.randomUUID === 'function') return globalThis.crypto.randomUUID();
  } catch {
    // fall back below
  }
  return String(Math.random()).replace(/\D/g, '') + String(Date.now());
}

export const ORIGEM_PREFS = origemNova();
let sequenciaDePrefs = 0;
export let sincronizandoPrefs = false;

export function setSincronizandoPrefs(v) {
  sincronizandoPrefs = !!v;
}

// A value that came from another window is neither stored nor sent again:
// two windows would otherwise echo one change to each other for ever.
export function savePref(chave, valor) {
  if (sincronizandoPrefs) return;
  storageSet(chave, valor);
  sequenciaDePrefs += 1;
  try {
    const envio = emit('kl://pref', { chave, valor, origem: ORIGEM_PREFS, seq: sequenciaDePrefs });
    if (envio && typeof envio.catch === 'function') envio.catch(() => {});
  } catch {
    // Other windows still learn of it through the storage event.
  }
}

const ligadoSalvoDesligado = (chave) => storageGet(chave) !== 'off';

export let wrapOn = ligadoSalvoDesligado(WRAP_KEY);
export let imagesOn = ligadoSalvoDesligado(IMAGES_KEY);
export let urlLinksOn = ligadoSalvoDesligado(URL_LINKS_KEY);
export let fileLinksOn = ligadoSalvoDesligado(FILE_LINKS_KEY);
export let closeOnLastTab = storageGet(CLOSE_ON_LAST_TAB_KEY) === 'on';

const emPalavra = (v) => (v ? 'on' : 'off');

export function setWrap(v) {
  wrapOn = !!v;
  savePref(WRAP_KEY, emPalavra(wrapOn));
  document.body.classList.toggle('wrap', wrapOn);
  syncSettings();
}

export function setImages(v) {
  imagesOn = !!v;
  savePref(IMAGES_KEY, emPalavra(imagesOn));
  syncSettings();
  // Turning images back on must bring them back in background tabs too.
  invalidarRenderCache();
  renderDoc();
}

export function setUrlLinks(v) {
  urlLinksOn = !!v;
  savePref(URL_LINKS_KEY, emPalavra(urlLinksOn));
  syncSettings();
  sincronizarLinks();
}

export function setFileLinks(v) {
  fileLinksOn = !!v;
  savePref(FILE_LINKS_KEY, emPalavra(fileLinksOn));
  syncSettings();
  sincronizarLinks();
}

export function setCloseOnLastTab(v) {
  closeOnLastTab = !!v;
  savePref(CLOSE_ON_LAST_TAB_KEY, emPalavra(closeOnLastTab));
  syncSettings();
}
