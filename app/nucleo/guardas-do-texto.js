// What stands between a tab's text and its loss. A feature that holds a tab's
// text in a form of its own (the editor's buffer, with changes not yet on
// disk) registers a guard in its set-up; the tabs ask the guards before a tab
// closes and tell them when it does, the reading road asks them before it
// reads the file over the tab again and hands them the text it read, and the
// code editor asks them before the tab's file goes to it.
//
// A guard: { nome, ordem, and
//   retem(aba) → boolean: something of the tab would be lost now;
//   confirmar(aba) → Promise<boolean>: asks the user; true when nothing is
//     left to lose;
//   largar(aba) → undefined: the tab's text goes now, without a question;
//   recarregar(aba, payload) → boolean|undefined: takes a text read again
//     from the disk for a tab it holds, true when it changed the text;
//     undefined leaves the tab to the reading road;
//   antesDoEditor(aba) → Promise<boolean>: the tab's file is about to open
//     in the code editor; false (no other falsy value) when the user keeps
//     what it holds from it }
//
// Importing this module registers nothing.

import { novaListaOrdenada } from './lista-ordenada.js';

export const ORDEM_DAS_GUARDAS = Object.freeze({
  // edicao: the editor's buffer.
  edicao: 10,
});

const guardas = novaListaOrdenada(
  { item: 'guarda do texto', semNome: 'guarda do texto sem nome', repete: 'repete' },
  ['retem', 'confirmar', 'largar', 'recarregar', 'antesDoEditor'],
);

export function registrarGuardaDoTexto({ nome, ordem, retem, confirmar, largar, recarregar, antesDoEditor } = {}) {
  return guardas.registrar({ nome, ordem, retem, confirmar, largar, recarregar, antesDoEditor });
}

export function textoRetido(aba) {
  return guardas.emOrdem().some((g) => g.retem(aba));
}

// The guards that hold something are asked in order; the first that keeps
// its part ends the questions.
export async function podeDescartar(aba) {
  for (const g of guardas.emOrdem()) {
    if (g.retem(aba) && !(await g.confirmar(aba))) return false;
  }
  return true;
}

// As podeDescartar: the guards that hold something, in order, until one
// keeps its part from the editor.
export async function podeIrAoEditor(aba) {
  for (const g of guardas.emOrdem()) {
    if (g.retem(aba) && (await g.antesDoEditor(aba)) === false) return false;
  }
  return true;
}

export function largarTexto(aba) {
  for (const g of guardas.emOrdem()) g.largar(aba);
}

export function recargaRetida(aba, payload) {
  for (const g of guardas.emOrdem()) {
    const r = g.recarregar(aba, payload);
    if (r !== undefined) return r;
  }
  return undefined;
}

export function guardasRegistradas() {
  return guardas.emOrdem().map((g) => g.nome);
}
