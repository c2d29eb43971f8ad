// The two switches of the preferences window's code-editor section. They
// write the host's editor preference whole, with the editor chosen as it
// stands; the editor list and its buttons are the editor launcher's.

import { KL_KEYS } from '../../nucleo/keys.js';
import { EDITOR_KEY, lerPref, gravarPref } from '../../nucleo/preferencias.js';

// The store has already noted a refusal and put the switch back.
const ignorar = () => {};

function interruptorDoEditor(campo) {
  return {
    ler: () => (lerPref(EDITOR_KEY)[campo] ? 'on' : 'off'),
    escrever: (v) => gravarPref(EDITOR_KEY, { ...lerPref(EDITOR_KEY), [campo]: v === 'on' }).catch(ignorar),
  };
}

export function linhasDoEditor() {
  return {
    [KL_KEYS.EDITOR_ASK]: interruptorDoEditor('perguntar'),
    [KL_KEYS.EDITOR_PROJECT]: interruptorDoEditor('projeto'),
  };
}
