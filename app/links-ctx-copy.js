// The page's reactions inside the document area: where an activated link
// goes, the clicks and keys of the area (drop area, the hand-off button of
// the not-viewable screen, cut lines), the page's own drag and drop, and the
// one status note of the page.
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

// ---------------------------------------------------------------------------
// Status note — stand-in until links-ctx-copy lands

const NOTA_MS = 4000;
let relogioDaNota = 0;
let relogioDeLimpeza = 0;

function elementoDaNota() {
  let nota = document.getElementById('klNote');
  if (!nota) {
    nota = document.createElement('div');
    nota.id = 'klNote';
    nota.className = 'kl-note';
    nota.setAttribute('role', 'status');
    document.body.appendChild(nota);
  }
  return nota;
}

export function flashNote(texto, tipo, ms) {
  const nota = elementoDaNota();
  clearTimeout(relogioDeLimpeza);
  clearTimeout(relogioDaNota);
  nota.textContent = String(texto ?? '');
  nota.classList.toggle('is-erro', tipo === 'erro');
  nota.classList.remove('tem-acao');
  nota.classList.add('show');
  relogioDaNota = setTimeout(esconderNota, ms || NOTA_MS);
}

export function flashErro(texto) {
  flashNote(texto, 'erro');
}

export function esconderNota() {
  const nota = elementoDaNota();
  clearTimeout(relogioDaNota);
  clearTimeout(relogioDeLimpeza);
  nota.classList.remove('show');
  relogioDeLimpeza = setTimeout(() => {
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
  const link = alvo.closest('a[data-kl-href], a[href]');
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
  } else if (e.key === 'Enter' && alvo.matches('a[data-kl-href]')) {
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
