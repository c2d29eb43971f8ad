// The shape of the core's lists of contributions (the document bar's buttons,
// the guards of a tab's text): entries under a name and an explicit order,
// kept in ascending order. Two entries under one order would follow whichever
// registered first, the hidden sequence these lists exist to remove: a wiring
// fault, as is one name under two orders. The same entry registered again
// under its own order (a page wired a second time) takes the place of the
// first, so it never counts twice.
//
// Importing this module registers nothing.

// `funcoes`: the fields every entry must carry as functions.
export function listaOrdenada(tipo, funcoes) {
  const itens = [];
  function registrar(entrada) {
    const { nome, ordem } = entrada;
    if (typeof nome !== 'string' || nome === '') throw new Error(`${tipo} sem nome`);
    if (typeof ordem !== 'number' || !Number.isFinite(ordem)) throw new Error(`${tipo} ${nome}: ordem inválida`);
    for (const campo of funcoes) {
      if (typeof entrada[campo] !== 'function') throw new Error(`${tipo} ${nome}: ${campo} não é uma função`);
    }
    const outro = itens.find((i) => i.ordem === ordem || i.nome === nome);
    if (outro && (outro.nome !== nome || outro.ordem !== ordem)) {
      throw new Error(`${tipo} ${nome} (ordem ${ordem}) repete ${outro.nome} (ordem ${outro.ordem})`);
    }
    if (outro) itens.splice(itens.indexOf(outro), 1);
    const item = { ...entrada };
    itens.push(item);
    itens.sort((a, b) => a.ordem - b.ordem);
    return () => {
      const i = itens.indexOf(item);
      if (i !== -1) itens.splice(i, 1);
    };
  }
  return { registrar, itens: () => [...itens] };
}
