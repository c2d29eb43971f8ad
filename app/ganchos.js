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
// showFile(name, text, meta) → Promise<boolean|undefined>: puts a file in a tab and on screen
export const showFile = gancho('showFile', 'abas');

// atalhos
// comboDoAtalho(id) → string: the key combination of a shortcut, as the user set it, or ''
export const comboDoAtalho = gancho('comboDoAtalho', 'atalhos');
// montarAtalhos() → undefined: builds the shortcuts list of the preferences panel
export const montarAtalhos = gancho('montarAtalhos', 'atalhos');

// copiar
// copyText(texto) → Promise: puts the text on the clipboard, telling the user
export const copyText = gancho('copyText', 'copiar');
// elementoDe(no) → Element|null: the node itself or its parent element
export const elementoDe = gancho('elementoDe', 'copiar');
// expandirLinhaCortada(marcador) → undefined: shows the whole of a line cut short
export const expandirLinhaCortada = gancho('expandirLinhaCortada', 'copiar');
// selectionText() → string: the selected text as shown, without hidden parts
export const selectionText = gancho('selectionText', 'copiar');

// edicao
// antesDeAbrirNoEditor(tab) → Promise<boolean>: false when the user keeps the unsaved edit from the editor
export const antesDeAbrirNoEditor = gancho('antesDeAbrirNoEditor', 'edicao');
// avisarMovido(tab) → Promise<boolean>: asks what to do with an edited file moved away; true when saved elsewhere
export const avisarMovido = gancho('avisarMovido', 'edicao');
// botaoEditar(d) → string: the HTML of the document bar's edit button, or ''
export const botaoEditar = gancho('botaoEditar', 'edicao');
// confirmarDescarte(tab) → Promise<boolean>: true when the tab has no unsaved edit left to lose
export const confirmarDescarte = gancho('confirmarDescarte', 'edicao');
// edicaoDisponivel() → boolean: the host allows editing
export const edicaoDisponivel = gancho('edicaoDisponivel', 'edicao');
// edicaoSuja(tab) → boolean: the tab has an unsaved edit
export const edicaoSuja = gancho('edicaoSuja', 'edicao');
// encerrarEdicaoDaAba(tab) → undefined: takes the tab's editor down without asking
export const encerrarEdicaoDaAba = gancho('encerrarEdicaoDaAba', 'edicao');
// estaEmEdicao(tab) → boolean: the tab has an editor open
export const estaEmEdicao = gancho('estaEmEdicao', 'edicao');
// montarVistaDeEdicao(tab, cabecalho) → undefined: puts the tab's editor below the given bar
export const montarVistaDeEdicao = gancho('montarVistaDeEdicao', 'edicao');
// ofertarRascunho(tab) → Promise<boolean>: offers a draft kept for the tab's file; true when one was taken up
export const ofertarRascunho = gancho('ofertarRascunho', 'edicao');
// recargaComEditor(tab, payload) → boolean: applies a re-read text to a tab being edited; true when it changed
export const recargaComEditor = gancho('recargaComEditor', 'edicao');
// rodapeDoDiff(d) → string: the HTML of the document's diff footer, or ''
export const rodapeDoDiff = gancho('rodapeDoDiff', 'edicao');
// sairDaEdicao(tab, forcar?) → Promise<boolean>: leaves edit mode; false when the user kept it
export const sairDaEdicao = gancho('sairDaEdicao', 'edicao');
// salvar(tab, opcoes?) → Promise<boolean>: saves the tab's edit; true when written
export const salvar = gancho('salvar', 'edicao');
// textoDoEditor(tab) → string|null: the editor's text, or null outside edit mode
export const textoDoEditor = gancho('textoDoEditor', 'edicao');

// editor-externo
// abrirNoEditor(origem, opts?) → Promise<boolean>: opens the active file in the external editor
export const abrirNoEditor = gancho('abrirNoEditor', 'editor-externo');
// botaoAbrirNoEditor(d) → string: the HTML of the document bar's "open in editor" button, or ''
export const botaoAbrirNoEditor = gancho('botaoAbrirNoEditor', 'editor-externo');
// nomeDoEditor() → string|null: the chosen external editor's name
export const nomeDoEditor = gancho('nomeDoEditor', 'editor-externo');
// rotuloAbrirNaLinha() → string: the label of "open in editor at this line"
export const rotuloAbrirNaLinha = gancho('rotuloAbrirNaLinha', 'editor-externo');
// rotuloDoBotao() → string: the label of the "open in editor" button
export const rotuloDoBotao = gancho('rotuloDoBotao', 'editor-externo');

// find
// closeFind() → undefined: closes the find bar
export const closeFind = gancho('closeFind', 'find');
// irParaLinha(n) → boolean: scrolls line n into sight; false when it is not there
export const irParaLinha = gancho('irParaLinha', 'find');
// ocorrenciaAtual() → Range|null: the find hit the bar points at, while the bar is shown
export const ocorrenciaAtual = gancho('ocorrenciaAtual', 'find');
// openFind() → undefined: opens the find bar
export const openFind = gancho('openFind', 'find');

// folding
// isOnGutter(e, linha) → boolean: the pointer event lies on the line-number gutter
export const isOnGutter = gancho('isOnGutter', 'folding');
// lineAtY(y, box) → Element|null: the shown line element at height y of a numbered block
export const lineAtY = gancho('lineAtY', 'folding');
// linhaVisivel() → number: the 1-based line at the reading edge of a numbered view
export const linhaVisivel = gancho('linhaVisivel', 'folding');
// linhasSelecionadas() → {ini, fim}|null: the numbered lines the selection covers
export const linhasSelecionadas = gancho('linhasSelecionadas', 'folding');
// setAoAplicarDobras(fn) → undefined: fn() runs after each change of the folds
export const setAoAplicarDobras = gancho('setAoAplicarDobras', 'folding');
// unfoldToReveal(no) → undefined: unfolds what hides the node
export const unfoldToReveal = gancho('unfoldToReveal', 'folding');

// leitura
// abrirCaminhos(paths, {aoPintar}?) → Promise: opens files and folders in this window or a new one
export const abrirCaminhos = gancho('abrirCaminhos', 'leitura');
// ingestFiles(FileList|File[]) → Promise: opens file objects in order
export const ingestFiles = gancho('ingestFiles', 'leitura');
// ingestPath(path, leitura?) → Promise<boolean>: reads a path and opens it in a tab
export const ingestPath = gancho('ingestPath', 'leitura');
// posicaoDeLeitura() → {md, linha, desloc}|null: where the reader is in the document
export const posicaoDeLeitura = gancho('posicaoDeLeitura', 'leitura');
// rolarParaLinhaDeLeitura(linha) → boolean: puts that line at the reading edge; false when it could not
export const rolarParaLinhaDeLeitura = gancho('rolarParaLinhaDeLeitura', 'leitura');

// links
// rotearLink(href) → Promise: follows a link of the document
export const rotearLink = gancho('rotearLink', 'links');

// marcas
// botaoMarcar(d) → string: the HTML of the document bar's mark button, or ''
export const botaoMarcar = gancho('botaoMarcar', 'marcas-pintura');
// marcaNoPonto(MouseEvent) → {tab, id, ini, fim}|null: the mark under the pointer
export const marcaNoPonto = gancho('marcaNoPonto', 'marcas-dica');
// motivoSemMarcar(tab) → string: why the tab cannot be marked, or ''
export const motivoSemMarcar = gancho('motivoSemMarcar', 'marcas-pintura');
// reancorarNivel1(tab, antes, depois) → boolean: moves the tab's marks across a text change; true when one moved
export const reancorarNivel1 = gancho('reancorarNivel1', 'marcas-dados');
// setAoPintarMarcas(fn) → undefined: fn(tab) runs after the marks are painted
export const setAoPintarMarcas = gancho('setAoPintarMarcas', 'marcas');
// setMarcasDoEditor(fn) → undefined: fn() → [{id, line, endLine}], the marks as the open editor holds them
export const setMarcasDoEditor = gancho('setMarcasDoEditor', 'marcas-dica');
// sincronizarRotuloDoEditor() → undefined: renames the marks panel's editor button
export const sincronizarRotuloDoEditor = gancho('sincronizarRotuloDoEditor', 'marcas-painel');

// sumario
// atualizarPainelDeMarcas() → undefined: draws the marks panel again
export const atualizarPainelDeMarcas = gancho('atualizarPainelDeMarcas', 'sumario');
// buildOutline({deNovo}?) → undefined: builds the outline of the active document
export const buildOutline = gancho('buildOutline', 'sumario');
// isDrawerMode() → boolean: the outline is a drawer over the document (narrow window)
export const isDrawerMode = gancho('isDrawerMode', 'sumario');
// setFonteDoPainelDeMarcas(fn) → undefined: fn() → {disponivel, comConteudo} of the side panel's marks tab
export const setFonteDoPainelDeMarcas = gancho('setFonteDoPainelDeMarcas', 'sumario');
// setOutlineOpen(v) → undefined: opens or closes the outline
export const setOutlineOpen = gancho('setOutlineOpen', 'sumario');
// sumarioDisponivel() → boolean: the active document has an outline
export const sumarioDisponivel = gancho('sumarioDisponivel', 'sumario');

// settings
// fecharSettings() → undefined: closes the preferences panel
export const fecharSettings = gancho('fecharSettings', 'settings');
// settingsOpen() → boolean: the preferences panel is open
export const settingsOpen = gancho('settingsOpen', 'settings');
// sincronizarCategorias() → undefined: shows only the preferences categories with something in them
export const sincronizarCategorias = gancho('sincronizarCategorias', 'settings');
// syncSettings() → undefined: paints the preferences controls from the stored values
export const syncSettings = gancho('syncSettings', 'settings');

// tree
// abrirPasta(path) → Promise: adds a folder to the tree
export const abrirPasta = gancho('abrirPasta', 'tree');
// acharNo(path, lista?) → node|null: the tree node of that path
export const acharNo = gancho('acharNo', 'tree');
// buscarArquivos(termo) → {itens, total}: the tree files whose names match
export const buscarArquivos = gancho('buscarArquivos', 'tree');
// noVazio(path, name, isDir, ilegivel?) → node: a tree node not yet read
export const noVazio = gancho('noVazio', 'tree');
// renderTree() → undefined: draws the tree again
export const renderTree = gancho('renderTree', 'tree');
// setTreeBusca(termo) → undefined: filters the tree by name
export const setTreeBusca = gancho('setTreeBusca', 'tree');
// treeAceita(entrada) → boolean: the tree shows that directory entry
export const treeAceita = gancho('treeAceita', 'tree');
// treeArquivosFechados() → undefined: no file is opening any more; the tree is drawn again, or hidden when empty
export const treeArquivosFechados = gancho('treeArquivosFechados', 'tree');
// treeBuscarDisco(roots, term, blocked, cap) → Promise<object>: the host's name search under the roots
export const treeBuscarDisco = gancho('treeBuscarDisco', 'tree');
// treeIconeDe(no) → string: the icon of a tree node
export const treeIconeDe = gancho('treeIconeDe', 'tree');
// treeRoots() → string[]: the tree's root paths in opening order
export const treeRoots = gancho('treeRoots', 'tree');
