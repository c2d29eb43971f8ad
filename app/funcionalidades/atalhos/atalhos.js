// The page's keyboard: one handler on the window for every shortcut, the
// catalogue the preferences list, and the user's own combinations.
//
// The native menu binds no key here, so this handler is the only place a
// menu accelerator takes effect: it must run each action exactly once per
// press and never leave the press to the menu as well.

import { tr, teclasDaPlataforma } from '../../nucleo/i18n.js';
import { ehTeclaDeIme, scroller } from '../../nucleo/dom.js';
import {
  tabs,
  activeTab,
  previewOn,
  ouvir,
  EVENTOS,
  edicaoDisponivel as edicaoLigada,
  estaEmEdicao,
  desenharAbas,
} from '../../nucleo/estado.js';
import { activateTab, pedirAba, abaPedida } from '../../nucleo/ganchos.js';
import {
  wrapOn,
  imagesOn,
  urlLinksOn,
  fileLinksOn,
  setWrap,
  setImages,
  setUrlLinks,
  setFileLinks,
  WRAP_KEY,
  IMAGES_KEY,
  URL_LINKS_KEY,
  FILE_LINKS_KEY,
  SHORTCUTS_KEY,
  lerPref,
  gravarPref,
  receberPrefDeFora,
  storageGet,
} from '../../nucleo/preferencias.js';
import { ATALHOS, TECLAS_FIXAS, comboDe, comboDoAtalho } from '../../bibliotecas/catalogo-de-atalhos.js';
import { hasNativeBridge } from '../../ponte/ponte.js';
import { registrarAcao, rodarAcao, acaoDisponivel, acaoRegistrada } from '../../nucleo/acoes.js';
import { flashNote, flashErro } from '../../nucleo/notas.js';

export const BLOQUEADOS_EM_EDICAO = new Set(['images', 'urls', 'fileLinks', 'wrap', 'preview', 'foldAll']);
export const TIPOS_NAO_TEXTUAIS = new Set([
  'checkbox',
  'radio',
  'button',
  'submit',
  'reset',
  'file',
  'range',
  'color',
  'image',
  'hidden',
]);
const MODIFICADORES = ['⌘', '⌃', '⌥', '⇧'];

// ---------------------------------------------------------------------------
function edicaoDisponivel() {
  return edicaoLigada() === true;
}

function emEdicao() {
  return !!activeTab && estaEmEdicao(activeTab);
}

// The collapse-all control of the document on screen, when it shows one.
function dobrarTudoPeloAtalho() {
  const botao = [...document.querySelectorAll('#shell .fold-all-btn')].find(
    (b) => !b.hidden && b.getClientRects().length > 0,
  );
  if (botao) botao.click();
}

// Built on first use: the setters belong to modules that may still be
// loading when this one is evaluated.
let prefsDoTeclado = null;
function prefDoTeclado(chave) {
  if (!prefsDoTeclado) {
    prefsDoTeclado = new Map([
      [IMAGES_KEY, { ler: () => imagesOn, escrever: setImages, inerte: () => previewOn }],
      [URL_LINKS_KEY, { ler: () => urlLinksOn, escrever: setUrlLinks }],
      [FILE_LINKS_KEY, { ler: () => fileLinksOn, escrever: setFileLinks }],
      [WRAP_KEY, { ler: () => wrapOn, escrever: setWrap, inerte: () => previewOn }],
    ]);
  }
  return prefsDoTeclado.get(chave);
}

export function alternarPref(chave) {
  const pref = prefDoTeclado(chave);
  if (!pref || (pref.inerte && pref.inerte())) return;
  pref.escrever(!pref.ler());
}

// From the tab the last press asked for, which may not be on screen yet: a
// burst of presses walks the tabs as fast as it is pressed, and only where
// it stops is shown (abas.js).
export function stepTab(passo) {
  const base = abaPedida();
  const i = tabs.indexOf(base);
  if (i === -1) return;
  const n = tabs.length;
  const alvo = tabs[(((i + passo) % n) + n) % n];
  if (alvo === base) return;
  pedirAba(alvo, esperaDaTecla);
}

// How long the press being handled waited for the page, in milliseconds (0
// outside a key's handler): its event carries the time the key was pressed.
let esperaDaTecla = 0;

export function esperaDe(e) {
  const t = e && e.timeStamp;
  if (!(t > 0) || typeof performance === 'undefined') return 0;
  const espera = performance.now() - t;
  // A clock other than the page's would give nonsense: taken as no wait.
  return espera > 0 && espera < 60000 ? espera : 0;
}

// ---------------------------------------------------------------------------
// The catalogue (catalogo-de-atalhos.js) and the user's own combinations,
// which the preferences store keeps and shares with the other windows.

export { ATALHOS, comboDe, comboDoAtalho, SHORTCUTS_KEY };

// When a fixed key takes the press, by its row's id in the table of keys:
// false leaves the key alone, an array is the arguments its action gets. A
// row not named here always takes its key.
const QUANDO_A_TECLA_VALE = {
  // The host's own windows and dialogs: nothing to run without it.
  newWindow: (e, semAltShift) => hasNativeBridge() && semAltShift,
  settings: (e, semAltShift) => hasNativeBridge() && semAltShift,
  print: (e, semAltShift) => hasNativeBridge() && semAltShift,
  findNext: (e) => acaoDisponivel('findNext') && [e.shiftKey ? -1 : 1],
  closeTab: () => !!activeTab,
  reload: () => !!activeTab,
  openInEditor: (e, semAltShift) => semAltShift && e.ctrlKey,
  save: (e, semAltShift) => edicaoDisponivel() && semAltShift && e.ctrlKey,
};

// The row of the key pressed; the + key is also read unshifted.
function teclaFixa(tecla) {
  return TECLAS_FIXAS.find((t) => t.tecla === tecla || (t.tecla === '+' && tecla === '='));
}

// For tests and for a page that wants to read the stored map again: the
// stored text is taken as another window's write.
export function recarregarAtalhosCustom() {
  receberPrefDeFora(SHORTCUTS_KEY, storageGet(SHORTCUTS_KEY));
}

// ---------------------------------------------------------------------------
// Key events as combinations

const NOMES_DE_TECLA = {
  ArrowRight: '→',
  ArrowLeft: '←',
  ArrowUp: '↑',
  ArrowDown: '↓',
  Escape: 'Esc',
  Enter: '↵',
  Backspace: '⌫',
  Delete: '⌦',
  Tab: '⇥',
  ' ': 'Espaço',
};

export function nomeTecla(e) {
  if (Object.hasOwn(NOMES_DE_TECLA, e.key)) return NOMES_DE_TECLA[e.key];
  const codigo = String(e.code ?? '');
  let m = /^Key([A-Z])$/.exec(codigo);
  if (m) return m[1];
  m = /^Digit([0-9])$/.exec(codigo);
  if (m) return m[1];
  const tecla = String(e.key ?? '');
  if (tecla === '=' || tecla === '+') return '+';
  if (tecla === '-' || tecla === '_') return '−';
  if (tecla.length === 1) return tecla.toUpperCase();
  return tecla;
}

export function assinaturaDoEvento(e) {
  return (e.ctrlKey ? '⌘' : '') + (e.metaKey ? '⌃' : '') + (e.altKey ? '⌥' : '') + (e.shiftKey ? '⇧' : '') + nomeTecla(e);
}

export function ehCampoDeTexto(alvo) {
  if (!alvo || alvo.nodeType !== 1) return false;
  if (alvo.isContentEditable || alvo.getAttribute('contenteditable') === 'true') return true;
  const nome = alvo.tagName;
  if (nome === 'TEXTAREA') return true;
  if (nome !== 'INPUT') return false;
  const tipo = String(alvo.getAttribute('type') || 'text').toLowerCase();
  return !TIPOS_NAO_TEXTUAIS.has(tipo);
}

// Why a combination may not become a shortcut: a text for the note, or null.
export function recusaDoCombo(combo, idDoDono) {
  const primeiro = Array.from(combo)[0];
  if (!MODIFICADORES.includes(primeiro) || (primeiro === '⇧' && Array.from(combo).length === 2)) {
    return tr('shortcuts.needModifier.pc');
  }
  const outro = ATALHOS.find((a) => a.id !== idDoDono && comboDe(a) === combo);
  if (outro) return tr('shortcuts.conflict', { o: tr(outro.chave) });
  return null;
}

export function definirAtalho(id, combo) {
  const recusa = recusaDoCombo(combo, id);
  if (recusa) return recusa;
  gravarPref(SHORTCUTS_KEY, { ...lerPref(SHORTCUTS_KEY), [id]: combo });
  return null;
}

export function restaurarAtalhos() {
  gravarPref(SHORTCUTS_KEY, {});
}

// ---------------------------------------------------------------------------
// The handler

// What Escape closes, topmost first: the first one open is the only one.
export const FECHADOS_POR_ESC = Object.freeze([
  'close-formats',
  'close-context-menu',
  'close-settings',
  'close-outline',
  'close-find',
  'close-prefs-window',
]);

function fecharUmaCoisa(e) {
  const aberto = FECHADOS_POR_ESC.find((id) => acaoDisponivel(id));
  if (aberto) {
    e.preventDefault();
    rodarAcao(aberto);
    return;
  }
  if (emEdicao() && !e.defaultPrevented) {
    rodarAcao('edit-done');
  }
}

export function aoTeclar(e) {
  if (ehTeclaDeIme(e)) return;
  if (e.key === 'Escape') {
    fecharUmaCoisa(e);
    return;
  }
  const comando = e.ctrlKey || e.metaKey;
  if (comando || (e.altKey && !ehCampoDeTexto(e.target))) {
    const assinatura = assinaturaDoEvento(e);
    const entrada = ATALHOS.find((a) => a.editavel && comboDe(a) === assinatura);
    if (entrada) {
      if (BLOQUEADOS_EM_EDICAO.has(entrada.id) && emEdicao()) return;
      e.preventDefault();
      esperaDaTecla = esperaDe(e);
      try {
        rodarAcao(entrada.acao);
      } finally {
        esperaDaTecla = 0;
      }
      return;
    }
  }
  if (!comando) return;
  // The web view turns Ctrl+Home and Ctrl+End into caret moves, which do
  // nothing outside an editable field: the reading view scrolls to its start
  // or end itself, as Home and End already do.
  if ((e.key === 'Home' || e.key === 'End') && e.ctrlKey && !e.altKey && !e.metaKey && !ehCampoDeTexto(e.target)) {
    if (scroller) {
      e.preventDefault();
      scroller.scrollTop = e.key === 'Home' ? 0 : scroller.scrollHeight;
    }
    return;
  }
  const semAltShift = !e.altKey && !e.shiftKey;
  const digito = /^Digit([1-9])$/.exec(String(e.code ?? ''));
  if (digito && semAltShift) {
    const tab = tabs[Number(digito[1]) - 1];
    if (tab) {
      e.preventDefault();
      activateTab(tab, false);
      desenharAbas();
      return;
    }
  }
  const tecla = String(e.key ?? '').toLowerCase();
  // The preferences window has no tab to close: the tab's key closes the
  // window.
  const fixa = teclaFixa(tecla);
  if (fixa && fixa.id === 'closeTab' && !activeTab && acaoRegistrada('close-prefs-window') && acaoDisponivel('close-prefs-window')) {
    e.preventDefault();
    rodarAcao('close-prefs-window');
    return;
  }
  if (!fixa || fixa.acao === null) return;
  const vale = Object.hasOwn(QUANDO_A_TECLA_VALE, fixa.id) ? QUANDO_A_TECLA_VALE[fixa.id](e, semAltShift) : true;
  if (!vale) return;
  e.preventDefault();
  esperaDaTecla = esperaDe(e);
  try {
    rodarAcao(fixa.acao, ...(Array.isArray(vale) ? vale : []));
  } finally {
    esperaDaTecla = 0;
  }
}

// ---------------------------------------------------------------------------
// The list in the preferences and the capture of a combination

let capturando = null;

export function teclasDoCombo(combo) {
  const letras = Array.from(combo);
  const teclas = [];
  let i = 0;
  while (i < letras.length - 1 && MODIFICADORES.includes(letras[i])) {
    teclas.push(teclasDaPlataforma(letras[i]).replace(/\+$/, ''));
    i++;
  }
  teclas.push(letras.slice(i).join(''));
  return teclas;
}

function linhaDoAtalho(entrada) {
  const li = document.createElement('li');
  li.dataset.id = entrada.id;
  if (entrada.nativo) li.classList.add('is-nativo');
  const teclas = document.createElement('span');
  teclas.className = 'sc-keys';
  if (capturando === entrada.id) {
    li.classList.add('sc-capturing');
    teclas.textContent = tr('shortcuts.capturing');
  } else {
    for (const t of teclasDoCombo(comboDe(entrada))) {
      const kbd = document.createElement('kbd');
      kbd.textContent = t;
      teclas.appendChild(kbd);
    }
  }
  const descricao = document.createElement('span');
  descricao.className = 'sc-desc';
  descricao.textContent = tr(entrada.chave);
  if (entrada.nativo) {
    const marca = document.createElement('span');
    marca.className = 'sc-native';
    marca.textContent = '☰';
    marca.title = tr('shortcuts.native');
    marca.setAttribute('aria-label', tr('shortcuts.native'));
    descricao.append(' ', marca);
  }
  li.append(teclas, descricao);
  if (entrada.editavel) {
    const botao = document.createElement('button');
    botao.type = 'button';
    botao.className = 'sc-edit';
    botao.textContent = tr('shortcuts.edit');
    botao.setAttribute('aria-label', tr('shortcuts.editAria', { o: tr(entrada.chave) }));
    botao.addEventListener('click', () => {
      capturando = capturando === entrada.id ? null : entrada.id;
      repintar(entrada.id);
    });
    li.appendChild(botao);
  }
  return li;
}

// The rows are drawn anew, so the button that had the focus leaves the page
// with them: the focus goes to the same row's new button (`focar` names a
// row whose button takes it in any case), not to the body.
function repintar(focar = null) {
  const lista = document.getElementById('shortcutsList');
  if (!lista) return;
  const focada = document.activeElement;
  const linhaFocada = focada && lista.contains(focada) ? focada.closest('li[data-id]') : null;
  const id = focar ?? (linhaFocada ? linhaFocada.dataset.id : null);
  const disponivel = edicaoDisponivel();
  lista.replaceChildren(...ATALHOS.filter((a) => !a.soComEdicao || disponivel).map(linhaDoAtalho));
  const botao = id === null ? null : [...lista.children].find((li) => li.dataset.id === id)?.querySelector('.sc-edit');
  if (botao) botao.focus({ preventScroll: true });
}

export function montarAtalhos() {
  capturando = null;
  repintar();
}

// Heard on the window ahead of every other handler: keys aimed at the panel,
// or at no element at all (a click on the panel's background leaves the
// focus on the body, outside the panel).
export function aoCapturar(e) {
  if (capturando === null) return;
  const painel = document.getElementById('settingsPanel');
  const alvo = e.target;
  if (!painel || !(alvo === document.body || alvo === document.documentElement || painel.contains(alvo))) return;
  if (['Meta', 'Control', 'Alt', 'Shift'].includes(e.key)) return;
  e.preventDefault();
  e.stopPropagation();
  if (e.key === 'Escape') {
    capturando = null;
    repintar();
    return;
  }
  const recusa = definirAtalho(capturando, assinaturaDoEvento(e));
  if (recusa) {
    flashErro(recusa);
    return;
  }
  capturando = null;
  repintar();
  flashNote(tr('shortcuts.changed'));
}

export function setupAtalhos() {
  registrarAcao('nextTab', () => tabs.length > 1 && stepTab(1));
  registrarAcao('prevTab', () => tabs.length > 1 && stepTab(-1));
  registrarAcao('images', () => alternarPref(IMAGES_KEY));
  registrarAcao('urls', () => alternarPref(URL_LINKS_KEY));
  registrarAcao('fileLinks', () => alternarPref(FILE_LINKS_KEY));
  registrarAcao('wrap', () => alternarPref(WRAP_KEY));
  registrarAcao('foldAll', () => dobrarTudoPeloAtalho());
  window.addEventListener('keydown', aoTeclar);
  window.addEventListener('keydown', aoCapturar, true);
  ouvir(EVENTOS.categoriaDasPrefs, ({ cat }) => {
    if (cat === 'atalhos') montarAtalhos();
  });
  const restaurar = document.getElementById('shortcutsReset');
  if (restaurar) {
    restaurar.addEventListener('click', () => {
      restaurarAtalhos();
      capturando = null;
      repintar();
      flashNote(tr('shortcuts.wasReset'));
    });
  }
  repintar();
}
