// Where the views that hold a tab's text themselves put its marks. A mark is
// anchored to the text as last read or saved; a view whose text the user is
// changing (the editor) carries the marks along with the edit, so what is
// under the pointer there is the view's answer, not the anchors'. Each such
// view registers in its set-up under one of the orders below; the marks ask
// them in that order and take the first answer.
//
// A view answers linhas(tab) with [{id, line, endLine}] (1-based lines, the
// marks it shows) when it holds the tab, and null when it does not.
//
// Importing this module registers nothing.

import { novaListaOrdenada } from './lista-ordenada.js';

export const ORDEM_DAS_VISTAS = Object.freeze({
  // edicao: the editor of the edit mode, with its marks gutter.
  editor: 10,
});

const vistas = novaListaOrdenada(
  { item: 'vista', semNome: 'vista das marcas sem nome', repete: 'repete a vista' },
  'linhas',
);

// A repeated order or name is refused (lista-ordenada.js).
export function registrarVistaDasMarcas(vista) {
  return vistas.registrar(vista);
}

// null: no view holds the tab, its marks are where their anchors say.
export function marcasNaVista(tab) {
  for (const v of vistas.emOrdem()) {
    const r = v.linhas(tab);
    if (Array.isArray(r)) return r;
  }
  return null;
}
