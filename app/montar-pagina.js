// The page's own wiring, host aside: the translation pass and every
// feature's listeners, in one order. The boot runs it before anything that
// talks to the host; a page test runs it to get the page a reader gets.

import { applyI18n } from './i18n.js';
import { oferecer } from './ganchos.js';
import { esquecerAcoes } from './acoes.js';
import { esquecerAtendentes } from './estado.js';
import * as abas from './abas.js';
import * as areaDoDocumento from './area-do-documento.js';
import * as arrastoDaPagina from './arrasto-da-pagina.js';
import * as atalhos from './atalhos.js';
import * as chrome from './chrome.js';
import * as copiar from './copiar.js';
import * as docView from './doc-view.js';
import * as edicao from './edicao.js';
import * as edicaoGravar from './edicao-gravar.js';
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

// Every feature with the modules that own its hooks (by the name the hooks
// give as their owner) and its set-ups, in the page's order. Listeners of one
// event on one element run in the order they were added: this is the order
// the features were written against. A feature with no set-up only owns
// hooks.
const FUNCIONALIDADES = [
  ['folding', { folding }, [folding.setupDobras]],
  ['find', { find }, [find.setupBusca]],
  ['tema', { tema }, [tema.setupTema]],
  ['sumario', { sumario }, [sumario.setupSumario]],
  ['settings', { settings }, [settings.setupPrefsDoArmazenamento, settings.setupPainelDePrefs]],
  [
    'marcas',
    {
      marcas,
      'marcas-dados': marcasDados,
      'marcas-dica': marcasDica,
      'marcas-painel': marcasPainel,
      'marcas-pintura': marcasPintura,
    },
    [marcas.setupPainelDeMarcas],
  ],
  ['atalhos', { atalhos }, [atalhos.setupAtalhos]],
  ['chrome', { chrome }, [chrome.setupChrome]],
  ['tree', { tree }, [tree.setupArvore]],
  ['tabs-drag', { 'tabs-drag': tabsDrag }, [tabsDrag.setupArrastoDeAbas]],
  ['copiar', { copiar }, [copiar.setupCopia]],
  ['area-do-documento', { 'area-do-documento': areaDoDocumento }, [areaDoDocumento.setupAreaDoDocumento]],
  ['arrasto-da-pagina', { 'arrasto-da-pagina': arrastoDaPagina }, [arrastoDaPagina.setupArrastoDaPagina]],
  ['menu-de-contexto', { 'menu-de-contexto': menuDeContexto }, [menuDeContexto.setupMenuDeContexto]],
  ['doc-view', { 'doc-view': docView }, [docView.setupDocView]],
  ['leitura', { leitura }, [leitura.setupLinhaDoLeitor]],
  ['abas', { abas }, [abas.setupAbas]],
  ['seletores', { seletores }, [seletores.setupBotoesDeAbrir]],
  ['editor-externo', { 'editor-externo': editorExterno }, [editorExterno.setupBotaoDoEditor]],
  // Actions only: registering adds no listener, so their place in the order
  // changes nothing; but edicao hears a tab open after marcas does.
  ['imprimir', { imprimir }, [imprimir.setupImprimir]],
  [
    'edicao',
    { edicao, 'edicao-gravar': edicaoGravar },
    [edicao.setupAcoesDeEdicao],
  ],
  ['menu-nativo', { 'menu-nativo': menuNativo }, [menuNativo.setupAcoesDoMenu]],
  ['fila-de-abertura', { 'fila-de-abertura': filaDeAbertura }, []],
  ['links', { links }, []],
  ['soltar', { soltar }, []],
];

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
  for (const [, , setups] of escolhidas) for (const setup of setups) setup();
}

export function setupPagina() {
  ligarFuncionalidades(NOMES_DAS_FUNCIONALIDADES);
}
