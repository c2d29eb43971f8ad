// The view of a tab whose text is being edited: the editor, which the edit
// mode provides and registers in its set-up. The document area lays it out
// in place of the document, and the find bar shows its hits in it; both ask
// here, so neither depends on the feature that provides it.
//
// The view: { nome, and
//   montar(tab, cabecalho) → undefined: puts the tab's editor below the
//     given bar;
//   mostrarTrecho(tab, de, ate) → boolean: selects that span of the tab's
//     buffer and centres it in the view }
//
// Importing this module registers nothing.

let vista = null;

// A second view is a wiring fault; the same one registered again (a page
// wired a second time) takes the place of the first.
export function registrarVistaDeEdicao(entrada = {}) {
  const { nome } = entrada;
  if (typeof nome !== 'string' || nome === '') throw new Error('vista de edição sem nome');
  for (const campo of ['montar', 'mostrarTrecho']) {
    if (typeof entrada[campo] !== 'function') throw new Error(`vista de edição ${nome}: ${campo} não é uma função`);
  }
  if (vista !== null && vista.nome !== nome) throw new Error(`vista de edição ${nome} repete ${vista.nome}`);
  const nova = { ...entrada };
  vista = nova;
  return () => {
    if (vista === nova) vista = null;
  };
}

// A tab is in edit mode only once the view is there: asking with none is a
// wiring fault, as a hook with no owner is.
function registrada() {
  if (vista === null) throw new Error('vista de edição sem dono');
  return vista;
}

export function montarVistaDeEdicao(tab, cabecalho) {
  registrada().montar(tab, cabecalho);
}

export function mostrarNoEditor(tab, de, ate) {
  return registrada().mostrarTrecho(tab, de, ate);
}
