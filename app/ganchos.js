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
export const activateTab = gancho('activateTab', 'abas');
export const activateTabById = gancho('activateTabById', 'abas');
export const closeTab = gancho('closeTab', 'abas');
export const guardarRenderCache = gancho('guardarRenderCache', 'abas');
export const mostrarNotaDeAbertura = gancho('mostrarNotaDeAbertura', 'abas');
export const renderTabs = gancho('renderTabs', 'abas');
export const showFile = gancho('showFile', 'abas');

// atalhos
export const comboDoAtalho = gancho('comboDoAtalho', 'atalhos');
export const montarAtalhos = gancho('montarAtalhos', 'atalhos');

// chrome
export const anotarRecente = gancho('anotarRecente', 'chrome');
export const applyZoom = gancho('applyZoom', 'chrome');
export const renderRecentes = gancho('renderRecentes', 'chrome');

// copiar
export const copyText = gancho('copyText', 'copiar');
export const elementoDe = gancho('elementoDe', 'copiar');
export const expandirLinhaCortada = gancho('expandirLinhaCortada', 'copiar');
export const selectionText = gancho('selectionText', 'copiar');

// doc-view
export const closeFile = gancho('closeFile', 'doc-view');
export const fitPreviewFrame = gancho('fitPreviewFrame', 'doc-view');
export const renderDoc = gancho('renderDoc', 'doc-view');
export const showError = gancho('showError', 'doc-view');

// edicao
export const antesDeAbrirNoEditor = gancho('antesDeAbrirNoEditor', 'edicao');
export const avisarMovido = gancho('avisarMovido', 'edicao');
export const botaoEditar = gancho('botaoEditar', 'edicao');
export const confirmarDescarte = gancho('confirmarDescarte', 'edicao');
export const edicaoDisponivel = gancho('edicaoDisponivel', 'edicao');
export const edicaoSuja = gancho('edicaoSuja', 'edicao');
export const encerrarEdicaoDaAba = gancho('encerrarEdicaoDaAba', 'edicao');
export const estaEmEdicao = gancho('estaEmEdicao', 'edicao');
export const montarVistaDeEdicao = gancho('montarVistaDeEdicao', 'edicao');
export const ofertarRascunho = gancho('ofertarRascunho', 'edicao');
export const recargaComEditor = gancho('recargaComEditor', 'edicao');
export const rodapeDoDiff = gancho('rodapeDoDiff', 'edicao');
export const sairDaEdicao = gancho('sairDaEdicao', 'edicao');
export const salvar = gancho('salvar', 'edicao');
export const textoDoEditor = gancho('textoDoEditor', 'edicao');

// editor-externo
export const abrirNoEditor = gancho('abrirNoEditor', 'editor-externo');
export const botaoAbrirNoEditor = gancho('botaoAbrirNoEditor', 'editor-externo');
export const nomeDoEditor = gancho('nomeDoEditor', 'editor-externo');
export const rotuloAbrirNaLinha = gancho('rotuloAbrirNaLinha', 'editor-externo');
export const rotuloDoBotao = gancho('rotuloDoBotao', 'editor-externo');

// find
export const closeFind = gancho('closeFind', 'find');
export const irParaLinha = gancho('irParaLinha', 'find');
export const ocorrenciaAtual = gancho('ocorrenciaAtual', 'find');
export const openFind = gancho('openFind', 'find');

// folding
export const isOnGutter = gancho('isOnGutter', 'folding');
export const lineAtY = gancho('lineAtY', 'folding');
export const linhaVisivel = gancho('linhaVisivel', 'folding');
export const linhasSelecionadas = gancho('linhasSelecionadas', 'folding');
export const setAoAplicarDobras = gancho('setAoAplicarDobras', 'folding');
export const unfoldToReveal = gancho('unfoldToReveal', 'folding');

// imprimir
export const imprimirDocumento = gancho('imprimirDocumento', 'imprimir');

// leitura
export const abrirCaminhos = gancho('abrirCaminhos', 'leitura');
export const aplicarMetaDoDisco = gancho('aplicarMetaDoDisco', 'leitura');
export const applyReloadedText = gancho('applyReloadedText', 'leitura');
export const ingestFile = gancho('ingestFile', 'leitura');
export const ingestFiles = gancho('ingestFiles', 'leitura');
export const ingestPath = gancho('ingestPath', 'leitura');
export const manterLinhasNaTela = gancho('manterLinhasNaTela', 'leitura');
export const metaDoPayload = gancho('metaDoPayload', 'leitura');
export const payloadDeArquivo = gancho('payloadDeArquivo', 'leitura');
export const posicaoDeLeitura = gancho('posicaoDeLeitura', 'leitura');
export const reloadTab = gancho('reloadTab', 'leitura');
export const rolarParaLinhaDeLeitura = gancho('rolarParaLinhaDeLeitura', 'leitura');

// links
export const rotearLink = gancho('rotearLink', 'links');

// marcas
export const botaoMarcar = gancho('botaoMarcar', 'marcas-pintura');
export const marcaNoPonto = gancho('marcaNoPonto', 'marcas-dica');
export const motivoSemMarcar = gancho('motivoSemMarcar', 'marcas-pintura');
export const reancorarNivel1 = gancho('reancorarNivel1', 'marcas-dados');
export const setAoPintarMarcas = gancho('setAoPintarMarcas', 'marcas');
export const setMarcasDoEditor = gancho('setMarcasDoEditor', 'marcas-dica');
export const sincronizarRotuloDoEditor = gancho('sincronizarRotuloDoEditor', 'marcas-painel');

// menu-de-contexto
export const setEdicaoNoMenu = gancho('setEdicaoNoMenu', 'menu-de-contexto');

// sumario
export const atualizarPainelDeMarcas = gancho('atualizarPainelDeMarcas', 'sumario');
export const buildOutline = gancho('buildOutline', 'sumario');
export const isDrawerMode = gancho('isDrawerMode', 'sumario');
export const setFonteDoPainelDeMarcas = gancho('setFonteDoPainelDeMarcas', 'sumario');
export const setOutlineOpen = gancho('setOutlineOpen', 'sumario');
export const sumarioDisponivel = gancho('sumarioDisponivel', 'sumario');

// tema
export const despachouParaJanelaNova = gancho('despachouParaJanelaNova', 'tema');

// seletores
export const openViaPicker = gancho('openViaPicker', 'seletores');

// settings
export const fecharSettings = gancho('fecharSettings', 'settings');
export const settingsOpen = gancho('settingsOpen', 'settings');
export const sincronizarCategorias = gancho('sincronizarCategorias', 'settings');
export const syncSettings = gancho('syncSettings', 'settings');

// tabs-drag
export const fecharJanelaAtual = gancho('fecharJanelaAtual', 'tabs-drag');

// tree
export const abrirPasta = gancho('abrirPasta', 'tree');
export const acharNo = gancho('acharNo', 'tree');
export const buscarArquivos = gancho('buscarArquivos', 'tree');
export const noVazio = gancho('noVazio', 'tree');
export const renderTree = gancho('renderTree', 'tree');
export const setTreeBusca = gancho('setTreeBusca', 'tree');
export const treeAceita = gancho('treeAceita', 'tree');
export const treeArquivosFechados = gancho('treeArquivosFechados', 'tree');
export const treeBuscarDisco = gancho('treeBuscarDisco', 'tree');
export const treeIconeDe = gancho('treeIconeDe', 'tree');
export const treeRoots = gancho('treeRoots', 'tree');
