// stand-in until tabs lands: the smallest tab model that lets a file reach
// the document view (one record per path, the active tab on screen, the
// reading switches read once at load). The real module replaces it whole.

import { tr, applyI18n } from './i18n.js';
import { classify, extOf } from './catalog.js';
import { KL_KEYS } from './keys.js';
import { shell, scroller, docFile, printBtn } from './dom.js';
import { renderDoc } from './doc-view.js';
import { buildOutline } from './outline-theme.js';
import { sincronizarLinks } from './render-md.js';

export function storageGet(chave) {
  try {
    return localStorage.getItem(chave);
  } catch {
    return null;
  }
}

export function savePref(chave, valor) {
  try {
    localStorage.setItem(chave, valor);
  } catch {
    // the change holds for this page only
  }
}

export let wrapOn = storageGet(KL_KEYS.WRAP) !== 'off';
export let imagesOn = storageGet(KL_KEYS.IMAGES) !== 'off';
export let urlLinksOn = storageGet(KL_KEYS.URL_LINKS) !== 'off';
export let fileLinksOn = storageGet(KL_KEYS.FILE_LINKS) !== 'off';
if (typeof document !== 'undefined' && document.body) document.body.classList.toggle('wrap', wrapOn);

export function setImages(v) {
  imagesOn = !!v;
  savePref(KL_KEYS.IMAGES, v ? 'on' : 'off');
  for (const aba of tabs) aba.domCache = null;
  renderDoc();
}

export function setUrlLinks(v) {
  urlLinksOn = !!v;
  savePref(KL_KEYS.URL_LINKS, v ? 'on' : 'off');
  sincronizarLinks();
}

export function setFileLinks(v) {
  fileLinksOn = !!v;
  savePref(KL_KEYS.FILE_LINKS, v ? 'on' : 'off');
  sincronizarLinks();
}

const PREVIEW_KIND = { html: 'html', htm: 'html', xhtml: 'html', svg: 'svg', css: 'css', scss: 'tokens', sass: 'tokens',
  less: 'tokens', styl: 'tokens' };

export let tabs = [];
export let activeTab = null;
export let currentDoc = null;
export let previewOn = false;
export let notViewablePath = null;
applyI18n();
export const INITIAL_SHELL = shell ? shell.innerHTML : '';
let sequencia = 0;

export function setTabs(v) {
  tabs = v;
}

export function setPreviewOn(v) {
  previewOn = !!v;
}

export function shortNameOf(nome) {
  const texto = String(nome ?? '');
  const partes = texto.split(/[/\\]/);
  return partes[partes.length - 1] || texto;
}

export function stateHtml(icone, titulo, corpo) {
  return '<div class="state"><div class="big" aria-hidden="true">' + icone + '</div><h2>' + titulo + '</h2><p>' +
    corpo + '</p></div>';
}

export function guardarRenderCache(aba) {
  if (!aba || !shell || !shell.firstElementChild || !shell.firstElementChild.classList.contains('doc-meta')) return;
  const fragmento = document.createDocumentFragment();
  while (shell.firstChild) fragmento.appendChild(shell.firstChild);
  aba.domCache = fragmento;
}

export function mostrarNaTela({ aba, doc, preview = false, naoExibivel = null, pintar, nome }) {
  activeTab = aba;
  currentDoc = doc;
  if (printBtn) printBtn.hidden = doc === null;
  previewOn = preview;
  notViewablePath = naoExibivel;
  if (typeof pintar === 'function') pintar();
  if (nome === undefined) {
    if (docFile) docFile.hidden = true;
  } else if (typeof nome === 'string' && nome !== '') {
    if (docFile) {
      docFile.textContent = nome;
      docFile.hidden = false;
    }
    document.title = tr('doc.title', { nome });
  } else {
    if (docFile) {
      docFile.textContent = '';
      docFile.hidden = true;
    }
    document.title = 'Kelvaro';
  }
  buildOutline();
}

export function activateTab(aba, zerarRolagem) {
  if (activeTab && activeTab !== aba) {
    activeTab.previewOn = previewOn;
    activeTab.scrollTop = scroller ? scroller.scrollTop : 0;
    guardarRenderCache(activeTab);
  }
  mostrarNaTela({
    aba,
    doc: aba,
    preview: aba.previewOn,
    nome: shortNameOf(aba.name),
    pintar() {
      if (aba.domCache) {
        shell.classList.toggle('is-preview', !!aba.previewOn);
        shell.replaceChildren(aba.domCache);
        aba.domCache = null;
        sincronizarLinks();
      } else {
        renderDoc();
      }
    },
  });
  if (scroller) scroller.scrollTop = zerarRolagem ? 0 : aba.scrollTop || 0;
}

export async function showFile(name, text, meta = {}) {
  const caminho = meta && typeof meta.path === 'string' ? meta.path : null;
  let aba = tabs.find((t) => (caminho !== null ? t.path === caminho : t.path === null && t.name === name));
  const dados = { name, text, preview: PREVIEW_KIND[extOf(name)] ?? null, ...classify(name) };
  if (aba) {
    if (aba.text !== text) {
      aba.folds = null;
      aba.domCache = null;
    }
    Object.assign(aba, dados);
  } else {
    aba = { id: ++sequencia, path: null, size: null, encoding: null, decodePerda: false, scrollTop: 0, folds: null,
      marks: [], previewOn: false, domCache: null, ...dados };
    tabs.push(aba);
  }
  aba.previewOn = false;
  for (const chave of ['path', 'lastModified', 'size', 'encoding', 'hash']) {
    if (meta && Object.hasOwn(meta, chave)) aba[chave] = meta[chave];
  }
  aba.decodePerda = meta && typeof meta.decodePerda === 'boolean' ? meta.decodePerda : text.includes('\uFFFD');
  activateTab(aba, true);
}
