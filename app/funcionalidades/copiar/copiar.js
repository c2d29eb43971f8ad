// The copy buttons of code blocks, the copy event and select-all of the
// document. What a copy gives, over folds and cut lines, is worked out in
// copia-do-texto.js.

import { tr } from '../../nucleo/i18n.js';
import { shell } from '../../nucleo/dom.js';
import { currentDoc, activeTab } from '../../nucleo/estado.js';
import { registrarPasso, ORDEM_DOS_PASSOS } from '../../nucleo/passos-de-render.js';
import { registrarAcao } from '../../nucleo/acoes.js';
import { copyText, selectionText } from '../../bibliotecas/copia-do-texto.js';

export function wholeCopyText(pre) {
  if (pre.closest('.render.code, .render.txt, .render.json') && activeTab && typeof activeTab.text === 'string') {
    // The file, not the view: a re-indented JSON copies as it is on disk.
    return activeTab.text;
  }
  const code = pre.querySelector('code');
  return (code || pre).textContent;
}

function confirmar(botao) {
  const rotulo = botao.dataset.rotulo;
  botao.textContent = tr('copy.copied');
  botao.classList.add('copied');
  clearTimeout(Number(botao.dataset.temporizador));
  botao.dataset.temporizador = String(setTimeout(() => {
    botao.textContent = rotulo;
    botao.classList.remove('copied');
  }, 1600));
}

export function botao(classe, rotulo) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = classe;
  b.textContent = rotulo;
  b.dataset.rotulo = rotulo;
  return b;
}

export function addCopyButtons(root) {
  for (const pre of root.querySelectorAll('.render pre')) {
    if (pre.parentElement && pre.parentElement.classList.contains('code-wrap')) continue;
    const envoltorio = document.createElement('div');
    envoltorio.className = 'code-wrap';
    pre.replaceWith(envoltorio);
    envoltorio.appendChild(pre);
    const acoes = document.createElement('div');
    acoes.className = 'copy-actions';
    const daSelecao = botao('copy-btn copy-sel', tr('copy.selection'));
    daSelecao.hidden = true;
    // Pressing it must not clear the selection it copies.
    daSelecao.addEventListener('mousedown', (e) => e.preventDefault());
    daSelecao.addEventListener('click', async () => {
      const texto = selectionText();
      if (!texto) return;
      await copyText(texto);
      confirmar(daSelecao);
    });
    const doBloco = botao('copy-btn', tr('copy.copy'));
    doBloco.addEventListener('click', async () => {
      await copyText(wholeCopyText(pre));
      confirmar(doBloco);
    });
    acoes.append(daSelecao, doBloco);
    envoltorio.appendChild(acoes);
  }
}

function atualizarBotoesDeSelecao() {
  if (!shell) return;
  const sel = window.getSelection();
  const r = sel && sel.rangeCount > 0 && !sel.isCollapsed ? sel.getRangeAt(0) : null;
  for (const b of shell.querySelectorAll('.copy-sel')) {
    const envoltorio = b.closest('.code-wrap');
    const mostrar = !!r && !!envoltorio && r.intersectsNode(envoltorio);
    if (b.hidden === mostrar) b.hidden = !mostrar;
  }
}

let ponteiroPressionado = false;
let quadroPedido = false;

// While the user drags, the event fires several times per frame and the
// check costs about 1.6 ms on a Markdown file of 60 blocks.
function aoMudarSelecao() {
  if (!ponteiroPressionado) {
    atualizarBotoesDeSelecao();
    return;
  }
  if (quadroPedido) return;
  quadroPedido = true;
  window.requestAnimationFrame(() => {
    quadroPedido = false;
    atualizarBotoesDeSelecao();
  });
}

export function selecionarDocumento() {
  const aba = activeTab;
  const view = aba && aba.editor && aba.editor.view;
  if (view) {
    view.dispatch({ selection: { anchor: 0, head: view.state.doc.length } });
    view.focus();
    return;
  }
  if (!shell) return;
  const r = document.createRange();
  const barra = shell.querySelector(':scope > .doc-meta');
  if (barra) r.setStartAfter(barra);
  else r.setStart(shell, 0);
  r.setEnd(shell, shell.childNodes.length);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(r);
}

function aoCopiar(e) {
  const sel = window.getSelection();
  if (!sel || sel.isCollapsed) return;
  const texto = selectionText();
  if (!texto || texto === sel.toString()) return;
  if (e.clipboardData) {
    e.clipboardData.setData('text/plain', texto);
    e.preventDefault();
  }
}

function aoIniciarSelecao(e) {
  if (e.target !== document.body || ponteiroPressionado || !currentDoc) return;
  e.preventDefault();
  selecionarDocumento();
}

export function setupCopia() {
  registrarPasso({
    nome: 'botoesDeCopiar',
    ordem: ORDEM_DOS_PASSOS.botoesDeCopiar,
    rodar({ momento, raiz }) {
      if (momento === 'novo' || momento === 'juntar') addCopyButtons(raiz);
    },
  });
  registrarAcao('copy-text', (texto) => copyText(texto));
  registrarAcao('select-all', () => selecionarDocumento());
  document.addEventListener('copy', aoCopiar);
  document.addEventListener('selectionchange', aoMudarSelecao);
  document.addEventListener('selectstart', aoIniciarSelecao);
  window.addEventListener('pointerdown', (e) => {
    if (e.isTrusted) ponteiroPressionado = true;
  }, true);
  const soltar = () => {
    ponteiroPressionado = false;
  };
  window.addEventListener('pointerup', soltar, true);
  window.addEventListener('pointercancel', soltar, true);
  window.addEventListener('blur', soltar);
}

// ---------------------------------------------------------------------------
