// The page's own wiring, host aside: the translation pass and every
// feature's listeners, in one order. The boot runs it before anything that
// talks to the host; a page test runs it to get the page a reader gets.

import { applyI18n } from './i18n.js';
import { oferecer } from './ganchos.js';
import { esquecerAcoes } from './acoes.js';
import * as abas from './abas.js';
import * as areaDoDocumento from './area-do-documento.js';
import * as arrastoDaPagina from './arrasto-da-pagina.js';
import * as atalhos from './atalhos.js';
import * as chrome from './chrome.js';
import * as copiar from './copiar.js';
import * as docView from './doc-view.js';
import * as edicaoEditor from './edicao-editor.js';
import * as edicao from './edicao.js';
import * as editorExterno from './editor-externo.js';
import * as filaDeAbertura from './fila-de-abertura.js';
import * as find from './find.js';
import * as folding from './folding.js';
import * as imprimir from './imprimir.js';
import * as leitura from './leitura.js';
import * as links from './links.js';
import * as marcas from './marcas.js';
import * as marcasDados from './marcas-dados.js';
import * as marcasDica from './marcas-dica.js';
import * as marcasPainel from './marcas-painel.js';
import * as marcasPintura from './marcas-pintura.js';
import * as menuDeContexto from './menu-de-contexto.js';
import * as menuNativo from './menu-nativo.js';
import * as seletores from './seletores.js';
import * as settings from './settings.js';
import * as soltar from './soltar.js';
import * as sumario from './sumario.js';
import * as tabsDrag from './tabs-drag.js';
import * as tema from './tema.js';
import * as tree from './tree.js';

// Every module that owns hooks, by the name its hooks give as their owner.
const DONOS = {
  abas: abas,
  'area-do-documento': areaDoDocumento,
  'arrasto-da-pagina': arrastoDaPagina,
  atalhos: atalhos,
  chrome: chrome,
  copiar: copiar,
  'doc-view': docView,
  'edicao-editor': edicaoEditor,
  edicao: edicao,
  'editor-externo': editorExterno,
  'fila-de-abertura': filaDeAbertura,
  find: find,
  folding: folding,
  imprimir: imprimir,
  leitura: leitura,
  links: links,
  marcas: marcas,
  'marcas-dados': marcasDados,
  'marcas-dica': marcasDica,
  'marcas-painel': marcasPainel,
  'marcas-pintura': marcasPintura,
  'menu-de-contexto': menuDeContexto,
  'menu-nativo': menuNativo,
  seletores: seletores,
  settings: settings,
  soltar: soltar,
  sumario: sumario,
  'tabs-drag': tabsDrag,
  tema: tema,
  tree: tree,
};

// Fills every hook with its owner's function; before this, calling one is a
// wiring fault.
export function ligarGanchos() {
  for (const [dono, modulo] of Object.entries(DONOS)) oferecer(dono, modulo);
}

export function setupPagina() {
  ligarGanchos();
  esquecerAcoes();
  // The static shell carries Portuguese; an English page must not show it
  // for even one frame, and the start screen is copied translated
  // (setupAbas).
  applyI18n();
  // Listeners of one event on one element run in the order they were added:
  // this is the order the features were written against.
  folding.setupDobras();
  find.setupBusca();
  tema.setupTema();
  sumario.setupSumario();
  settings.setupPrefsDoArmazenamento();
  settings.setupPainelDePrefs();
  marcas.setupPainelDeMarcas();
  atalhos.setupAtalhos();
  chrome.setupChrome();
  tree.setupArvore();
  tabsDrag.setupArrastoDeAbas();
  copiar.setupCopia();
  areaDoDocumento.setupAreaDoDocumento();
  arrastoDaPagina.setupArrastoDaPagina();
  menuDeContexto.setupMenuDeContexto();
  docView.setupDocView();
  leitura.setupLinhaDoLeitor();
  abas.setupAbas();
  seletores.setupBotoesDeAbrir();
  editorExterno.setupBotaoDoEditor();
  // Actions only: registering adds no listener, so their place in the order
  // changes nothing.
  imprimir.setupImprimir();
  edicao.setupAcoesDeEdicao();
  menuNativo.setupAcoesDoMenu();
}
