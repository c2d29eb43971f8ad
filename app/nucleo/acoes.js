// What the page can be asked to do, by id. The native menu, the keyboard and
// the context menus name an action and run it from here; the feature that
// does the work registers it in its set-up, so none of them imports another
// feature for it.
//
// Ids are the ones already in use: the host's menu item ids (kebab-case, as
// src/menu sends them), the keyboard catalogue's action names, and the
// context menus' entries. One id is one action wherever it is asked from.
//
// An action may carry `disponivel`, the question a control asks before it
// takes its gesture (the keyboard leaves a key to the page when the answer is
// no). Running an action never asks it: the action keeps its own guards.
//
// Importing this module registers nothing.

// The host's numbered submenus (Open Recent, Open With) hold this many
// entries, sent as `recent-N` and `open-with-N`.
export const ENTRADAS_NUMERADAS = 8;

const acoes = new Map();
const sempre = () => true;

// A second owner for one id is a wiring fault: whichever registered last
// would silently win.
export function registrarAcao(id, fn, { disponivel = sempre } = {}) {
  if (typeof id !== 'string' || id === '') throw new Error(`ação sem id: ${String(id)}`);
  if (typeof fn !== 'function') throw new Error(`ação sem função: ${id}`);
  if (typeof disponivel !== 'function') throw new Error(`ação com disponibilidade que não é função: ${id}`);
  if (acoes.has(id)) throw new Error(`ação registrada duas vezes: ${id}`);
  acoes.set(id, { fn, disponivel });
}

// An id nobody registered throws, so a control wired to nothing is heard of.
function registrada(id) {
  const acao = acoes.get(id);
  if (acao === undefined) throw new Error(`ação desconhecida: ${String(id)}`);
  return acao;
}

// Returns what the action returns (a promise, for the asynchronous ones).
export function rodarAcao(id, ...args) {
  return registrada(id).fn(...args);
}

export function acaoDisponivel(id) {
  return !!registrada(id).disponivel();
}

export function acaoRegistrada(id) {
  return acoes.has(id);
}

// The page's wiring starts from here, so wiring the same modules again (a
// page booted a second time in one realm) replaces the first wiring instead
// of meeting its ids as duplicates.
export function esquecerAcoes() {
  acoes.clear();
}
