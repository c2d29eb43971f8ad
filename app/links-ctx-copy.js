// The page's reactions inside the document area: the one status note every
// module uses for passing messages, where an activated link goes, cut lines,
// copying that gives the file's own text over folds and cut lines,
// select-all of the document, the clicks and keys of the area (drop area,
// the hand-off button of the not-viewable screen, cut lines), the page's
// own drag and drop, and the context menus that replace the web view's.
//
// No link ever navigates the web view: a followed link would replace the
// whole program by the target page, with no way back. Every link is
// cancelled and routed.

import { revelarTudo } from './primeira-tela.js';
import { tr, PLATAFORMA_MAC, PLATAFORMA_WINDOWS } from './i18n.js';
import { shell, scroller } from './dom.js';
import {
  currentDoc,
  activeTab,
  notViewablePath,
  tentativasSistema,
  setTentativasSistema,
  showFile,
  tabs,
  closeTab,
  activateTab,
  renderTabs,
} from './tabs.js';
import {
  hasNativeBridge,
  invokeNative,
  mensagemDeErro,
  payloadDeArquivo,
  metaDoPayload,
  openViaPicker,
  ingestFile,
  ingestFiles,
  reloadTab,
  ouvirNativo,
} from './native.js';
import { acharNo, treeRoots, alternarNo, fecharPasta } from './tree.js';
import { openFind } from './find.js';
import { linhasSelecionadas } from './folding.js';
import { settingsOpen, fecharSettings } from './settings.js';
import * as arrastar from './tabs-drag.js';
import * as marcas from './marcas.js';
import { destinoDoLink, linkAtivo, ehRemoto, URL_WEB, refPathOf, isViewableRef } from './render-md.js';

// ------------------------------------------------------------ status note

let notaMs = 4000;
let temporizadorDeEsconder = 0;
let temporizadorDeLimpar = 0;
let seguradaPeloPonteiro = false;

function elementoDaNota() {
  let nota = document.getElementById('klNote');
  if (!nota) {
    nota = document.createElement('div');
    nota.id = 'klNote';
    nota.className = 'kl-note';
    nota.setAttribute('role', 'status');
    document.body.appendChild(nota);
  }
  if (!nota.dataset.prazoLigado) {
    nota.dataset.prazoLigado = '1';
    const segurando = () => seguradaPeloPonteiro || nota.contains(document.activeElement);
    const rearmar = () => {
      if (nota.classList.contains('show') && nota.classList.contains('tem-acao') && !segurando()) armar(nota);
    };
    nota.addEventListener('pointerenter', () => {
      seguradaPeloPonteiro = true;
      if (nota.classList.contains('show') && nota.classList.contains('tem-acao')) clearTimeout(temporizadorDeEsconder);
    });
    nota.addEventListener('pointerleave', () => {
      seguradaPeloPonteiro = false;
      rearmar();
    });
    nota.addEventListener('focusin', () => {
      if (nota.classList.contains('show') && nota.classList.contains('tem-acao')) clearTimeout(temporizadorDeEsconder);
    });
    nota.addEventListener('focusout', (e) => {
      if (!nota.contains(e.relatedTarget)) rearmar();
    });
  }
  return nota;
}

function armar(nota) {
  clearTimeout(temporizadorDeEsconder);
  temporizadorDeEsconder = setTimeout(() => {
    const segura = nota.classList.contains('tem-acao') && (seguradaPeloPonteiro || nota.contains(document.activeElement));
    if (!segura) esconderNota();
  }, notaMs);
}

export function flashNote(texto, tipo, ms) {
  const nota = elementoDaNota();
  clearTimeout(temporizadorDeLimpar);
  nota.textContent = String(texto ?? '');
  nota.classList.toggle('is-erro', tipo === 'erro');
  nota.classList.remove('tem-acao');
  nota.classList.add('show');
  notaMs = ms || 4000;
  armar(nota);
}

export function flashErro(texto) {
  flashNote(texto, 'erro');
}

export function esconderNota() {
  const nota = document.getElementById('klNote');
  clearTimeout(temporizadorDeEsconder);
  clearTimeout(temporizadorDeLimpar);
  if (!nota) return;
  nota.classList.remove('show');
  // An old message must not be read out later by a screen reader.
  temporizadorDeLimpar = setTimeout(() => {
    if (nota.classList.contains('show')) return;
    nota.textContent = '';
    nota.classList.remove('tem-acao', 'is-erro');
  }, 250);
}

// A note the user can act on: it takes clicks, and it stays while the
// pointer or the focus is on it. Each button hides the note before acting.
export function notaComAcoes(texto, acoes, tipo, ms) {
  flashNote(texto, tipo, ms);
  const nota = document.getElementById('klNote');
  if (!nota) return;
  nota.classList.add('tem-acao');
  for (const a of acoes) {
    const botao = document.createElement('button');
    botao.type = 'button';
    botao.className = 'kl-note-acao';
    botao.textContent = a.rotulo;
    botao.addEventListener('click', () => {
      esconderNota();
      a.fn();
    });
    nota.append(' ', botao);
  }
}

// ---------------------------------------------------------------------------
// Link routing

export const RESTO_ADIADO = 64 * 1024;
const COM_ESQUEMA = /^[a-z][a-z0-9+.-]*:/i;

function decodificar(texto) {
  try {
    return decodeURIComponent(texto);
  } catch {
    return texto;
  }
}

export function decodificarRef(texto) {
  return decodificar(texto);
}

function rolarParaAncora(bruto) {
  revelarTudo();
  const id = decodificar(bruto);
  if (id === '') {
    if (scroller) scroller.scrollTo({ top: 0, behavior: 'smooth' });
    return true;
  }
  let alvo = document.getElementById(id);
  if (!alvo && shell) {
    alvo = Array.from(shell.querySelectorAll('[name]')).find((el) => el.getAttribute('name') === id) || null;
  }
  if (!alvo) return false;
  alvo.scrollIntoView({ block: 'start', behavior: 'smooth' });
  return true;
}

export async function rotearLink(href) {
  try {
    const alvo = String(href ?? '').trim();
    if (alvo === '') return;
    // Switched off: the link already looks inactive; saying so again for the
    // Enter key would only repeat it.
    if (!linkAtivo(destinoDoLink(alvo))) return;
    if (alvo.startsWith('#')) {
      if (!rolarParaAncora(alvo.slice(1))) flashErro(tr('link.noAnchor', { alvo }));
      return;
    }
    if (ehRemoto(alvo)) {
      // Handing a network path to the system would authenticate to the
      // server of whoever wrote the link.
      if (!URL_WEB.test(alvo)) {
        flashErro(tr('link.unsupported', { alvo }));
        return;
      }
      const url = alvo.startsWith('//') ? 'https:' + alvo : alvo;
      try {
        await invokeNative('kl_open_external', { url });
      } catch (e) {
        flashErro(tr('link.failed', { erro: mensagemDeErro(e) }));
      }
      return;
    }
    if (COM_ESQUEMA.test(alvo)) {
      flashErro(tr('link.unsupported', { alvo }));
      return;
    }
    const doc = currentDoc;
    if (!hasNativeBridge() || !doc || !doc.path) {
      flashErro(tr('link.needsDesktop'));
      return;
    }
    const src = decodificarRef(refPathOf(alvo));
    const comando = isViewableRef(alvo) ? 'kl_read_linked_file' : 'kl_open_with_system';
    try {
      const resposta = await invokeNative(comando, { base: doc.path, src });
      if (comando === 'kl_read_linked_file') {
        if (!payloadDeArquivo(resposta)) throw new Error(tr('err.readEmpty'));
        await showFile(resposta.name, resposta.text, metaDoPayload(resposta));
      }
    } catch (e) {
      flashErro(tr('link.failed', { erro: mensagemDeErro(e) }));
    }
  } catch (e) {
    console.error(e);
  }
}

// ---------------------------------------------------------------------------
// Cut lines

export function cortesDaAba() {
  const cortes = activeTab ? activeTab.cortes : null;
  return cortes instanceof Map && cortes.size > 0 ? cortes : null;
}

function inserirResto(marcador, linha, cortes) {
  marcador.before(document.createTextNode(cortes.get(linha)));
  marcador.remove();
  // Copying the line no longer adds the rest.
  cortes.delete(linha);
}

export function expandirLinhaCortada(marcador) {
  const linha = Number(marcador.dataset.cut);
  const cortes = cortesDaAba();
  if (!cortes || !cortes.has(linha)) {
    marcador.remove();
    return;
  }
  if (cortes.get(linha).length <= RESTO_ADIADO) {
    inserirResto(marcador, linha, cortes);
    return;
  }
  if (marcador.classList.contains('loading')) return;
  // Megabytes inserted into a live text node block the page for seconds:
  // the waiting label is painted first.
  marcador.classList.add('loading');
  marcador.dataset.rotulo = tr('big.lineCutLoading');
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      if (marcador.isConnected && cortes.has(linha)) inserirResto(marcador, linha, cortes);
    }),
  );
}

// ---------------------------------------------------------------- copying

const VISTA_DE_FONTE = '.render.code pre > code, .render.txt pre > code, .render.json pre > code';
const CAIXA_NUMERADA = 'pre.numbered > code';

export async function copyText(texto) {
  try {
    await navigator.clipboard.writeText(texto);
  } catch {
    // No secure context or no focus: the old copy command still works.
    const sel = window.getSelection();
    const guardados = [];
    for (let i = 0; sel && i < sel.rangeCount; i++) guardados.push(sel.getRangeAt(i));
    const area = document.createElement('textarea');
    area.value = texto;
    document.body.appendChild(area);
    area.select();
    try {
      document.execCommand('copy');
    } catch {
      // nothing to report
    }
    area.remove();
    if (sel) {
      sel.removeAllRanges();
      for (const r of guardados) sel.addRange(r);
    }
  }
}

function elementoDe(no) {
  return no && (no.nodeType === 1 ? no : no.parentElement);
}

function primeiroTocado(el, seletor, r) {
  for (const c of el.querySelectorAll(seletor)) if (r.intersectsNode(c)) return c;
  return null;
}

function deslocamento(dentro, no, desloc) {
  const r = document.createRange();
  r.setStart(dentro, 0);
  r.setEnd(no, desloc);
  return r.toString().length;
}

function linhaNoPonto(caixa, no, desloc, ehFim) {
  if (no === caixa) {
    const i = ehFim ? desloc - 1 : desloc;
    const filhos = caixa.children;
    return filhos[Math.max(0, Math.min(filhos.length - 1, i))] || null;
  }
  if (!caixa.contains(no)) {
    // Outside the box: the range runs past its start or its end.
    const antes = no.compareDocumentPosition(caixa) & 4 /* DOCUMENT_POSITION_FOLLOWING */;
    return antes ? caixa.firstElementChild : caixa.lastElementChild;
  }
  const el = elementoDe(no);
  return el ? el.closest('.code-line') : null;
}

function comCortesSemNumeros(r, vista, visivel, cortes) {
  if (!vista.contains(r.startContainer) || !vista.contains(r.endContainer)) return visivel;
  const inicio = deslocamento(vista, r.startContainer, r.startOffset);
  const fim = deslocamento(vista, r.endContainer, r.endOffset);
  const texto = vista.textContent;
  const linhas = Array.from(cortes.keys()).sort((a, b) => a - b);
  const fins = [];
  let linha = 1;
  let inicioDaLinha = 0;
  for (const alvo of linhas) {
    while (linha < alvo && inicioDaLinha >= 0) {
      const q = texto.indexOf('\n', inicioDaLinha);
      inicioDaLinha = q < 0 ? -1 : q + 1;
      linha++;
    }
    // A cut line beyond the displayed text (past the line ceiling) ends it.
    if (inicioDaLinha < 0) break;
    const q = texto.indexOf('\n', inicioDaLinha);
    fins.push([alvo, q < 0 ? texto.length : q]);
  }
  let resultado = visivel;
  for (let i = fins.length - 1; i >= 0; i--) {
    const [alvo, fimVisivel] = fins[i];
    if (fimVisivel > inicio && fimVisivel <= fim) {
      const onde = fimVisivel - inicio;
      resultado = resultado.slice(0, onde) + cortes.get(alvo) + resultado.slice(onde);
    }
  }
  return resultado;
}

export function selectionText() {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return '';
  const visivel = sel.toString();
  let r;
  try {
    r = sel.getRangeAt(0);
  } catch {
    return visivel;
  }
  const el = elementoDe(r.commonAncestorContainer);
  if (!el) return visivel;
  const vista = el.closest(VISTA_DE_FONTE) || primeiroTocado(el, VISTA_DE_FONTE, r);
  if (vista && activeTab && typeof activeTab.text === 'string') {
    const todo = document.createRange();
    todo.selectNodeContents(vista);
    if (r.compareBoundaryPoints(0 /* START_TO_START */, todo) <= 0 && r.compareBoundaryPoints(2 /* END_TO_END */, todo) >= 0) {
      // The only way to get the lines beyond the 500,000-line ceiling.
      return activeTab.text;
    }
  }
  const caixa = el.closest(CAIXA_NUMERADA) || primeiroTocado(el, CAIXA_NUMERADA, r);
  const cortes = cortesDaAba();
  if (!caixa) {
    if (!cortes || !vista) return visivel;
    return comCortesSemNumeros(r, vista, visivel, cortes);
  }
  const primeira = linhaNoPonto(caixa, r.startContainer, r.startOffset, false);
  const ultimaTocada = linhaNoPonto(caixa, r.endContainer, r.endOffset, true);
  if (!primeira || !ultimaTocada) return visivel;
  const linhas = caixa.children;
  const de = Number(primeira.getAttribute('data-ln')) - 1;
  let ate = Number(ultimaTocada.getAttribute('data-ln')) - 1;
  // A folded header stands for its whole block, which may reach further
  // folded lines.
  for (let mudou = true; mudou;) {
    mudou = false;
    for (let i = de; i <= ate; i++) {
      const l = linhas[i];
      if (l.classList.contains('folded')) {
        const fimDoBloco = Number(l.getAttribute('data-fold-end'));
        if (fimDoBloco > ate) {
          ate = fimDoBloco;
          mudou = true;
        }
      }
    }
  }
  let precisa = false;
  for (let i = de; i <= ate && !precisa; i++) {
    if (linhas[i].classList.contains('fold-hidden') || (cortes && cortes.has(i + 1))) precisa = true;
  }
  if (!precisa) return visivel;
  const primeiraLinha = linhas[de];
  const ultimaLinha = linhas[ate];
  const deslocInicio = !primeiraLinha.classList.contains('fold-hidden') && primeiraLinha.contains(r.startContainer)
    ? deslocamento(primeiraLinha, r.startContainer, r.startOffset)
    : 0;
  const deslocFim = !ultimaLinha.classList.contains('fold-hidden') && ultimaLinha.contains(r.endContainer)
    ? deslocamento(ultimaLinha, r.endContainer, r.endOffset)
    : null;
  const partes = [];
  for (let i = de; i <= ate; i++) {
    const original = linhas[i].textContent;
    let t = original;
    if (i === ate && deslocFim !== null) t = t.slice(0, deslocFim);
    if (i === de) t = t.slice(deslocInicio);
    const resto = cortes ? cortes.get(i + 1) : undefined;
    if (resto !== undefined) {
      const comprimento = original.endsWith('\n') ? original.length - 1 : original.length;
      if (i !== ate || deslocFim === null || deslocFim >= comprimento) {
        t = t.endsWith('\n') ? t.slice(0, -1) + resto + '\n' : t + resto;
      }
    }
    partes.push(t);
  }
  return partes.join('');
}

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

function botao(classe, rotulo) {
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

function ligarCopia() {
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
// Clicks and keys of the document area

function passarAoSistema() {
  const path = notViewablePath;
  setTentativasSistema(tentativasSistema + 1);
  Promise.resolve()
    .then(() => invokeNative('kl_open_current_with_system', { path }))
    .catch((e) => flashErro(tr('link.failed', { erro: mensagemDeErro(e) })));
}

function aoClicar(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo) return;
  if (alvo.closest('#dropzone')) {
    openViaPicker();
    return;
  }
  const sistema = alvo.closest('#openSystemBtn');
  if (sistema) {
    // The path comes from the tab model, never from the markup: a document
    // can forge the button but not the path.
    if (!sistema.closest('.render') && notViewablePath) passarAoSistema();
    return;
  }
  const corte = alvo.closest('.line-cut');
  if (corte) {
    expandirLinhaCortada(corte);
    return;
  }
  // Image-map areas and SVG anchors carry their target in data-kl-href too.
  const link = alvo.closest('[data-kl-href], a[href]');
  if (link) {
    e.preventDefault();
    rotearLink(link.hasAttribute('data-kl-href') ? link.getAttribute('data-kl-href') : link.getAttribute('href'));
  }
}

function aoTeclar(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo) return;
  const ativar = e.key === 'Enter' || e.key === ' ';
  if (ativar && alvo.closest('#dropzone') === alvo) {
    e.preventDefault();
    openViaPicker();
  } else if (ativar && alvo.classList.contains('line-cut')) {
    e.preventDefault();
    expandirLinhaCortada(alvo);
  } else if (e.key === 'Enter' && alvo.matches('[data-kl-href]')) {
    e.preventDefault();
    rotearLink(alvo.getAttribute('data-kl-href'));
  }
}

// ---------------------------------------------------------------------------
// The page's own drag and drop. With the host, the toolkit hands the dropped
// paths over through its own events (native.js); the web view still sees
// the drop, so here it only keeps the overlay in step and never opens the
// files a second time.

let profundidade = 0;

function ligarArrastar() {
  window.addEventListener('dragenter', (e) => {
    e.preventDefault();
    profundidade += 1;
    if (profundidade === 1) document.body.classList.add('dragging');
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('dragleave', (e) => {
    e.preventDefault();
    profundidade -= 1;
    if (profundidade <= 0) {
      profundidade = 0;
      document.body.classList.remove('dragging');
    }
  });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    profundidade = 0;
    document.body.classList.remove('dragging');
    if (hasNativeBridge()) return;
    // The transfer is emptied as soon as this listener yields.
    const dados = e.dataTransfer;
    if (!dados) return;
    const arquivos = Array.from(dados.files || []);
    const itens = Array.from(dados.items || []).filter((i) => i.kind === 'file');
    if (itens.length && typeof itens[0].getAsFileSystemHandle === 'function') {
      const pedidos = itens.map((i) => i.getAsFileSystemHandle());
      const planos = itens.map((i) => i.getAsFile());
      Promise.all(pedidos.map((p) => Promise.resolve(p).catch(() => null))).then(async (alcas) => {
        for (let i = 0; i < itens.length; i++) {
          const alca = alcas[i];
          if (alca && alca.kind === 'file') await ingestFile({ handle: alca });
          else if (planos[i]) await ingestFile(planos[i]);
        }
      });
      return;
    }
    ingestFiles(arquivos);
  });
}

function ligarLinks() {
  if (shell) {
    shell.addEventListener('click', aoClicar);
    shell.addEventListener('keydown', aoTeclar);
  }
  ligarArrastar();
}

// ---------------------------------------------------------------------------
// Context menus. The web view's own menu offers "Reload", which here reloads
// the whole program and loses every tab; the page cancels it everywhere but
// in text fields and offers what the program can do at that place.

export const BUSCA_NA_WEB = 'https://duckduckgo.com/?q=';
export const TERMO_MAX = 200;
const RESUMO_MAX = 30;

export let ctxMenu = null;

let selecaoDoBotaoDireito = null;
let selecaoDoMenu = null;

let edicaoNoMenu = null;

export function setEdicaoNoMenu(fonte) {
  edicaoNoMenu = fonte && typeof fonte.pode === 'function' && typeof fonte.editar === 'function' ? fonte : null;
}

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

const separador = () => ({});
const item = (rotulo, acao, desativado = false) => ({ rotulo, acao, desativado: !!desativado });

function revelar(path) {
  Promise.resolve()
    .then(() => invokeNative('kl_reveal_path', { path }))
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
  return hasNativeBridge() && typeof arrastar.moveTabToNewWindow === 'function';
}

function moverParaJanela(tab) {
  if (!podeMoverAba() || !tabs.includes(tab)) return;
  activateTab(tab, false);
  renderTabs();
  arrastar.moveTabToNewWindow(tab);
}

async function fecharOutras(tab) {
  for (const outra of [...tabs]) if (outra !== tab) await closeTab(outra.id);
  if (tabs.includes(tab)) {
    activateTab(tab, false);
    renderTabs();
  }
}

export function itensDaAba(tab) {
  const ponte = hasNativeBridge();
  return [
    item(tr('ctx.reloadDisk'), () => reloadTab(tab, true), !tab.path && !tab.handle),
    item(tr('ctx.copyPath'), () => copyText(tab.path), !tab.path),
    item(rotuloDeRevelar(), () => revelar(tab.path), !ponte || !tab.path),
    separador(),
    item(tr('ctx.closeTab'), () => closeTab(tab.id)),
    item(tr('ctx.closeOthers'), () => fecharOutras(tab), tabs.length <= 1),
    separador(),
    item(tr('ctx.tabToWindow'), () => moverParaJanela(tab), !ponte || !tab.path || !podeMoverAba()),
  ];
}

export function itensDaArvore(path) {
  const no = acharNo(path);
  const pasta = !!no && no.isDir;
  const raiz = treeRoots().includes(path);
  const tab = pasta ? null : tabs.find((t) => t.path === path) || null;
  const ponte = hasNativeBridge();
  const itens = [];
  if (!pasta) itens.push(item(tr('ctx.reloadDisk'), () => tab && reloadTab(tab, true), !tab));
  itens.push(item(tr('ctx.copyPath'), () => copyText(path)));
  itens.push(item(rotuloDeRevelar(), () => revelar(path), !ponte));
  if (pasta) {
    itens.push(separador());
    itens.push(item(tr(no.expanded ? 'ctx.collapse' : 'ctx.expand'), () => alternarNo(no)));
  } else {
    itens.push(separador());
    itens.push(item(tr('ctx.closeTab'), () => tab && closeTab(tab.id), !tab));
    itens.push(item(tr('ctx.closeOthers'), () => tab && fecharOutras(tab), !tab || tabs.length <= 1));
    itens.push(separador());
    itens.push(
      item(tr('ctx.tabToWindow'), () => tab && moverParaJanela(tab), !ponte || !tab || !tab.path || !podeMoverAba()),
    );
  }
  if (raiz) {
    itens.push(separador());
    itens.push(item(tr('ctx.closeFolder'), () => fecharPasta(path)));
    itens.push(
      item(
        tr('ctx.folderToWindow'),
        () =>
          Promise.resolve()
            .then(() => invokeNative('kl_new_window', { paths: [path] }))
            .catch((e) => flashErro(mensagemDeErro(e))),
        !ponte,
      ),
    );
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
  Promise.resolve()
    .then(() => invokeNative('kl_open_external', { url }))
    .catch((e) => flashErro(tr('link.failed', { erro: mensagemDeErro(e) })));
}

// Everything the actions need is read now: focusing the first item may
// clear the document selection in some engines.
export function itensDoDocumento(ev) {
  const naMarca = ev && typeof marcas.marcaNoPonto === 'function' ? marcas.marcaNoPonto(ev) : null;
  const sel = window.getSelection();
  const bruto = sel && !sel.isCollapsed ? sel.toString() : '';
  const temSelecao = bruto !== '';
  const termo = termoDeBusca(bruto);
  const paraCopiar = temSelecao ? selectionText() : '';
  const linhas = temSelecao ? linhasSelecionadas() : null;
  const aba = activeTab;
  const ponte = hasNativeBridge();
  const comDoc = currentDoc !== null;
  const edicao = edicaoNoMenu;
  const itens = [
    item(
      temSelecao ? tr('ctx.searchWeb', { trecho: resumoDaSelecao(bruto) }) : tr('ctx.searchWebOff'),
      () => buscarNaWeb(termo),
      !temSelecao,
    ),
    separador(),
    item(tr('ctx.copy'), () => copyText(paraCopiar), !temSelecao),
    item(tr('ctx.selectAll'), () => selecionarDocumento(), !comDoc),
    separador(),
  ];
  if (naMarca) itens.push(item(tr('marks.ctxEdit'), () => marcas.abrirEdicaoDaMarca(naMarca.tab, naMarca.id)));
  if (temSelecao && aba && typeof marcas.motivoSemMarcar === 'function' && !marcas.motivoSemMarcar(aba)) {
    itens.push(item(tr('marks.button'), () => marcas.abrirMarcacao(linhas || undefined)));
  }
  if (temSelecao && aba && edicao && edicao.pode(aba)) {
    itens.push(item(tr('edit.button'), () => edicao.editar(aba, linhas)));
  }
  itens.push(
    item(tr('ctx.find'), () => openFind(), !comDoc),
    item(tr('ctx.reloadDisk'), () => aba && reloadTab(aba, true), !aba || (!aba.path && !aba.handle)),
    item(tr('ctx.copyPath'), () => aba && copyText(aba.path), !aba || !aba.path),
    item(rotuloDeRevelar(), () => aba && revelar(aba.path), !ponte || !aba || !aba.path),
    separador(),
    item(
      tr('ctx.newWindow'),
      () =>
        Promise.resolve()
          .then(() => invokeNative('kl_new_window', { paths: [] }))
          .catch((e) => flashErro(tr('window.failed', { erro: mensagemDeErro(e) }))),
      !ponte,
    ),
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
  if (settingsOpen()) {
    const painel = document.getElementById('settingsPanel');
    const engrenagem = document.getElementById('settingsBtn');
    const fora = (el) => !el || !el.contains(e.target);
    if (fora(painel) && fora(engrenagem)) fecharSettings();
  }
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

function ligarMenuDeContexto() {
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

export function setupLinksCtxCopy() {
  ligarCopia();
  ligarLinks();
  ligarMenuDeContexto();
}
