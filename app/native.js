// The page's bridge to the host. Every other module reaches the host through
// the functions here; the framework's page objects (window.__VITRAL__ and
// window.__VITRAL_INTERNALS__) are injected into the top frame before any
// page script runs.

import { revelarTudo } from './primeira-tela.js';
import { carregarBibliotecas } from './bibliotecas.js';
import { escalar } from './relogios.js';
import { tr } from './i18n.js';
import { shell, scroller } from './dom.js';
import { classify, extOf, escapeHtml, EXT_MAP } from './catalog.js';
import {
  tabs,
  activeTab,
  currentDoc,
  previewOn,
  wrapOn,
  imagesOn,
  setWrap,
  setImages,
  closeTab,
  showFile,
  activateTabById,
  mostrarNaTela,
  guardarRenderCache,
  stateHtml,
  mostrarNotaDeAbertura,
  shortNameOf,
  definirTexto,
  perdaDeDecode,
} from './tabs.js';
import { renderDoc, showError, fitPreviewFrame } from './doc-view.js';
import { limparImgCache } from './render-md.js';
import { linhaVisivel, FOLGA_BORDA_PX } from './folding.js';
import {
  buildOutline,
  despachouParaJanelaNova,
  outlineOpen,
  setOutlineOpen,
  toggleTheme,
} from './outline-theme.js';
import { flashNote, flashErro } from './links-ctx-copy.js';
import { anotarRecente, applyZoom, abrirManual, abrirRecenteDoMenu, limparRecentes } from './chrome.js';
import { openFind } from './find.js';
import { moveTabToNewWindow } from './tabs-drag.js';
import { abrirPasta } from './tree.js';
import { reancorarNivel1 } from './marcas.js';
import { recargaComEditor, avisarMovido, confirmarDescarte, edicaoSuja, salvarAbaAtiva } from './edicao.js';
import { textoReformatado, bordaDeLeitura } from './abrir-editor.js';
import { diffDeLinhas } from './line-diff.js';

// How many file names the refusal note lists per group before it counts the
// rest.
export const NOMES_NA_NOTA = 3;

// Twice the ordinary note: the sentence carries file names and arrives
// together with a freshly opened window.
const NOTA_DE_RECUSA_MS = 8000;


// ---------------------------------------------------------------------------
// Calls and events

function vitral() {
  return typeof window === 'undefined' ? undefined : window.__VITRAL__;
}

export function hasNativeBridge() {
  const v = vitral();
  return !!v && !!v.core && typeof v.core.invoke === 'function';
}

// Deliberately unchecked: without the framework this throws at once. Callers
// that need a rejection in every case call it inside a promise continuation.
export function invokeNative(cmd, args) {
  return window.__VITRAL__.core.invoke(cmd, args);
}

// kl_log must never leave a rejection unhandled: the load-time recorder would
// answer it with another kl_log.
function logar(level, message) {
  try {
    Promise.resolve(invokeNative('kl_log', { level, message })).catch(() => {});
  } catch {
    // no bridge to log through
  }
}

export function rotuloDaJanela() {
  try {
    const meta = window.__VITRAL_INTERNALS__.metadata;
    const daView = meta.currentWebview && meta.currentWebview.label;
    if (typeof daView === 'string') return daView;
    const daJanela = meta.currentWindow && meta.currentWindow.label;
    if (typeof daJanela === 'string') return daJanela;
    return null;
  } catch {
    return null;
  }
}

// An untargeted listener hears every event of the application, including
// those the host addressed to another window: a menu action meant for a
// document window once reached the preferences window, which asked for the
// same action again, in a loop. Events addressed to one window are therefore
// listened to with soEstaJanela. When the label cannot be read, hearing too
// much is preferred to hearing nothing.
export async function ouvirNativo(nome, fn, soEstaJanela) {
  const v = vitral();
  if (!v || !v.event || typeof v.event.listen !== 'function') {
    return new Error('sem ponte de eventos');
  }
  const rotulo = soEstaJanela ? rotuloDaJanela() : null;
  try {
    if (rotulo !== null) await v.event.listen(nome, fn, { target: rotulo });
    else await v.event.listen(nome, fn);
    return null;
  } catch (e) {
    console.warn('[ponte] sem ' + nome + ':', e);
    return e ?? new Error(nome);
  }
}

// Placeholder until printing exists.
export function imprimirDocumento() {}

// ---------------------------------------------------------------------------
// The native menu: every item id the host forwards runs one page action.

// An action that clicks a header button, so the menu goes the same way as the
// pointer.
export function clique(id) {
  return () => {
    const el = document.getElementById(id);
    if (el) el.click();
  };
}

// Items whose part of the program does not exist yet: the menu shows them,
// choosing one only leaves a line in the log.
function ainda(id) {
  return () => logar('info', '[menu] ' + id + ': ainda não existe nesta versão');
}

function novaJanelaVazia() {
  return Promise.resolve()
    .then(() => invokeNative('kl_new_window', { paths: [] }))
    .catch((e) => flashErro(tr('window.failed', { erro: mensagemDeErro(e) })));
}

// The host answers "quit" and "about" itself and never sends them.
const nada = () => {};

const acoes = {
  open: () => openViaNative(),
  'new-window': novaJanelaVazia,
  'tab-to-window': () => moveTabToNewWindow(),
  reload: () => {
    if (activeTab) return reloadTab(activeTab, true);
  },
  'close-tab': () => {
    if (activeTab) return closeTab(activeTab.id);
  },
  find: () => openFind(),
  'zoom-in': clique('zoomIn'),
  'zoom-out': clique('zoomOut'),
  'zoom-reset': () => applyZoom(1),
  'toggle-outline': () => setOutlineOpen(!outlineOpen),
  'toggle-wrap': () => setWrap(!wrapOn),
  'toggle-images': () => setImages(!imagesOn),
  'toggle-theme': () => toggleTheme(),
  settings: ainda('settings'),
  'check-updates': ainda('check-updates'),
  about: nada,
  quit: nada,
  print: ainda('print'),
  manual: () => abrirManual(),
  'recent-clear': () => limparRecentes(),
  'open-in-editor': ainda('open-in-editor'),
  save: () => salvarAbaAtiva(),
  'open-with-other': ainda('open-with-other'),
};
for (let i = 0; i < 8; i++) {
  acoes['recent-' + i] = () => abrirRecenteDoMenu(i);
  acoes['open-with-' + i] = ainda('open-with-' + i);
}
export const MENU_ACOES = Object.freeze(acoes);

export function rodarAcaoDoMenu(id) {
  if (typeof id !== 'string' || !Object.hasOwn(MENU_ACOES, id)) return undefined;
  return MENU_ACOES[id]();
}

// Only this window's events: an untargeted listener would run every window's
// menu actions here too.
export function setupNativeMenu() {
  return ouvirNativo('kl://menu', (ev) => {
    Promise.resolve()
      .then(() => rodarAcaoDoMenu(ev ? ev.payload : null))
      .catch((e) => console.warn('[menu]', e));
  }, true);
}

// The framework's page-side events reach every window, the sender included.
export function emit(nome, payload) {
  return window.__VITRAL__.event.emit(nome, payload);
}

let promessaDaBuild = null;

export function buildInfo() {
  // This build's host answers the channel "site"; any failure means the same.
  if (!promessaDaBuild) {
    promessaDaBuild = hasNativeBridge()
      ? Promise.resolve()
          .then(() => invokeNative('kl_build_info'))
          .then(
            (info) => ({ ...(info && typeof info === 'object' ? info : {}), canal: 'site' }),
            () => ({ canal: 'site' }),
          )
      : Promise.resolve({ canal: 'site' });
  }
  return promessaDaBuild;
}

export function canalDaBuild() {
  return buildInfo().then((info) => info.canal);
}

// ---------------------------------------------------------------------------
// Error values

export function codigoDeErro(e) {
  return e !== null && typeof e === 'object' && typeof e.codigo === 'string' ? e.codigo : null;
}

export function mensagemDeErro(e) {
  const codigo = codigoDeErro(e);
  if (codigo !== null) return typeof e.mensagem === 'string' ? e.mensagem : codigo;
  if (e !== null && typeof e === 'object') {
    if (e.message !== undefined && e.message !== null) return String(e.message);
    if (e.msg !== undefined && e.msg !== null) return String(e.msg);
    // A tagged error without a text still tells more as JSON than as
    // "[object Object]".
    try {
      const json = JSON.stringify(e);
      if (typeof json === 'string') return json;
    } catch {
      // fall through to plain conversion
    }
  }
  return String(e);
}

// ---------------------------------------------------------------------------
// Open-with queues

function frase(nomes, chaveDeUm, chaveDeVarios) {
  if (nomes.length === 1) return tr(chaveDeUm, { nome: nomes[0] });
  let lista = nomes.slice(0, NOMES_NA_NOTA).join(', ');
  if (nomes.length > NOMES_NA_NOTA) {
    lista = tr('err.openMore', { nomes: lista, k: String(nomes.length - NOMES_NA_NOTA) });
  }
  return tr(chaveDeVarios, { n: String(nomes.length), nomes: lista });
}

export function textoDasRecusas(recusas) {
  if (!Array.isArray(recusas)) return '';
  const validas = recusas.filter((r) => r !== null && typeof r === 'object' && typeof r.path === 'string');
  // Anything that is not a bad name counts as not found, the host's only
  // other reason.
  const naoEncontrados = validas.filter((r) => r.reason !== 'badName').map((r) => shortNameOf(r.path));
  const nomesRuins = validas.filter((r) => r.reason === 'badName').map((r) => shortNameOf(r.path));
  const frases = [];
  if (naoEncontrados.length) frases.push(frase(naoEncontrados, 'err.openMissing', 'err.openMissingMany'));
  if (nomesRuins.length) frases.push(frase(nomesRuins, 'err.openBadName', 'err.openBadNameMany'));
  return frases.join(' ');
}

let drenandoPendentes = false;
let drenarDeNovo = false;

function umaVez(fn) {
  let chamada = false;
  return () => {
    if (chamada || typeof fn !== 'function') return;
    chamada = true;
    fn();
  };
}

export async function drainPendingFiles({ aoPintar } = {}) {
  const pintar = umaVez(aoPintar);
  if (!hasNativeBridge()) {
    pintar();
    return;
  }
  // The host notifies once per addition to the queue: a notice that arrives
  // while a drain runs must not be dropped, or a path queued after the queue
  // was taken would wait for the next open-with.
  if (drenandoPendentes) {
    drenarDeNovo = true;
    pintar();
    return;
  }
  drenandoPendentes = true;
  let recusas = [];
  try {
    const resposta = await invokeNative('kl_take_pending_files');
    // Taken before opening, so that a failure while opening cannot leave
    // them queued in the host; losing them loses only the note.
    try {
      recusas = await Promise.resolve().then(() => invokeNative('kl_take_open_refusals'));
    } catch {
      recusas = [];
    }
    const caminhos = Array.isArray(resposta) ? resposta : [];
    if (caminhos.length > 0) logar('info', 'open-with drenado: ' + caminhos.length);
    await abrirCaminhos(caminhos, { aoPintar: pintar });
  } catch (e) {
    showError(tr('err.openWith', { erro: mensagemDeErro(e) }));
    pintar();
  } finally {
    // Last, so that the note lies over whatever the opening painted.
    const nota = textoDasRecusas(recusas);
    if (nota) flashNote(nota, 'erro', NOTA_DE_RECUSA_MS);
    drenandoPendentes = false;
    if (drenarDeNovo) {
      drenarDeNovo = false;
      drainPendingFiles();
    }
  }
}

// The first drain covers what the host queued before this page existed (a
// window created for files, a launch from the file manager), whose notice
// came before any listener could hear it.
export function setupOpenWith(opcoes) {
  ouvirNativo('kl://files-pending', () => {
    drainPendingFiles();
  }, true);
  return drainPendingFiles(opcoes);
}

// A window created to serve a menu action gets it queued rather than emitted:
// registering a listener is itself a call to the host, so an event sent to a
// brand-new window could arrive before anyone listens.
export async function drainPendingAction() {
  if (!hasNativeBridge()) return;
  try {
    await rodarAcaoDoMenu(await invokeNative('kl_take_pending_action'));
  } catch {
    // nothing to run
  }
}

// ---------------------------------------------------------------------------
// The reading road: from a list of paths to tabs, and from a changed file on
// disk back to the tab that shows it.

// The page's copy of the host's read ceiling.
export const MAX_BYTES = 25 * 1024 * 1024;
export const RELOAD_MS = 1500;
const AMOSTRA_BINARIA = 4096;
const AMOSTRA_MINIMA = 16;
const PASSES_DE_RESTAURO = 3;

// Never read, whatever their size: a 2 GB video is named for what it is
// instead of failing the read ceiling.
export const EXT_BINARIAS = new Set(
  (
    'pdf doc docx xls xlsx ppt pptx odt ods odp rtf pages numbers epub mobi zip tar gz tgz bz2 xz zst 7z rar ' +
    'jar war mp3 wav flac aac ogg opus m4a mp4 mov avi mkv webm wmv m4v png jpg jpeg gif webp avif bmp ico ' +
    'icns heic heif tiff tif psd ai sketch fig blend stl obj fbx glb gltf ttf otf woff woff2 eot exe dll so ' +
    'dylib msi bin iso img dmg pkg wasm class pyc o a db sqlite sqlite3 realm mdb accdb'
  ).split(' '),
);

function formatos(chave, lista) {
  return lista.split(' ').map((ext) => [ext, chave]);
}

export const FORMATO_CONHECIDO = Object.freeze(
  Object.fromEntries([
    ...formatos('fmt.pdf', 'pdf'),
    ...formatos('fmt.img', 'png jpg jpeg gif webp heic heif bmp tiff tif ico icns psd'),
    ...formatos('fmt.zip', 'zip tar gz tgz bz2 xz zst 7z rar'),
    ...formatos('fmt.office', 'doc docx xls xlsx ppt pptx odt ods odp pages numbers key'),
    ...formatos('fmt.audio', 'mp3 wav m4a aac flac ogg opus'),
    ...formatos('fmt.video', 'mp4 mov avi mkv webm m4v'),
    ...formatos('fmt.font', 'ttf otf woff woff2'),
    ...formatos('fmt.db', 'sqlite sqlite3 db realm'),
    ...formatos('fmt.exe', 'exe dll so dylib msi'),
    ...formatos('fmt.disk', 'dmg iso img'),
  ]),
);

// A NUL anywhere, or more than a tenth of the first 4096 units replaced by
// U+FFFD: what a text viewer would show of it is noise.
export function looksBinary(text) {
  const s = String(text ?? '');
  if (s.includes('\u0000')) return true;
  const amostra = s.length > AMOSTRA_BINARIA ? s.slice(0, AMOSTRA_BINARIA) : s;
  if (amostra.length < AMOSTRA_MINIMA) return false;
  let trocados = 0;
  for (let i = 0; i < amostra.length; i++) if (amostra.charCodeAt(i) === 0xfffd) trocados++;
  return trocados / amostra.length > 0.1;
}

export function payloadDeArquivo(v) {
  return v !== null && typeof v === 'object' && typeof v.text === 'string';
}

const META_DO_PAYLOAD = [
  ['path', 'path'],
  ['modified', 'lastModified'],
  ['size', 'size'],
  ['encoding', 'encoding'],
  ['hash', 'hash'],
  ['repo_root', 'repoRoot'],
  ['bom', 'bom'],
  ['eol', 'eol'],
  ['eol_contagem', 'eolContagem'],
  ['decode_perda', 'decodePerda'],
  ['escrita_negada', 'escritaNegada'],
  ['sensivel', 'sensivel'],
];

// The one place where the host's snake-case payload becomes a tab's fields.
export function metaDoPayload(p) {
  const meta = {};
  if (p === null || typeof p !== 'object') return meta;
  for (const [de, para] of META_DO_PAYLOAD) if (Object.hasOwn(p, de)) meta[para] = p[de];
  return meta;
}

// Disk facts that hold even when the text did not change.
export function aplicarMetaDoDisco(tab, p) {
  if (!tab || p === null || typeof p !== 'object') return;
  if (Object.hasOwn(p, 'hash')) tab.hash = p.hash;
  if (Object.hasOwn(p, 'repo_root')) tab.repoRoot = p.repo_root;
  if (Object.hasOwn(p, 'bom')) tab.bom = p.bom;
  if (Object.hasOwn(p, 'eol')) tab.eol = p.eol;
  if (Object.hasOwn(p, 'eol_contagem')) tab.eolContagem = p.eol_contagem;
  if (Object.hasOwn(p, 'escrita_negada')) tab.escritaNegada = p.escrita_negada === true;
  if (Object.hasOwn(p, 'sensivel')) tab.sensivel = p.sensivel === true;
}

// ---------------------------------------------------------------------------
// Path helpers. Host paths are POSIX: "/" separates and "\" is an ordinary
// character of a name.

export function nomeDaPasta(path) {
  const texto = String(path ?? '');
  const partes = texto.split('/').filter((s) => s !== '');
  return partes.length ? partes[partes.length - 1] : texto;
}

export function pastaDoCaminho(path) {
  const texto = String(path ?? '');
  const i = texto.lastIndexOf('/');
  if (i === -1) return '';
  return i === 0 ? '/' : texto.slice(0, i);
}

export function pastaContem(pasta, path) {
  if (!pasta || !path) return false;
  if (path === pasta) return true;
  const prefixo = pasta.endsWith('/') ? pasta : pasta + '/';
  return path.startsWith(prefixo);
}

// ---------------------------------------------------------------------------
// The not-viewable screen

function formatoDoNome(nome) {
  const ponto = nome.lastIndexOf('.');
  if (ponto <= 0) return null;
  const ext = nome.slice(ponto + 1).toLowerCase();
  const chave = Object.hasOwn(FORMATO_CONHECIDO, ext) ? FORMATO_CONHECIDO[ext] : null;
  return chave ? tr(chave, { ext: ext.toUpperCase() }) : null;
}

function guardarAtivaAntesDeSair() {
  if (!activeTab) return;
  if (currentDoc === activeTab && scroller) {
    activeTab.previewOn = previewOn;
    activeTab.scrollTop = scroller.scrollTop;
  }
  guardarRenderCache(activeTab);
}

export function showNotViewable(path) {
  const nome = shortNameOf(path);
  const formato = formatoDoNome(nome);
  guardarAtivaAntesDeSair();
  const corpo = formato
    ? tr('state.notViewable.bodyKnown', { nome, formato })
    : tr('state.notViewable.body', { nome });
  mostrarNaTela({
    aba: null,
    doc: null,
    naoExibivel: path,
    abas: true,
    pintar: () => {
      if (!shell) return;
      shell.classList.remove('is-preview');
      shell.innerHTML = stateHtml('📄', escapeHtml(tr('state.notViewable')), escapeHtml(corpo));
      // The button carries no path: the click takes it from the tab model,
      // which a rendered document cannot forge.
      const acao = document.createElement('p');
      acao.className = 'state-action';
      const botao = document.createElement('button');
      botao.type = 'button';
      botao.className = 'btn';
      botao.id = 'openSystemBtn';
      botao.textContent = tr('state.openSystem');
      acao.appendChild(botao);
      const tela = shell.querySelector('.state');
      (tela || shell).appendChild(acao);
    },
  });
}

// ---------------------------------------------------------------------------
// Opening

// Every read of a file takes the next number; a tab remembers the number of
// the read whose text it shows, and a slower, older read never replaces it.
let sequenciaDeLeituras = 0;

function leituraMaisNova(tab, n) {
  if (n < (tab._leituraDoTexto || 0)) return false;
  tab._leituraDoTexto = n;
  return true;
}

// `leitura`: the read of this path already under way (the start asks for its
// first file before the window is shown).
export async function ingestPath(path, leitura = null) {
  if (EXT_BINARIAS.has(extOf(path))) {
    anotarRecente(path);
    showNotViewable(path);
    return true;
  }
  try {
    const n = ++sequenciaDeLeituras;
    const p = await (leitura || invokeNative('kl_read_file', { path }));
    if (!payloadDeArquivo(p)) throw new Error(tr('err.readEmpty'));
    const caminho = typeof p.path === 'string' ? p.path : path;
    anotarRecente(caminho);
    if (looksBinary(p.text)) {
      showNotViewable(caminho);
      return true;
    }
    const aberta = tabs.find((t) => t.path === caminho);
    if (aberta && !leituraMaisNova(aberta, n)) {
      // A reload that started later already put a newer text in the tab.
      activateTabById(aberta.id);
      return true;
    }
    await showFile(typeof p.name === 'string' ? p.name : shortNameOf(caminho), p.text, metaDoPayload(p));
    const tab = aberta || tabs.find((t) => t.path === caminho);
    if (tab) leituraMaisNova(tab, n);
    return true;
  } catch (e) {
    showError(mensagemDeErro(e));
    return false;
  }
}

export async function abrirCaminhos(paths, { aoPintar } = {}) {
  const pintar = typeof aoPintar === 'function' ? aoPintar : () => {};
  const lista = Array.isArray(paths) ? paths.filter((p) => typeof p === 'string' && p !== '') : [];
  if (lista.length === 0) {
    pintar();
    return;
  }
  let pastasSim = [];
  if (hasNativeBridge()) {
    try {
      const r = await invokeNative('kl_are_dirs', { paths: lista });
      if (Array.isArray(r)) pastasSim = r;
    } catch {
      // every path is tried as a file and reports its own reason
    }
  }
  const pastas = [];
  const arquivos = [];
  lista.forEach((p, i) => (pastasSim[i] === true ? pastas : arquivos).push(p));

  let foramParaOutraJanela = false;
  if (arquivos.length > 0) {
    try {
      foramParaOutraJanela = (await despachouParaJanelaNova(arquivos)) === true;
    } catch {
      foramParaOutraJanela = false;
    }
  }
  if (arquivos.length > 0 && !foramParaOutraJanela && !activeTab && shell) {
    const titulo =
      arquivos.length === 1
        ? tr('big.opening', { nome: shortNameOf(arquivos[0]) })
        : tr('big.openingMany', { n: String(arquivos.length) });
    mostrarNotaDeAbertura(titulo);
  }
  // The host handles calls in order, and showing the window keeps its main
  // thread busy for a while: a read asked for first is answered meanwhile.
  let primeiraLeitura = null;
  if (hasNativeBridge() && pastas.length === 0 && !foramParaOutraJanela && arquivos.length > 0 &&
      !EXT_BINARIAS.has(extOf(arquivos[0]))) {
    primeiraLeitura = Promise.resolve(invokeNative('kl_read_file', { path: arquivos[0] }));
    // Awaited by ingestPath below; this only keeps a failure from being
    // reported as unhandled before it gets there.
    primeiraLeitura.catch(() => {});
  }
  pintar();
  // Parsed while the host reads.
  if (arquivos.length > 0 && !foramParaOutraJanela) carregarBibliotecas(classify(arquivos[0]).kind);

  for (const pasta of pastas) {
    try {
      await abrirPasta(pasta);
    } catch (e) {
      console.error(e);
    }
  }
  if (foramParaOutraJanela) return;
  for (const [i, arquivo] of arquivos.entries()) {
    try {
      await ingestPath(arquivo, i === 0 ? primeiraLeitura : null);
    } catch (e) {
      console.error(e);
    }
  }
}

// Without the host (a plain browser) files come as file objects of the page's
// own picker or drop.
export async function ingestFile(entrada) {
  let arquivo = entrada;
  try {
    if (entrada && entrada.handle && typeof entrada.handle.getFile === 'function') {
      arquivo = await entrada.handle.getFile();
    }
    if (!arquivo || typeof arquivo.name !== 'string') return false;
    if (EXT_BINARIAS.has(extOf(arquivo.name))) {
      showNotViewable(arquivo.name);
      return true;
    }
    if (arquivo.size > MAX_BYTES) {
      showError(tr('err.tooBig', { mb: String(Math.round(arquivo.size / 1048576)) }));
      return false;
    }
    const texto = await arquivo.text();
    if (looksBinary(texto)) {
      showNotViewable(arquivo.name);
      return true;
    }
    await showFile(arquivo.name, texto, { lastModified: arquivo.lastModified ?? null, size: arquivo.size ?? null });
    return true;
  } catch (e) {
    showError(mensagemDeErro(e));
    return false;
  }
}

export async function ingestFiles(lista) {
  for (const arquivo of Array.from(lista || [])) await ingestFile(arquivo);
}

// ---------------------------------------------------------------------------
// Drag and drop: the toolkit takes the drop before the web view does and the
// host hands over the paths.

export function setupNativeDragDrop() {
  try {
    const v = vitral();
    if (!v || !v.event || typeof v.event.listen !== 'function') {
      showError(tr('err.dragBridge'));
      return;
    }
    const corpo = () => document.body;
    const ouvintes = [
      ['vitral://drag-enter', () => corpo().classList.add('dragging')],
      ['vitral://drag-leave', () => corpo().classList.remove('dragging')],
      [
        'vitral://drag-drop',
        (ev) => {
          corpo().classList.remove('dragging');
          const paths = ev && ev.payload && Array.isArray(ev.payload.paths) ? ev.payload.paths : [];
          abrirCaminhos(paths);
        },
      ],
    ];
    for (const [nome, fn] of ouvintes) {
      ouvirNativo(nome, fn, true).then((erro) => {
        if (erro) showError(tr('err.dragSetup', { erro: erro && erro.message ? erro.message : String(erro) }));
      });
    }
  } catch (e) {
    console.error(e);
  }
}

// ---------------------------------------------------------------------------
// Following the file on disk

function relatarFalha(tab, e, forcado) {
  const texto = mensagemDeErro(e);
  const primeira = !tab.sondaParada;
  // Marked before reporting, so that a tick during the question or the note
  // does not report it again.
  tab.sondaParada = true;
  if (!primeira && !forcado) return;
  if (tab.editor) avisarMovido(tab);
  else flashNote(texto);
}

export async function reloadTab(tab, forcado) {
  if (!tab) return false;
  if (forcado && edicaoSuja(tab)) {
    const seguir = await confirmarDescarte(tab);
    if (!seguir) return false;
  }
  if (!tab.path) return false;
  return reloadTabByPath(tab, forcado);
}

export async function reloadTabByPath(tab, forcado) {
  if (!tab || !tab.path) return false;
  if (tab.popoverMarca) return false;
  if (tab.editor && tab.editor.salvando) return false;
  // One poll read per tab at a time: a tick that finds the previous one still
  // reading leaves it alone.
  if (!forcado && (tab.sondaParada || tab._sondaEmCurso)) return false;
  if (!forcado) tab._sondaEmCurso = true;
  try {
    if (!forcado) {
      let estado;
      try {
        estado = await invokeNative('kl_stat', { path: tab.path });
      } catch (e) {
        relatarFalha(tab, e, false);
        return false;
      }
      if (estado === null || typeof estado !== 'object') return false;
      if (estado.modified === tab.lastModified && estado.size === tab.size) return false;
    }
    const n = ++sequenciaDeLeituras;
    let p;
    try {
      p = await invokeNative('kl_read_file', { path: tab.path });
    } catch (e) {
      relatarFalha(tab, e, forcado);
      return false;
    }
    if (!payloadDeArquivo(p)) return false;
    if (tab.editor && tab.editor.salvando) return false;
    if (!leituraMaisNova(tab, n)) return false;
    tab.sondaParada = false;
    if (p.hash !== undefined && p.hash !== null && p.hash === tab.hash) {
      // Same bytes under a new time: remember the time so the next tick
      // does not read again, and render nothing.
      tab.lastModified = p.modified;
      if (Object.hasOwn(p, 'size')) tab.size = p.size;
      return false;
    }
    return applyReloadedText(tab, p);
  } finally {
    if (!forcado) tab._sondaEmCurso = false;
  }
}

function textoDaVista(tab, texto) {
  return tab.kind === 'json' && !previewOn ? textoReformatado(texto) : texto;
}

export function applyReloadedText(tab, p) {
  if (!tab || !payloadDeArquivo(p)) return false;
  if (tab.editor) return recargaComEditor(tab, p);
  if (tab.popoverMarca) {
    tab.recargaAdiada = p;
    return false;
  }
  tab.lastModified = p.modified;
  if (Object.hasOwn(p, 'size')) tab.size = p.size;
  aplicarMetaDoDisco(tab, p);
  if (p.text === tab.text) return false;

  const antigo = typeof tab.text === 'string' ? tab.text : '';
  definirTexto(tab, p.text);
  tab.decodePerda = perdaDeDecode(p.decode_perda, p.text);
  if (Object.hasOwn(p, 'encoding')) tab.encoding = p.encoding;
  try {
    reancorarNivel1(tab, antigo, p.text);
  } catch (e) {
    console.error('[marcas] reancoragem na recarga falhou:', e);
  }
  limparImgCache();
  if (tab !== currentDoc) return true;

  const vistaAntes = textoDaVista(tab, antigo);
  const posicao = posicaoDeLeitura();
  const y = scroller ? scroller.scrollTop : 0;
  renderDoc();
  buildOutline();
  let restaurada = false;
  if (posicao) restaurada = restaurarPosicao(posicao, diffDeLinhas(vistaAntes, textoDaVista(tab, p.text)));
  if (!restaurada && scroller) rolarPara(y);
  if (previewOn) fitPreviewFrame();
  return true;
}

// ---------------------------------------------------------------------------
// Reading position

function rolarPara(y) {
  revelarTudo();
  if (!scroller) return;
  if (typeof scroller.scrollTo === 'function') scroller.scrollTo({ top: y, behavior: 'instant' });
  else scroller.scrollTop = y;
}

function renderMd() {
  return shell ? shell.querySelector('.render.md') : null;
}

function linhaDoCodigo(linha) {
  if (!shell) return null;
  for (const el of shell.querySelectorAll('.render:not(.md) .code-line[data-ln="' + linha + '"]')) {
    if (!el.classList.contains('fold-hidden') && !el.closest('.fold-hidden')) return el;
  }
  return null;
}

export function posicaoDeLeitura() {
  revelarTudo();
  if (previewOn || !shell) return null;
  const borda = bordaDeLeitura();
  const md = renderMd();
  if (md) {
    for (const bloco of md.querySelectorAll('[data-ln-ini]')) {
      const caixa = bloco.getBoundingClientRect();
      if (caixa.bottom > borda + FOLGA_BORDA_PX) {
        const linha = Number.parseInt(bloco.getAttribute('data-ln-ini'), 10);
        return { md: true, linha: Number.isFinite(linha) && linha > 0 ? linha : 1, desloc: caixa.top - borda };
      }
    }
    return null;
  }
  if (!shell.querySelector('.render:not(.md) .code-line')) return null;
  const linha = linhaVisivel();
  if (!Number.isFinite(linha)) return null;
  const el = linhaDoCodigo(linha);
  if (!el) return null;
  return { md: false, linha, desloc: el.getBoundingClientRect().top - borda };
}

function ancoraDaLinha(linha) {
  const md = renderMd();
  if (!md) return linhaDoCodigo(linha);
  let ancora = null;
  for (const bloco of md.querySelectorAll('[data-ln-ini]')) {
    const ini = Number.parseInt(bloco.getAttribute('data-ln-ini'), 10);
    if (ini <= linha) ancora = bloco;
    else break;
  }
  return ancora;
}

export function restaurarPosicao(antes, diff) {
  revelarTudo();
  if (!antes || !scroller) return false;
  const mapeada = diff && typeof diff.mapear === 'function' ? diff.mapear(antes.linha) : null;
  const ancora = ancoraDaLinha(mapeada ?? antes.linha);
  if (!ancora) return false;
  // The sticky bar settles in the first pixels, moving the reading edge
  // itself, hence more than one pass.
  for (let i = 0; i < PASSES_DE_RESTAURO; i++) {
    const d = ancora.getBoundingClientRect().top - bordaDeLeitura() - antes.desloc;
    if (Math.abs(d) < 0.5) break;
    rolarPara(scroller.scrollTop + d);
  }
  return true;
}

export function rolarParaLinhaDeLeitura(linha) {
  return restaurarPosicao({ md: !!renderMd(), linha, desloc: 0 }, null);
}

// The folder-access strip exists for platforms whose sandbox can withhold a
// file's folder; nothing is withheld here.
export function sincronizarFaixaPasta() {}

function sondar() {
  if (typeof document !== 'undefined' && document.hidden) return;
  if (activeTab) reloadTab(activeTab, false);
}

// Runs for the life of the page; the returned function stops it.
export function iniciarSondagem() {
  const relogio = setInterval(sondar, escalar(RELOAD_MS));
  return () => clearInterval(relogio);
}

// ---------------------------------------------------------------------------
// File and folder pickers

export async function openViaNative() {
  let escolhidos;
  try {
    escolhidos = await invokeNative('kl_pick_files', { blocked: [...EXT_BINARIAS] });
  } catch (e) {
    showError(mensagemDeErro(e));
    return;
  }
  await abrirCaminhos(Array.isArray(escolhidos) ? escolhidos : []);
}

function seletorDoNavegador() {
  const entrada = document.getElementById('fileInput');
  if (!entrada) return;
  entrada.accept = Object.keys(EXT_MAP)
    .map((k) => '.' + k)
    .join(',');
  entrada.onchange = () => {
    const arquivos = Array.from(entrada.files || []);
    entrada.value = '';
    ingestFiles(arquivos);
  };
  entrada.click();
}

export async function openViaPicker() {
  if (hasNativeBridge()) return openViaNative();
  seletorDoNavegador();
}

export async function openFolderViaNative() {
  let pasta;
  try {
    pasta = await invokeNative('kl_pick_folder', {});
  } catch (e) {
    showError(mensagemDeErro(e));
    return;
  }
  if (typeof pasta === 'string' && pasta !== '') await abrirPasta(pasta);
}

export function setupBotoesDeAbrir() {
  const abrir = document.getElementById('btnOpen');
  if (abrir) abrir.addEventListener('click', () => openViaPicker());
  const abrirPastaBtn = document.getElementById('btnOpenFolder');
  if (abrirPastaBtn) {
    abrirPastaBtn.hidden = !hasNativeBridge();
    abrirPastaBtn.addEventListener('click', () => openFolderViaNative());
  }
}
