// The page's reactions inside the document area: the one status note every
// module uses for passing messages, where an activated link goes, cut lines,
// copying that gives the file's own text over folds and cut lines,
// select-all of the document, the clicks and keys of the area (drop area,
// the hand-off button of the not-viewable screen, cut lines) and the page's
// own drag and drop.
//
// No link ever navigates the web view: a followed link would replace the
// whole program by the target page, with no way back. Every link is
// cancelled and routed.

import { tr } from './i18n.js';
import { shell, scroller } from './dom.js';
import {
  currentDoc,
  activeTab,
  notViewablePath,
  tentativasSistema,
  setTentativasSistema,
  showFile,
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
} from './native.js';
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
    const resto = cortes && cortes.get(i + 1);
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

if (typeof document !== 'undefined') {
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

if (shell) {
  shell.addEventListener('click', aoClicar);
  shell.addEventListener('keydown', aoTeclar);
}
if (typeof window !== 'undefined') ligarArrastar();
