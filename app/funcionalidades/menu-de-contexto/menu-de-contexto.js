// The context menus that replace the web view's.

import { tr, PLATAFORMA_MAC, PLATAFORMA_WINDOWS } from '../../nucleo/i18n.js';
import { currentDoc, activeTab, tabs, desenharAbas } from '../../nucleo/estado.js';
import {
  activateTab,
  acharNo,
  marcaNoPonto,
  ocorrenciaAtual,
} from '../../nucleo/ganchos.js';
import { elementoDe } from '../../nucleo/dom.js';
import { selectionText } from '../../bibliotecas/copia-do-texto.js';
import { linhasSelecionadas, lineAtY, linhaVisivel } from '../../bibliotecas/linhas-numeradas.js';
import { raizesDaJanela } from '../../nucleo/conteudo-da-janela.js';
import { linhaNoPonto } from '../../bibliotecas/abrir-editor.js';
import { rotuloAbrirNaLinha, rotuloDoBotao } from '../../bibliotecas/rotulos-do-editor.js';
import { hasNativeBridge, chamar, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';
import { flashErro } from '../../nucleo/notas.js';
import { registrarAcao, rodarAcao, acaoDisponivel } from '../../nucleo/acoes.js';

// ---------------------------------------------------------------------------
// Context menus. The web view's own menu offers "Reload", which here reloads
// the whole program and loses every tab; the page cancels it everywhere but
// in text fields and offers what the program can do at that place.

export const BUSCA_NA_WEB = 'https://duckduckgo.com/?q=';
export const TERMO_MAX = 200;
const RESUMO_MAX = 30;

let ctxMenu = null;

export function menuDeContextoAberto() {
  return !!ctxMenu && !ctxMenu.hidden;
}

let selecaoDoBotaoDireito = null;
let selecaoDoMenu = null;

function copiarSelecao() {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return null;
  const faixas = [];
  for (let i = 0; i < sel.rangeCount; i++) faixas.push(sel.getRangeAt(i).cloneRange());
  return faixas;
}

function restaurarSelecao(faixas) {
  if (!faixas || !faixas.length) return;
  for (const r of faixas) {
    if (!r.startContainer.isConnected || !r.endContainer.isConnected) return;
    const el = elementoDe(r.startContainer);
    // The editor draws its own selection.
    if (el && el.closest('.cm-editor')) return;
  }
  const sel = window.getSelection();
  sel.removeAllRanges();
  for (const r of faixas) sel.addRange(r);
}

function rotuloDeRevelar() {
  if (PLATAFORMA_MAC) return tr('ctx.reveal');
  if (PLATAFORMA_WINDOWS) return tr('ctx.reveal.win');
  return tr('ctx.reveal.linux');
}

// An entry names the registered action it runs and the arguments it was
// built with; `acao` runs it.
const separador = () => ({});
const item = (rotulo, id, args, desativado = false) => ({
  rotulo,
  id,
  acao: () => rodarAcao(id, ...args),
  desativado: !!desativado,
});

function revelar(path) {
  chamar('kl_reveal_path', { path })
    .catch((e) => flashErro(mensagemDeErro(e)));
}

// The host answers a reveal before the file manager has been found; when
// neither it nor the folder's own app could show the item, the failure
// arrives later, for this window only, and reads like a refusal.
export function setupAvisosDeRevelar() {
  return ouvirNativo('kl://reveal-failed', (ev) => {
    const msg = ev && ev.payload && typeof ev.payload.msg === 'string' ? ev.payload.msg : '';
    if (msg !== '') flashErro(msg);
  }, true);
}

function podeMoverAba() {
  return hasNativeBridge();
}

function moverParaJanela(tab) {
  if (!podeMoverAba() || !tabs.includes(tab)) return;
  activateTab(tab, false);
  desenharAbas();
  rodarAcao('tab-to-window');
}

async function fecharOutras(tab) {
  for (const outra of [...tabs]) if (outra !== tab) await rodarAcao('close-tab', outra);
  if (tabs.includes(tab)) {
    activateTab(tab, false);
    desenharAbas();
  }
}

export function itensDaAba(tab) {
  const ponte = hasNativeBridge();
  return [
    item(tr('ctx.reloadDisk'), 'reload', [tab], !tab.path),
    item(tr('ctx.copyPath'), 'copy-text', [tab.path], !tab.path),
    item(rotuloDeRevelar(), 'reveal-path', [tab.path], !ponte || !tab.path),
    separador(),
    item(tr('ctx.closeTab'), 'close-tab', [tab]),
    item(tr('ctx.closeOthers'), 'close-other-tabs', [tab], tabs.length <= 1),
    separador(),
    item(tr('ctx.tabToWindow'), 'move-tab-to-window', [tab], !ponte || !tab.path || !podeMoverAba()),
  ];
}

export function itensDaArvore(path) {
  const no = acharNo(path);
  const pasta = !!no && no.isDir;
  const raiz = raizesDaJanela().includes(path);
  const tab = pasta ? null : tabs.find((t) => t.path === path) || null;
  const ponte = hasNativeBridge();
  const itens = [];
  if (!pasta) itens.push(item(tr('ctx.reloadDisk'), 'reload', [tab], !tab));
  itens.push(item(tr('ctx.copyPath'), 'copy-text', [path]));
  itens.push(item(rotuloDeRevelar(), 'reveal-path', [path], !ponte));
  if (pasta) {
    itens.push(separador());
    itens.push(item(tr(no.expanded ? 'ctx.collapse' : 'ctx.expand'), 'toggle-folder', [no]));
  } else {
    itens.push(separador());
    itens.push(item(tr('ctx.closeTab'), 'close-tab', [tab], !tab));
    itens.push(item(tr('ctx.closeOthers'), 'close-other-tabs', [tab], !tab || tabs.length <= 1));
    itens.push(separador());
    itens.push(item(tr('ctx.tabToWindow'), 'move-tab-to-window', [tab], !ponte || !tab || !tab.path || !podeMoverAba()));
    // The file need not be open in a tab.
    itens.push(item(rotuloDoBotao(), 'open-in-editor', ['ctx-arvore', { path, linha: 1 }], !ponte));
  }
  if (raiz) {
    itens.push(separador());
    itens.push(item(tr('ctx.closeFolder'), 'close-folder', [path]));
    itens.push(item(tr('ctx.folderToWindow'), 'folder-to-window', [path], !ponte));
  }
  return itens;
}

export function termoDeBusca(texto) {
  return String(texto ?? '').trim().replace(/\s+/g, ' ').slice(0, TERMO_MAX);
}

export function resumoDaSelecao(texto) {
  const t = String(texto ?? '').trim().replace(/\s+/g, ' ');
  return t.length > RESUMO_MAX ? t.slice(0, RESUMO_MAX) + '…' : t;
}

export function enderecoDaBusca(termo) {
  return BUSCA_NA_WEB + encodeURIComponent(termo);
}

export function buscarNaWeb(termo) {
  if (!termo) return;
  const url = enderecoDaBusca(termo);
  if (!hasNativeBridge()) {
    window.open(url, '_blank', 'noopener');
    return;
  }
  chamar('kl_open_external', { url })
    .catch((e) => flashErro(tr('link.failed', { erro: mensagemDeErro(e) })));
}

// Everything the actions need is read now: focusing the first item may
// clear the document selection in some engines.
export function itensDoDocumento(ev) {
  const naMarca = ev ? marcaNoPonto(ev) : null;
  const linhaDoPonteiro = ev ? linhaNoPonto(ev.target, ev.clientY, { linhaVisivel, lineAtY, ocorrenciaAtual }) : null;
  const sel = window.getSelection();
  const bruto = sel && !sel.isCollapsed ? sel.toString() : '';
  const temSelecao = bruto !== '';
  const termo = termoDeBusca(bruto);
  const paraCopiar = temSelecao ? selectionText() : '';
  const linhas = temSelecao ? linhasSelecionadas() : null;
  const aba = activeTab;
  const ponte = hasNativeBridge();
  const comDoc = currentDoc !== null;
  const itens = [
    item(
      temSelecao ? tr('ctx.searchWeb', { trecho: resumoDaSelecao(bruto) }) : tr('ctx.searchWebOff'),
      'search-web',
      [termo],
      !temSelecao,
    ),
    separador(),
    item(tr('ctx.copy'), 'copy-text', [paraCopiar], !temSelecao),
    item(tr('ctx.selectAll'), 'select-all', [], !comDoc),
    separador(),
  ];
  if (naMarca) itens.push(item(tr('marks.ctxEdit'), 'edit-mark', [naMarca.tab, naMarca.id]));
  if (temSelecao && aba && acaoDisponivel('markLines')) {
    itens.push(item(tr('marks.button'), 'markLines', [linhas || undefined]));
  }
  if (temSelecao && aba && acaoDisponivel('edit-lines')) {
    itens.push(item(tr('edit.button'), 'edit-lines', [aba, linhas]));
  }
  itens.push(
    item(tr('ctx.find'), 'find', [], !comDoc),
    item(tr('ctx.reloadDisk'), 'reload', [aba], !aba || !aba.path),
    item(tr('ctx.copyPath'), 'copy-text', [aba && aba.path], !aba || !aba.path),
    item(rotuloDeRevelar(), 'reveal-path', [aba && aba.path], !ponte || !aba || !aba.path),
    item(
      rotuloAbrirNaLinha(),
      'open-in-editor',
      ['ctx-doc', linhaDoPonteiro ? { linha: linhaDoPonteiro } : undefined],
      !ponte || !aba || !aba.path,
    ),
    separador(),
    item(tr('ctx.newWindow'), 'new-window', [], !ponte),
  );
  return itens;
}

export function fecharCtxMenu() {
  selecaoDoMenu = null;
  if (!ctxMenu) return;
  ctxMenu.hidden = true;
  ctxMenu.replaceChildren();
}

function itensHabilitados() {
  return ctxMenu ? [...ctxMenu.querySelectorAll('.ctx-item:not(:disabled)')] : [];
}

export function abrirCtxMenu(x, y, itens, selecao) {
  if (!ctxMenu || !itens || !itens.length) return;
  ctxMenu.replaceChildren();
  for (const it of itens) {
    if (!it.rotulo) {
      const sep = document.createElement('div');
      sep.className = 'ctx-sep';
      ctxMenu.appendChild(sep);
      continue;
    }
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'ctx-item';
    b.setAttribute('role', 'menuitem');
    b.textContent = it.rotulo;
    b.disabled = it.desativado;
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', () => {
      fecharCtxMenu();
      try {
        const r = it.acao();
        if (r && typeof r.catch === 'function') r.catch((e) => console.error(e));
      } catch (e) {
        console.error(e);
      }
    });
    ctxMenu.appendChild(b);
  }
  ctxMenu.style.left = '0px';
  ctxMenu.style.top = '0px';
  ctxMenu.hidden = false;
  const caixa = ctxMenu.getBoundingClientRect();
  const larg = window.innerWidth || document.documentElement.clientWidth || 0;
  const alt = window.innerHeight || document.documentElement.clientHeight || 0;
  ctxMenu.style.left = Math.max(8, Math.min(x, larg - caixa.width - 8)) + 'px';
  ctxMenu.style.top = Math.max(8, Math.min(y, alt - caixa.height - 8)) + 'px';
  selecaoDoMenu = selecao;
  const primeiro = itensHabilitados()[0];
  if (primeiro) primeiro.focus();
  restaurarSelecao(selecaoDoMenu);
}

function aoMenuDeContexto(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (alvo && alvo.closest('input, textarea')) return;
  e.preventDefault();
  if (selecaoDoBotaoDireito) {
    restaurarSelecao(selecaoDoBotaoDireito);
    selecaoDoBotaoDireito = null;
  }
  const selecao = copiarSelecao();
  const aba = alvo ? alvo.closest('.tab') : null;
  if (aba) {
    const tab = tabs.find((t) => t.id === Number(aba.dataset.id));
    if (tab) abrirCtxMenu(e.clientX, e.clientY, itensDaAba(tab), selecao);
    return;
  }
  const linha = alvo ? alvo.closest('.tree-item[data-path]') : null;
  if (linha) {
    abrirCtxMenu(e.clientX, e.clientY, itensDaArvore(linha.dataset.path), selecao);
    return;
  }
  abrirCtxMenu(e.clientX, e.clientY, itensDoDocumento(e), selecao);
}

function aoPressionarAntes(e) {
  const noMenu = ctxMenu && e.target && ctxMenu.contains(e.target);
  if ((e.button === 2 || (e.button === 0 && e.ctrlKey)) && !noMenu) selecaoDoBotaoDireito = copiarSelecao();
  else selecaoDoBotaoDireito = null;
}

function aoPressionar(e) {
  if (ctxMenu && !ctxMenu.hidden && !ctxMenu.contains(e.target)) fecharCtxMenu();
}

function aoTeclarNoMenu(e) {
  if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
  e.preventDefault();
  const lista = itensHabilitados();
  if (!lista.length) return;
  const i = lista.indexOf(document.activeElement);
  let alvo;
  if (i === -1) alvo = e.key === 'ArrowDown' ? 0 : lista.length - 1;
  else alvo = (i + (e.key === 'ArrowDown' ? 1 : -1) + lista.length) % lista.length;
  lista[alvo].focus();
  restaurarSelecao(selecaoDoMenu);
}

function abrirPastaEmJanela(path) {
  return chamar('kl_new_window', { paths: [path] })
    .catch((e) => flashErro(mensagemDeErro(e)));
}

export function setupMenuDeContexto() {
  registrarAcao('close-context-menu', () => fecharCtxMenu(), { disponivel: () => menuDeContextoAberto() });
  registrarAcao('reveal-path', (path) => revelar(path));
  registrarAcao('close-other-tabs', (tab) => tab && fecharOutras(tab));
  registrarAcao('move-tab-to-window', (tab) => tab && moverParaJanela(tab));
  registrarAcao('folder-to-window', (path) => abrirPastaEmJanela(path));
  registrarAcao('search-web', (termo) => buscarNaWeb(termo));
  ctxMenu = document.createElement('div');
  ctxMenu.id = 'ctxMenu';
  ctxMenu.className = 'ctx-menu';
  ctxMenu.setAttribute('role', 'menu');
  ctxMenu.hidden = true;
  if (document.body) document.body.appendChild(ctxMenu);
  document.addEventListener('mousedown', aoPressionarAntes, true);
  document.addEventListener('contextmenu', aoMenuDeContexto);
  document.addEventListener('mousedown', aoPressionar);
  window.addEventListener('blur', () => fecharCtxMenu());
  window.addEventListener('resize', () => fecharCtxMenu());
  ctxMenu.addEventListener('keydown', aoTeclarNoMenu);
}
