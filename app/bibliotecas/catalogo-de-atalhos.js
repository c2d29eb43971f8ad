// The keyboard's catalogue: every shortcut the page knows with the
// combination it comes with, and the combination in force, the user's own
// where the preferences store holds one. The key handler reads it, and so
// do the buttons whose hint names a shortcut.

import { lerPref, SHORTCUTS_KEY } from '../nucleo/preferencias.js';
// Every key the program shows, the native menu's included, written once:
// the host builds its menu's key texts from the same file.
import TECLAS from '../teclas.json' with { type: 'json' };

// A row of teclas.json is one key: `id` names it (and its description,
// shortcuts.<id>), `combo` is the combination as the page writes it (⌘ is
// Ctrl, ⌃ Meta, ⌥ Alt, ⇧ Shift), and `acao` the id of the registered action
// it runs: the native menu's own id where the menu has the same command, null
// for the two the handler keeps for itself. `tipo` says who shows it:
//   nativo    listed here, and shown by the native menu on item `acao`
//   fixo      listed here, not changeable
//   editavel  listed here, the user may change it
//   menu      shown by the native menu only; the handler runs it itself
//   edicao    the menu's edit items (`acao` is the toolkit's name for
//             them), keys of the web view's own
// `soComEdicao`: listed only while editing is allowed.
const LISTADOS = ['nativo', 'fixo', 'editavel'];

function entrada({ id, combo, tipo, acao, soComEdicao }) {
  return { id, combo, chave: `shortcuts.${id}`, acao, [tipo]: true, ...(soComEdicao ? { soComEdicao } : {}) };
}

export const ATALHOS = Object.freeze(TECLAS.filter((t) => LISTADOS.includes(t.tipo)).map(entrada));

// The key a fixed row of the table is pressed with, beside Ctrl: ⌘O is
// "o", as a key event's `key` reads it in lower case; null for a row that is
// not Ctrl and one key.
export function teclaDoCombo(combo) {
  const m = /^⌘(.)$/u.exec(combo);
  if (!m) return null;
  return m[1] === '−' ? '-' : m[1].toLowerCase();
}

// The keys the handler runs itself, the native menu's among them: every row
// that is not the user's to change, with the key it is pressed with.
export const TECLAS_FIXAS = Object.freeze(
  TECLAS.filter((t) => ['nativo', 'fixo', 'menu'].includes(t.tipo) && teclaDoCombo(t.combo) !== null).map((t) => ({
    id: t.id,
    acao: t.acao,
    tecla: teclaDoCombo(t.combo),
  })),
);

export function comboDe(entrada) {
  const doUsuario = lerPref(SHORTCUTS_KEY);
  return Object.hasOwn(doUsuario, entrada.id) ? doUsuario[entrada.id] : entrada.combo;
}

// '' for an id the catalogue does not hold.
export function comboDoAtalho(id) {
  const entrada = ATALHOS.find((a) => a.id === id);
  return entrada ? comboDe(entrada) : '';
}
