// What the page can be asked to do, by id. The native menu, the keyboard and
// the context menus name an action and run it from here; the feature that
// does the work registers it in its set-up, so none of them imports another
// feature for it.
//
// Ids are the ones already in use: the host's menu item ids (kebab-case, as
// src/menu sends them), the keyboard catalogue's action names, and the
// context menus' entries. One id is one action wherever it is asked from.
//
// Importing this module registers nothing.

// The host's numbered submenus (Open Recent, Open With) hold this many
// entries, sent as `recent-N` and `open-with-N`.
export const ENTRADAS_NUMERADAS = 8;

const acoes = new Map();

// A second owner for one id is a wiring fault: whichever registered last
// would silently win.
export function registrarAcao(id, fn) {
  if (typeof id !== 'string' || id === '') throw new Error(`ação sem id: ${String(id)}`);
  if (typeof fn !== 'function') throw new Error(`ação sem função: ${id}`);
  if (acoes.has(id)) throw new Error(`ação registrada duas vezes: ${id}`);
  acoes.set(id, fn);
}

// Returns what the action returns (a promise, for the asynchronous ones). An
// id nobody registered throws, so a control wired to nothing is heard of.
export function rodarAcao(id, ...args) {
  const fn = acoes.get(id);
  if (fn === undefined) throw new Error(`ação desconhecida: ${String(id)}`);
  return fn(...args);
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
