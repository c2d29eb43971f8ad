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
// closeTab(id) → Promise<undefined>: closes the tab, asking about unsaved edits first
export const closeTab = gancho('closeTab', 'abas');
// guardarRenderCache(tab) → undefined: keeps the shown document's DOM in the tab for its return
export const guardarRenderCache = gancho('guardarRenderCache', 'abas');
// mostrarNotaDeAbertura(titulo) → Promise that settles once the "opening" placeholder is painted
export const mostrarNotaDeAbertura = gancho('mostrarNotaDeAbertura', 'abas');
// renderTabs() → undefined: draws the tab bar again
export const renderTabs = gancho('renderTabs', 'abas');
// showFile(name, text, meta) → Promise<boolean|undefined>: puts a file in a tab and on screen
export const showFile = gancho('showFile', 'abas');

// chrome
// renderRecentes() → undefined: draws the recent files of the start screen
export const renderRecentes = gancho('renderRecentes', 'chrome');

// doc-view
// closeFile() → undefined: closes the active tab's file
export const closeFile = gancho('closeFile', 'doc-view');
// fitPreviewFrame() → undefined: sizes the preview frame to the space left below the bar
export const fitPreviewFrame = gancho('fitPreviewFrame', 'doc-view');
// renderDoc() → undefined: lays the active document out again
export const renderDoc = gancho('renderDoc', 'doc-view');
// showError(msg) → undefined: shows the error screen with that text
export const showError = gancho('showError', 'doc-view');

// edicao
// antesDeAbrirNoEditor(tab) → Promise<boolean>: false when the user keeps the unsaved edit from the editor
export const antesDeAbrirNoEditor = gancho('antesDeAbrirNoEditor', 'edicao');
// montarVistaDeEdicao(tab, cabecalho) → undefined: puts the tab's editor below the given bar
export const montarVistaDeEdicao = gancho('montarVistaDeEdicao', 'edicao-modo');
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

// imprimir
// imprimirDocumento() → Promise<boolean>: prints the active document; false when there is none
export const imprimirDocumento = gancho('imprimirDocumento', 'imprimir');

// leitura
// abrirCaminhos(paths, {aoPintar}?) → Promise: opens files and folders in this window or a new one
export const abrirCaminhos = gancho('abrirCaminhos', 'leitura');
// aplicarMetaDoDisco(tab, payload) → undefined: puts the disk facts of a read into the tab
export const aplicarMetaDoDisco = gancho('aplicarMetaDoDisco', 'leitura');
// applyReloadedText(tab, payload) → boolean: puts a re-read text in the tab; true when it changed
export const applyReloadedText = gancho('applyReloadedText', 'leitura');
// ingestFile(File) → Promise<boolean>: opens a file object of the page's picker or drop
export const ingestFile = gancho('ingestFile', 'leitura');
// ingestFiles(FileList|File[]) → Promise: opens file objects in order
export const ingestFiles = gancho('ingestFiles', 'leitura');
// ingestPath(path, leitura?) → Promise<boolean>: reads a path and opens it in a tab
export const ingestPath = gancho('ingestPath', 'leitura');
// manterLinhasNaTela(ini, fim) → undefined: keeps those lines in sight across the next layout
export const manterLinhasNaTela = gancho('manterLinhasNaTela', 'leitura');
// metaDoPayload(payload) → object: the tab fields of a host read
export const metaDoPayload = gancho('metaDoPayload', 'leitura');
// payloadDeArquivo(v) → boolean: v is a host read with a text
export const payloadDeArquivo = gancho('payloadDeArquivo', 'leitura');
// posicaoDeLeitura() → {md, linha, desloc}|null: where the reader is in the document
export const posicaoDeLeitura = gancho('posicaoDeLeitura', 'leitura');
// reloadTab(tab, forcado?) → Promise<boolean>: reads the tab's file again; true when the text changed
export const reloadTab = gancho('reloadTab', 'leitura');
// rolarParaLinhaDeLeitura(linha) → boolean: puts that line at the reading edge; false when it could not
export const rolarParaLinhaDeLeitura = gancho('rolarParaLinhaDeLeitura', 'leitura');

// links
// rotearLink(href) → Promise: follows a link of the document
export const rotearLink = gancho('rotearLink', 'links');

// marcas
// marcaNoPonto(MouseEvent) → {tab, id, ini, fim}|null: the mark under the pointer
export const marcaNoPonto = gancho('marcaNoPonto', 'marcas-dica');

// tema
// despachouParaJanelaNova(paths) → Promise<boolean>: true when the paths went to a new window
export const despachouParaJanelaNova = gancho('despachouParaJanelaNova', 'tema');

// seletores
// openViaPicker() → Promise: opens files chosen in the system picker
export const openViaPicker = gancho('openViaPicker', 'seletores');

// tabs-drag
// fecharJanelaAtual() → undefined: asks the host to close this window
export const fecharJanelaAtual = gancho('fecharJanelaAtual', 'tabs-drag');

// tree
// acharNo(path, lista?) → node|null: the tree node of that path
export const acharNo = gancho('acharNo', 'tree');
// buscarArquivos(termo) → {itens, total}: the tree files whose names match
export const buscarArquivos = gancho('buscarArquivos', 'tree');
