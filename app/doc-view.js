// stand-in until doc-view lands: the document bar and a body per kind, the
// error screen and the return to the start screen, so that tabs and the
// reading road can run in the real program.

import { tr, nf } from './i18n.js';
import { shell, scroller } from './dom.js';
import { escapeHtml } from './catalog.js';
import { countLines, renderCode, renderJson, renderText } from './render-source.js';
import { renderMarkdown, sincronizarLinks } from './render-md.js';
import {
  currentDoc,
  activeTab,
  tabs,
  setTabs,
  mostrarNaTela,
  guardarRenderCache,
  INITIAL_SHELL,
} from './tabs.js';
import { renderRecentes } from './chrome.js';
import { encerrarEdicaoDaAba } from './edicao.js';
import { treeArquivosFechados } from './tree.js';

function barra(d) {
  const linhas = countLines(d.text);
  const texto = tr('doc.stats', { linhas: nf(linhas), chars: nf(d.text.length) });
  return (
    '<div class="doc-meta"><span class="type-badge" data-kind="' +
    escapeHtml(d.kind) +
    '">' +
    escapeHtml(d.badge) +
    '</span><span class="doc-note">' +
    escapeHtml(texto) +
    '</span><span class="doc-actions"></span></div>'
  );
}

export function renderDoc() {
  const d = currentDoc;
  if (!d || !shell) return;
  shell.classList.remove('is-preview');
  if (d.kind === 'markdown') {
    shell.innerHTML = barra(d);
    shell.appendChild(renderMarkdown(d.text, d.path).node);
  } else {
    const r = d.kind === 'json' ? renderJson(d.text) : d.kind === 'code' ? renderCode(d.text, d.lang) : renderText(d.text);
    shell.innerHTML = barra(d) + r.html;
  }
  sincronizarLinks();
}

export function togglePreview() {}

export function fitPreviewFrame() {}

export function closeFile() {
  for (const t of tabs) encerrarEdicaoDaAba(t);
  setTabs([]);
  mostrarNaTela({
    aba: null,
    doc: null,
    abas: true,
    nome: null,
    pintar: () => {
      treeArquivosFechados();
      if (!shell) return;
      shell.classList.remove('is-preview');
      shell.innerHTML = INITIAL_SHELL;
      renderRecentes();
    },
  });
  if (scroller) scroller.scrollTop = 0;
}

export function showError(msg) {
  if (activeTab) guardarRenderCache(activeTab);
  mostrarNaTela({
    aba: activeTab,
    doc: null,
    abas: true,
    pintar: () => {
      if (!shell) return;
      shell.classList.remove('is-preview');
      const tela = document.createElement('div');
      tela.className = 'state state-erro';
      tela.setAttribute('role', 'alert');
      const icone = document.createElement('div');
      icone.className = 'big';
      icone.setAttribute('aria-hidden', 'true');
      icone.textContent = '⚠️';
      const titulo = document.createElement('h1');
      titulo.textContent = tr('err.title');
      const texto = document.createElement('p');
      texto.textContent = String(msg);
      tela.append(icone, titulo, texto);
      shell.replaceChildren(tela);
    },
  });
}
