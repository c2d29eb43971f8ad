// How the window looks: the application theme and the code theme that
// follows it.

import { KL_KEYS } from '../../nucleo/keys.js';
import { porId, consulta } from '../../nucleo/dom.js';
import { lerPref, gravarPref, aoMudarPref } from '../../nucleo/preferencias.js';
import { registrarAcao } from '../../nucleo/acoes.js';
import { ouvirNativo } from '../../ponte/ponte.js';

export const THEME_KEY = KL_KEYS.THEME;
export const CODE_THEME_KEY = KL_KEYS.CODE_THEME;

const CODE_THEME_CSS = Object.freeze({
  light: 'vendor/highlight-github.min.css',
  dark: 'vendor/highlight-github-dark.min.css',
});

export const hljsThemeLink = porId('hljsTheme');

// ---------------------------------------------------------------- themes

// The desktop's preference as the host read it: true for dark, false for
// light, null until it says. The web engine answers the colour-scheme query
// with light under a dark desktop, so the host's word comes first.
let sistemaEscuro = null;

function temaDoSistema() {
  if (sistemaEscuro !== null) return sistemaEscuro ? 'dark' : 'light';
  const m = consulta('(prefers-color-scheme: light)');
  return m && m.matches ? 'light' : 'dark';
}

export const EVENTO_DO_ESQUEMA = 'vitral://esquema-de-cores';

export function receberEsquemaDoSistema(payload) {
  if (payload === null || typeof payload !== 'object' || typeof payload.escuro !== 'boolean') return;
  sistemaEscuro = payload.escuro;
  if (lerPref(THEME_KEY) === 'sistema') applyTheme(themeEfetivo());
}

// The host tells each new page at its start, and every page at each change.
export function setupEsquemaDoSistema() {
  return ouvirNativo(EVENTO_DO_ESQUEMA, (ev) => receberEsquemaDoSistema(ev ? ev.payload : null), true);
}

export function themeEfetivo() {
  const pref = lerPref(THEME_KEY);
  return pref === 'sistema' ? temaDoSistema() : pref;
}

function temaEmVigor() {
  return document.documentElement.getAttribute('data-theme') === 'light' ? 'light' : 'dark';
}

function aplicarTemaDoCodigo() {
  const pref = lerPref(CODE_THEME_KEY);
  const efetivo = pref === 'auto' ? temaEmVigor() : pref;
  const folha = CODE_THEME_CSS[efetivo];
  // Setting the same address again repaints the whole document for nothing.
  if (hljsThemeLink && !(hljsThemeLink.getAttribute('href') || '').endsWith(folha)) {
    hljsThemeLink.setAttribute('href', folha);
  }
  if (document.body) document.body.classList.toggle('code-light', efetivo === 'light');
}

export function applyTheme(theme) {
  document.documentElement.setAttribute('data-theme', theme === 'light' ? 'light' : 'dark');
  aplicarTemaDoCodigo();
}

// Applied by the store's listener (setupTema), as a choice made in
// another window is.
export function setTheme(pref) {
  gravarPref(THEME_KEY, pref);
}

export function toggleTheme() {
  setTheme(temaEmVigor() === 'light' ? 'dark' : 'light');
}

export function setCodeTheme(v) {
  gravarPref(CODE_THEME_KEY, v);
}

export function initTheme() {
  applyTheme(themeEfetivo());
  const m = consulta('(prefers-color-scheme: light)');
  if (m && typeof m.addEventListener === 'function') {
    m.addEventListener('change', () => {
      if (lerPref(THEME_KEY) === 'sistema') applyTheme(themeEfetivo());
    });
  }
}

// --------------------------------------------------------------- wiring

export function setupTema() {
  aoMudarPref(THEME_KEY, () => applyTheme(themeEfetivo()));
  aoMudarPref(CODE_THEME_KEY, () => aplicarTemaDoCodigo());
  registrarAcao('toggle-theme', () => toggleTheme());
}
