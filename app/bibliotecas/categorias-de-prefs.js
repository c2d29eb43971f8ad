// The categories of the preferences panel: a column of buttons, each naming
// by data-cat the pane of sections it shows. Read from the panel given, so
// the panel and the sections that appear in it later agree on one column.

export function botoesDeCategoria(raiz) {
  return raiz ? [...raiz.querySelectorAll('.prefs-cat[data-cat]')] : [];
}

export function paineisDeCategoria(raiz) {
  return raiz ? [...raiz.querySelectorAll('.prefs-pane[data-cat]')] : [];
}

// A category with nothing to show is left out of the column.
export function sincronizarCategorias(raiz) {
  const paineis = new Map(paineisDeCategoria(raiz).map((p) => [p.dataset.cat, p]));
  for (const b of botoesDeCategoria(raiz)) {
    const pane = paineis.get(b.dataset.cat);
    const secoes = pane ? [...pane.querySelectorAll(':scope > .set-sec')] : [];
    b.hidden = !pane || (secoes.length > 0 && secoes.every((s) => s.hidden));
  }
}
