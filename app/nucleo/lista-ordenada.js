// The rule of the core's ordered lists (the render passes, the views that
// place the marks, the document bar's buttons, the guards of a tab's text):
// each entry has a name and an order, written as a named constant in its
// list's file, and the entries are used in ascending order whatever order
// their features registered in.
//
// Two entries under one order would be used in registration order, the
// hidden sequence these lists exist to remove: a wiring fault, as is one
// name under two orders. The same entry registered again under its own order
// (a page wired a second time) takes the place of the first, so it is never
// used twice.
//
// `textos` names the list's entries in its faults: { item, semNome, repete }
// (e.g. 'passo', 'passo de render sem nome', 'repete o passo'); `funcoes`
// names the fields every entry must carry as functions (one name or a list).
//
// Importing this module registers nothing.

export function novaListaOrdenada({ item, semNome, repete }, funcoes) {
  const campos = [funcoes].flat();
  const itens = [];
  function registrar(entrada = {}) {
    const { nome, ordem } = entrada;
    if (typeof nome !== 'string' || nome === '') throw new Error(semNome);
    if (typeof ordem !== 'number' || !Number.isFinite(ordem)) throw new Error(`${item} ${nome}: ordem inválida`);
    for (const campo of campos) {
      if (typeof entrada[campo] !== 'function') throw new Error(`${item} ${nome}: ${campo} não é uma função`);
    }
    const outro = itens.find((p) => p.ordem === ordem || p.nome === nome);
    if (outro && (outro.nome !== nome || outro.ordem !== ordem)) {
      throw new Error(`${item} ${nome} (ordem ${ordem}) ${repete} ${outro.nome} (ordem ${outro.ordem})`);
    }
    if (outro) itens.splice(itens.indexOf(outro), 1);
    const novo = { ...entrada };
    itens.push(novo);
    itens.sort((a, b) => a.ordem - b.ordem);
    return () => {
      const i = itens.indexOf(novo);
      if (i !== -1) itens.splice(i, 1);
    };
  }
  // A copy: an entry registered or taken out meanwhile waits for the next use.
  const emOrdem = () => [...itens];
  return { registrar, emOrdem };
}
