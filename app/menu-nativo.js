// The native menu: every item id the host forwards runs one page action, in
// the window the host addressed it to.

import { tr } from './i18n.js';
import { activeTab } from './estado.js';
import { wrapOn, imagesOn, setWrap, setImages } from './preferencias.js';
import {
  closeTab,
  sumarioAberto,
  setOutlineOpen,
  toggleTheme,
  applyZoom,
  abrirManual,
  abrirRecenteDoMenu,
  limparRecentes,
  openFind,
  moveTabToNewWindow,
  salvarAbaAtiva,
  reloadTab,
  openViaNative,
  imprimirDocumento,
  toggleSettings,
  abrirNoEditor,
  abrirComSlot,
} from './ganchos.js';
import { flashErro } from './notas.js';
import { hasNativeBridge, invokeNative, mensagemDeErro, ouvirNativo } from './ponte.js';

// An action that clicks a header button, so the menu goes the same way as the
// pointer.
export function clique(id) {
  return () => {
    const el = document.getElementById(id);
    if (el) el.click();
  };
}

function novaJanelaVazia() {
  return Promise.resolve()
    .then(() => invokeNative('kl_new_window', { paths: [] }))
    .catch((e) => flashErro(tr('window.failed', { erro: mensagemDeErro(e) })));
}

// The host answers "quit" and "about" itself and never sends them.
const nada = () => {};

const acoes = {
  open: () => openViaNative(),
  'new-window': novaJanelaVazia,
  'tab-to-window': () => moveTabToNewWindow(),
  reload: () => {
    if (activeTab) return reloadTab(activeTab, true);
  },
  'close-tab': () => {
    if (activeTab) return closeTab(activeTab.id);
  },
  find: () => openFind(),
  'zoom-in': clique('zoomIn'),
  'zoom-out': clique('zoomOut'),
  'zoom-reset': () => applyZoom(1),
  'toggle-outline': () => setOutlineOpen(!sumarioAberto()),
  'toggle-wrap': () => setWrap(!wrapOn),
  'toggle-images': () => setImages(!imagesOn),
  'toggle-theme': () => toggleTheme(),
  settings: () => toggleSettings(),
  // The host answers this item itself; the entry stays for a page that is
  // asked to run it: the preferences window, whose updates section checks.
  'check-updates': () =>
    Promise.resolve()
      .then(() => invokeNative('kl_open_prefs_window', { cat: 'atualizacoes' }))
      .catch(() => {}),
  about: nada,
  quit: nada,
  print: () => imprimirDocumento(),
  manual: () => abrirManual(),
  'recent-clear': () => limparRecentes(),
  'open-in-editor': () => abrirNoEditor('menu'),
  save: () => salvarAbaAtiva(),
  'open-with-other': () => abrirNoEditor('abrir-com', { outro: true }),
};
for (let i = 0; i < 8; i++) {
  acoes['recent-' + i] = () => abrirRecenteDoMenu(i);
  acoes['open-with-' + i] = () => abrirComSlot(i);
}
export const MENU_ACOES = Object.freeze(acoes);

export function rodarAcaoDoMenu(id) {
  if (typeof id !== 'string' || !Object.hasOwn(MENU_ACOES, id)) return undefined;
  return MENU_ACOES[id]();
}

// Only this window's events: an untargeted listener would run every window's
// menu actions here too.
export function setupNativeMenu() {
  return ouvirNativo('kl://menu', (ev) => {
    Promise.resolve()
      .then(() => rodarAcaoDoMenu(ev ? ev.payload : null))
      .catch((e) => console.warn('[menu]', e));
  }, true);
}

// A window created to serve a menu action gets it queued rather than emitted:
// registering a listener is itself a call to the host, so an event sent to a
// brand-new window could arrive before anyone listens.
export async function drainPendingAction() {
  if (!hasNativeBridge()) return;
  try {
    await rodarAcaoDoMenu(await invokeNative('kl_take_pending_action'));
  } catch {
    // nothing to run
  }
}
