// The page's wiring: the translation pass and every feature's set-ups, in
// one ordered list, each in its phase. The wiring phase is the page's own
// (listeners and actions): a page test runs it to get the page a reader gets.
// The boot runs it, then the phases that start the page.

import { applyI18n } from '../nucleo/i18n.js';
import { oferecer } from '../nucleo/ganchos.js';
import { esquecerAcoes } from '../nucleo/acoes.js';
import { esquecerAtendentes } from '../nucleo/estado.js';
import { lerPref, ZOOM_KEY } from '../nucleo/preferencias.js';
import * as abas from '../funcionalidades/abas/abas.js';
import * as areaDoDocumento from '../funcionalidades/area-do-documento/area-do-documento.js';
import * as arrastoDaPagina from '../funcionalidades/arrasto-da-pagina/arrasto-da-pagina.js';
import * as atalhos from '../funcionalidades/atalhos/atalhos.js';
import * as atualizacaoAviso from '../funcionalidades/atualizacao-aviso/atualizacao-aviso.js';
import * as chrome from '../funcionalidades/chrome/chrome.js';
import * as copiar from '../funcionalidades/copiar/copiar.js';
import * as docView from '../funcionalidades/doc-view/doc-view.js';
import * as edicao from '../funcionalidades/edicao/edicao.js';
import * as edicaoGravar from '../funcionalidades/edicao/edicao-gravar.js';
import * as editorExterno from '../funcionalidades/editor-externo/editor-externo.js';
import * as filaDeAbertura from '../funcionalidades/fila-de-abertura/fila-de-abertura.js';
import * as find from '../funcionalidades/find/find.js';
import * as folding from '../funcionalidades/folding/folding.js';
import * as imprimir from '../funcionalidades/imprimir/imprimir.js';
import * as leitura from '../funcionalidades/leitura/leitura.js';
import * as links from '../funcionalidades/links/links.js';
import * as marcas from '../funcionalidades/marcas/marcas.js';
import * as marcasDados from '../funcionalidades/marcas/marcas-dados.js';
import * as marcasDica from '../funcionalidades/marcas/marcas-dica.js';
import * as marcasPainel from '../funcionalidades/marcas/marcas-painel.js';
import * as marcasPintura from '../funcionalidades/marcas/marcas-pintura.js';
import * as menuDeContexto from '../funcionalidades/menu-de-contexto/menu-de-contexto.js';
import * as menuNativo from '../funcionalidades/menu-nativo/menu-nativo.js';
import * as seletores from '../funcionalidades/seletores/seletores.js';
import * as settings from '../funcionalidades/settings/settings.js';
import * as soltar from '../funcionalidades/soltar/soltar.js';
import * as sumario from '../funcionalidades/sumario/sumario.js';
import * as tabsDrag from '../funcionalidades/tabs-drag/tabs-drag.js';
import * as tema from '../funcionalidades/tema/tema.js';
import * as tree from '../funcionalidades/tree/tree.js';

// Every feature with the modules that own its hooks (by the name the hooks
// give as their owner). A feature with no set-up only owns hooks.
const FUNCIONALIDADES = [
  ['folding', { folding }],
  ['find', { find }],
  ['tema', { tema }],
  ['sumario', { sumario }],
  ['settings', { settings }],
  [
    'marcas',
    {
      marcas,
      'marcas-dados': marcasDados,
      'marcas-dica': marcasDica,
      'marcas-painel': marcasPainel,
      'marcas-pintura': marcasPintura,
    },
  ],
  ['atalhos', { atalhos }],
  ['chrome', { chrome }],
  ['tree', { tree }],
  ['tabs-drag', { 'tabs-drag': tabsDrag }],
  ['copiar', { copiar }],
  ['area-do-documento', { 'area-do-documento': areaDoDocumento }],
  ['arrasto-da-pagina', { 'arrasto-da-pagina': arrastoDaPagina }],
  ['menu-de-contexto', { 'menu-de-contexto': menuDeContexto }],
  ['doc-view', { 'doc-view': docView }],
  ['leitura', { leitura }],
  ['abas', { abas }],
  ['seletores', { seletores }],
  ['editor-externo', { 'editor-externo': editorExterno }],
  ['imprimir', { imprimir }],
  ['edicao', { edicao, 'edicao-gravar': edicaoGravar }],
  ['menu-nativo', { 'menu-nativo': menuNativo }],
  ['fila-de-abertura', { 'fila-de-abertura': filaDeAbertura }],
  ['links', { links }],
  ['soltar', { soltar }],
  ['atualizacao-aviso', {}],
];

// The phases, in the order the boot runs them:
//   ligar  the page's own wiring, every feature's listeners and actions;
//   pagina what starts the page before any word with the host: the stored
//          theme and zoom, the recent files, the edit mode's controls;
//   host   what talks to the host, only on a page that has it, last so that
//          a failure there cannot take the rest of the page with it.
export const FASES = Object.freeze(['ligar', 'pagina', 'host']);

function aplicarZoomGuardado() {
  chrome.applyZoom(lerPref(ZOOM_KEY));
}

// The first drain of what the host queued for this window, told when to show
// the window and what to do once the drain has settled.
function abrirOQueOHostGuardou({ mostrarJanela, depoisDaPrimeiraAbertura }) {
  return Promise.resolve(filaDeAbertura.setupOpenWith({ aoPintar: mostrarJanela })).finally(depoisDaPrimeiraAbertura);
}

// Every set-up, by feature and phase, in the order it runs. Listeners of one
// event on one element run in the order they were added: this is the order
// the features were written against.
export const MONTAGEM = Object.freeze([
  ['folding', 'ligar', folding.setupDobras],
  ['find', 'ligar', find.setupBusca],
  ['tema', 'ligar', tema.setupTema],
  ['sumario', 'ligar', sumario.setupSumario],
  ['settings', 'ligar', settings.setupPrefsDoArmazenamento],
  ['settings', 'ligar', settings.setupPainelDePrefs],
  ['marcas', 'ligar', marcas.setupPainelDeMarcas],
  ['atalhos', 'ligar', atalhos.setupAtalhos],
  ['chrome', 'ligar', chrome.setupChrome],
  ['tree', 'ligar', tree.setupArvore],
  ['tabs-drag', 'ligar', tabsDrag.setupArrastoDeAbas],
  ['copiar', 'ligar', copiar.setupCopia],
  ['area-do-documento', 'ligar', areaDoDocumento.setupAreaDoDocumento],
  ['arrasto-da-pagina', 'ligar', arrastoDaPagina.setupArrastoDaPagina],
  ['menu-de-contexto', 'ligar', menuDeContexto.setupMenuDeContexto],
  ['doc-view', 'ligar', docView.setupDocView],
  ['leitura', 'ligar', leitura.setupLinhaDoLeitor],
  ['abas', 'ligar', abas.setupAbas],
  ['seletores', 'ligar', seletores.setupBotoesDeAbrir],
  ['editor-externo', 'ligar', editorExterno.setupBotaoDoEditor],
  // Actions only: registering adds no listener, so their place in the order
  // changes nothing; but edicao hears a tab open after marcas does.
  ['imprimir', 'ligar', imprimir.setupImprimir],
  ['edicao', 'ligar', edicao.setupAcoesDeEdicao],
  ['menu-nativo', 'ligar', menuNativo.setupAcoesDoMenu],

  ['tema', 'pagina', tema.initTheme],
  ['chrome', 'pagina', aplicarZoomGuardado],
  ['chrome', 'pagina', chrome.renderRecentes],
  ['edicao', 'pagina', edicao.setupEdicao],

  ['tema', 'host', tema.setupEsquemaDoSistema],
  ['settings', 'host', settings.setupPrefsDoBarramento],
  ['soltar', 'host', soltar.setupNativeDragDrop],
  ['menu-nativo', 'host', menuNativo.setupNativeMenu],
  ['menu-de-contexto', 'host', menuDeContexto.setupAvisosDeRevelar],
  ['chrome', 'host', chrome.sincronizarMenuRecentes],
  ['menu-nativo', 'host', menuNativo.drainPendingAction],
  ['settings', 'host', settings.setupPrefsDoHost],
  ['marcas', 'host', marcas.setupMarcas],
  ['editor-externo', 'host', editorExterno.setupAbrirNoEditor],
  ['atualizacao-aviso', 'host', atualizacaoAviso.setupAvisoDeAtualizacao],
  ['fila-de-abertura', 'host', abrirOQueOHostGuardou],
]);

export const NOMES_DAS_FUNCIONALIDADES = Object.freeze(FUNCIONALIDADES.map(([nome]) => nome));
// Every module that owns hooks, by its owner name.
export const DONOS_DOS_GANCHOS = Object.freeze(FUNCIONALIDADES.flatMap(([, donos]) => Object.keys(donos)));

// Wires the core and the named features only: their hooks filled, their
// set-ups run in the page's order. A hook of a feature left out stays
// unfilled, so whatever reaches it fails at once ("gancho sem dono") instead
// of quietly running a feature nobody asked for.
export function ligarFuncionalidades(nomes) {
  const pedidas = new Set(nomes);
  for (const nome of pedidas) {
    if (!NOMES_DAS_FUNCIONALIDADES.includes(nome)) throw new Error(`funcionalidade desconhecida: ${nome}`);
  }
  const escolhidas = FUNCIONALIDADES.filter(([nome]) => pedidas.has(nome));
  for (const [, donos] of escolhidas) for (const [dono, modulo] of Object.entries(donos)) oferecer(dono, modulo);
  esquecerAcoes();
  esquecerAtendentes();
  // The static shell carries Portuguese; an English page must not show it
  // for even one frame, and the start screen is copied translated
  // (setupAbas).
  applyI18n();
  for (const [nome, fase, setup] of MONTAGEM) if (fase === 'ligar' && pedidas.has(nome)) setup();
}

export function setupPagina() {
  ligarFuncionalidades(NOMES_DAS_FUNCIONALIDADES);
}

// The whole page's set-ups of one phase after the wiring, in order, none
// awaited. The host phase is told by the boot how to show the window.
export function iniciarFase(fase, boot = {}) {
  if (!FASES.includes(fase) || fase === 'ligar') throw new Error(`fase desconhecida: ${fase}`);
  for (const [, faseDoSetup, setup] of MONTAGEM) if (faseDoSetup === fase) setup(boot);
}
