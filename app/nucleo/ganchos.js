// Where one feature reaches another. A feature never imports a sibling
// feature: it imports the hook of that name from here, and the page's wiring
// (montar-pagina.js) fills every hook with the function of the one feature
// that owns it before any of them can run. The list below is therefore the
// whole of what the features ask of each other, by owner.
//
// Importing this module only defines the hooks; nothing is filled or called.

const donos = new Map();
const funcoes = new Map();

function gancho(nome, dono) {
  donos.set(nome, dono);
  const chamar = (...args) => {
    const fn = funcoes.get(nome);
    if (fn === undefined) throw new Error(`gancho sem dono: ${nome} (de ${dono})`);
    return fn(...args);
  };
  Object.defineProperty(chamar, 'name', { value: nome });
  return chamar;
}

// Fills the hooks a feature owns with that feature's functions. A hook the
// feature does not export as a function is a wiring fault, reported at once
// rather than on the first click that needs it.
export function oferecer(dono, modulo) {
  for (const [nome, donoDoGancho] of donos) {
    if (donoDoGancho !== dono) continue;
    const fn = modulo[nome];
    if (typeof fn !== 'function') throw new Error(`${dono} não oferece ${nome}`);
    funcoes.set(nome, fn);
  }
}

// Hooks no feature filled; empty once the page is wired.
export function ganchosSemDono() {
  return [...donos.keys()].filter((nome) => !funcoes.has(nome));
}

export function donosDosGanchos() {
  return new Set(donos.values());
}

// abas
// activateTab(tab, zerarRolagem?) → undefined: puts the tab on screen
export const activateTab = gancho('activateTab', 'abas');
// activateTabById(id) → undefined: puts the tab of that id on screen
export const activateTabById = gancho('activateTabById', 'abas');
// pedirAba(tab, atrasoMs?) → undefined: asks for the tab on screen at the next frame, replacing a switch still asked for
export const pedirAba = gancho('pedirAba', 'abas');
// abaPedida() → tab|null: the tab the last switch asked for, or the one on screen
export const abaPedida = gancho('abaPedida', 'abas');
// showFile(name, text, meta, {atras}?) → Promise<boolean|undefined>: puts a file in a tab and on screen (atras: in a tab only)
export const showFile = gancho('showFile', 'abas');


// edicao
// salvar(tab, opcoes?) → Promise<boolean>: saves the tab's edit; true when written
export const salvar = gancho('salvar', 'edicao-gravar');

// find
// ocorrenciaAtual() → Range|null: the find hit the bar points at, while the bar is shown
export const ocorrenciaAtual = gancho('ocorrenciaAtual', 'find');

// folding
// irParaLinha(n) → boolean: scrolls line n into sight, unfolding what hides it; false when it is not there
export const irParaLinha = gancho('irParaLinha', 'folding');
// unfoldToReveal(no) → undefined: unfolds what hides the node
export const unfoldToReveal = gancho('unfoldToReveal', 'folding');

// leitura
// abrirCaminhos(paths, {aoPintar, reabertura}?) → Promise: opens files and folders in this window or a new one
export const abrirCaminhos = gancho('abrirCaminhos', 'leitura');
// ingestFiles(FileList|File[]) → Promise: opens file objects in order
export const ingestFiles = gancho('ingestFiles', 'leitura');
// ingestPath(path, leitura?) → Promise<boolean>: reads a path and opens it in a tab
export const ingestPath = gancho('ingestPath', 'leitura');

// links
// rotearLink(href) → Promise: follows a link of the document
export const rotearLink = gancho('rotearLink', 'links');

// marcas
// marcaNoPonto(MouseEvent) → {tab, id, ini, fim}|null: the mark under the pointer
export const marcaNoPonto = gancho('marcaNoPonto', 'marcas-dica');


// tree
// acharNo(path, lista?) → node|null: the tree node of that path
export const acharNo = gancho('acharNo', 'tree');
// buscarArquivos(termo) → {itens, total}: the tree files whose names match
export const buscarArquivos = gancho('buscarArquivos', 'tree');
