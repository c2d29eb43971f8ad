// Marks on the page, the feature's wiring: painting a tab's marks with what
// follows them (the panel, the popover's target lines, the editor's gutter),
// following the other windows through kl://marks-changed, and the set-up.
// The marks are kept by marcas-dados.js, drawn by marcas-pintura.js, created
// and edited in marcas-popover.js, hinted on hover by marcas-dica.js, listed
// and exported by marcas-painel.js. The host owns the store; the anchors and
// re-anchoring live in ancoras.js and reancorar.js.

import { tr } from '../../nucleo/i18n.js';
import { activeTab, currentDoc, ouvir, publicar, EVENTOS, declararParteDaAba } from '../../nucleo/estado.js';
import { registrarPasso, ORDEM_DOS_PASSOS } from '../../nucleo/passos-de-render.js';
import { registrarBotaoDaBarra, ORDEM_DA_BARRA } from '../../nucleo/barra-do-documento.js';
import { hasNativeBridge, chamar, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';
import { flashErro } from '../../nucleo/notas.js';
import { registrarAcao } from '../../nucleo/acoes.js';
import { EDITOR_KEY, aoMudarPref } from '../../nucleo/preferencias.js';
import { camposDasMarcas, carregarMarcas, aoMudarMarcas, pintavel, ancoradas, setPintarMarcas, reancorarNivel1 } from './marcas-dados.js';
import {
  motivoSemMarcar,
  botaoMarcar,
  sincronizarBotaoMarcar,
  limparPintura,
  codigoNumerado,
  renderMd,
  pintarFonte,
  pintarDobras,
  pintarMd,
} from './marcas-pintura.js';
import { abrirMarcacao, sincronizarPopoverMarca, repintarAlvo } from './marcas-popover.js';
import { abrirEdicaoDaMarca, esconderDica, ligarDica } from './marcas-dica.js';
import { renderizarPainel, ligarPainel, sincronizarRotuloDoEditor } from './marcas-painel.js';

export { copiarComoLista, copiarParaIA, sugestoesDoPatch, relDe, cerca, erroDoPatch } from '../../bibliotecas/marcas-exportar.js';
export { criarAncora, hashLinha, sha256Hex, localizada } from '../../bibliotecas/ancoras.js';
export { reancorarNivel2 } from '../../bibliotecas/reancorar.js';

// ===================================================================== painting

export function pintarMarcas(tab = currentDoc) {
  if (!tab || tab !== currentDoc) return;
  sincronizarBotaoMarcar(tab);
  esconderDica();
  limparPintura();
  if (pintavel(tab)) {
    const marcas = ancoradas(tab);
    if (marcas.length > 0) {
      const code = codigoNumerado();
      const md = renderMd();
      if (code) pintarFonte(code, marcas);
      else if (md) pintarMd(md, marcas);
    }
  }
  renderizarPainel(tab);
  publicar(EVENTOS.marcasPintadas, { aba: tab });
  repintarAlvo();
}

// ===================================================================== host

let montado = false;

export function setupMarcas() {
  if (montado) return;
  montado = true;
  const botao = document.getElementById('setMarksClearAll');
  if (botao && botao.dataset.ligado !== '1') {
    botao.dataset.ligado = '1';
    botao.addEventListener('click', () => {
      chamar('kl_marks_clear_all')
        .catch((e) => flashErro(tr('marks.saveFailed', { erro: mensagemDeErro(e) })));
    });
  }
  if (hasNativeBridge()) {
    ouvirNativo('kl://marks-changed', (ev) => {
      const p = ev ? ev.payload : undefined;
      if (typeof p === 'string') aoMudarMarcas(p);
    });
  }
}

// ===================================================================== set-up

// The part that needs no host; setupMarcas does the rest once the host may
// be asked.
export function setupPainelDeMarcas() {
  declararParteDaAba('marcas', camposDasMarcas);
  setPintarMarcas(pintarMarcas);
  registrarAcao('markLines', (linhas) => abrirMarcacao(linhas), {
    disponivel: () => !!activeTab && !motivoSemMarcar(activeTab),
  });
  registrarAcao('edit-mark', (tab, id) => abrirEdicaoDaMarca(tab, id));
  ouvir(EVENTOS.dobrasAplicadas, ({ bloco }) => pintarDobras(bloco));
  registrarBotaoDaBarra({ nome: 'marcar', ordem: ORDEM_DA_BARRA.marcar, html: botaoMarcar });
  registrarPasso({
    nome: 'marcas',
    ordem: ORDEM_DOS_PASSOS.marcas,
    rodar({ momento, doc }) {
      if (momento !== 'edicao') pintarMarcas(doc);
    },
  });
  ouvir(EVENTOS.abaAberta, ({ aba, doDisco }) => {
    if (doDisco) aba.marcas.marcasCarregadas = carregarMarcas(aba);
  });
  ouvir(EVENTOS.abaAtivada, () => sincronizarPopoverMarca());
  ouvir(EVENTOS.textoDaAbaMudou, ({ aba, antes, depois }) => reancorarNivel1(aba, antes, depois));
  // With tabs left, the activation that followed the close already placed
  // the popover; with none, it must go.
  ouvir(EVENTOS.abaFechada, () => {
    if (!activeTab) sincronizarPopoverMarca();
  });
  // The panel's editor button names the editor chosen, in any window.
  aoMudarPref(EDITOR_KEY, () => sincronizarRotuloDoEditor());
  ligarPainel();
  ligarDica();
}
