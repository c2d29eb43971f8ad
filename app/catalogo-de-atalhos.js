// The keyboard's catalogue: every shortcut the page knows with the
// combination it comes with, and the combination in force, the user's own
// where the preferences store holds one. The key handler reads it, and so
// do the buttons whose hint names a shortcut.

import { lerPref, SHORTCUTS_KEY } from './preferencias.js';

// `acao` is the id of the registered action the entry runs: the native
// menu's own id where the menu has the same command, else the entry's id.
const nativo = (id, combo, chave, acao, extra = {}) => ({ id, combo, chave, acao, nativo: true, ...extra });
const fixo = (id, combo, chave, acao = null) => ({ id, combo, chave, acao, fixo: true });
const editavel = (id, combo, chave, acao = id, extra = {}) => ({ id, combo, chave, acao, editavel: true, ...extra });

export const ATALHOS = Object.freeze([
  nativo('open', '⌘O', 'shortcuts.open', 'open'),
  nativo('find', '⌘F', 'shortcuts.find', 'find'),
  fixo('findNext', '⌘G', 'shortcuts.findNext', 'findNext'),
  nativo('closeTab', '⌘W', 'shortcuts.closeTab', 'close-tab'),
  nativo('reload', '⌘R', 'shortcuts.reload', 'reload'),
  nativo('print', '⌘P', 'shortcuts.print', 'print'),
  nativo('openInEditor', '⌘E', 'shortcuts.openInEditor', 'open-in-editor'),
  nativo('save', '⌘S', 'shortcuts.save', 'save', { soComEdicao: true }),
  nativo('zoomIn', '⌘+', 'shortcuts.zoomIn', 'zoom-in'),
  nativo('zoomOut', '⌘−', 'shortcuts.zoomOut', 'zoom-out'),
  nativo('zoomReset', '⌘0', 'shortcuts.zoomReset', 'zoom-reset'),
  // These two are the handler's own: the tab by number, and Escape closing
  // the topmost thing open.
  fixo('tabN', '⌘1…9', 'shortcuts.tabN'),
  fixo('esc', 'Esc', 'shortcuts.esc'),
  editavel('theme', '⌘⇧L', 'shortcuts.theme', 'toggle-theme'),
  editavel('nextTab', '⌥→', 'shortcuts.nextTab'),
  editavel('prevTab', '⌥←', 'shortcuts.prevTab'),
  editavel('images', '⌘⇧I', 'shortcuts.images'),
  editavel('urls', '⌘⇧U', 'shortcuts.urls'),
  editavel('fileLinks', '⌘⇧K', 'shortcuts.fileLinks'),
  editavel('wrap', '⌘⇧B', 'shortcuts.wrap'),
  editavel('outline', '⌘⇧S', 'shortcuts.outline'),
  editavel('preview', '⌘⇧V', 'shortcuts.preview'),
  editavel('foldAll', '⌘⇧E', 'shortcuts.foldAll'),
  editavel('markLines', '⌘⇧M', 'shortcuts.markLines'),
  editavel('editHere', '⌘⇧D', 'shortcuts.editHere', 'editHere', { soComEdicao: true }),
]);

export function comboDe(entrada) {
  const doUsuario = lerPref(SHORTCUTS_KEY);
  return Object.hasOwn(doUsuario, entrada.id) ? doUsuario[entrada.id] : entrada.combo;
}

// '' for an id the catalogue does not hold.
export function comboDoAtalho(id) {
  const entrada = ATALHOS.find((a) => a.id === id);
  return entrada ? comboDe(entrada) : '';
}
