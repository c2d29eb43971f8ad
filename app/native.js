// The page's bridge to the host. Every other module reaches the host through
// the functions here; the framework's page objects (window.__VITRAL__ and
// window.__VITRAL_INTERNALS__) are injected into the top frame before any
// page script runs.

import { tr } from './i18n.js';
import { flashNote } from './links-ctx-copy.js';
import { showError } from './doc-view.js';
import { showFile } from './tabs.js';

// How many file names the refusal note lists per group before it counts the
// rest.
export const NOMES_NA_NOTA = 3;

// Twice the ordinary note: the sentence carries file names and arrives
// together with a freshly opened window.
const NOTA_DE_RECUSA_MS = 8000;

// ---------------------------------------------------------------------------
// Services that belong to the document view, the tab bar and the opening road
// of files. Minimal versions live here until those modules exist; each keeps
// the contract its real counterpart will honour, so callers below need not
// change when they are swapped for imports.

function shortNameOf(caminho) {
  const texto = String(caminho ?? '');
  // Host paths are POSIX: "\" is an ordinary name character there.
  const ultimo = texto.split('/').pop();
  return ultimo === '' ? texto : ultimo;
}

// Menu item id → page action. Filled as the menu actions arrive.
const MENU_ACOES = Object.freeze({});

// stand-in until the reading road lands: each path is read and shown in
// turn; the window is shown once the first document is painted.
async function abrirCaminhos(caminhos, { aoPintar } = {}) {
  const pintar = typeof aoPintar === 'function' ? aoPintar : () => {};
  for (const caminho of caminhos) {
    try {
      const f = await invokeNative('kl_read_file', { path: caminho });
      if (!f || typeof f.text !== 'string') throw new Error(tr('err.readEmpty'));
      await showFile(f.name, f.text, {
        path: f.path, size: f.size, encoding: f.encoding, hash: f.hash, lastModified: f.modified,
        decodePerda: f.decode_perda,
      });
    } catch (e) {
      showError(mensagemDeErro(e));
    }
    pintar();
  }
  pintar();
}

// stand-ins until the reading road lands
export function posicaoDeLeitura() {
  return null;
}

export function rolarParaLinhaDeLeitura() {
  return false;
}

// ---------------------------------------------------------------------------
// Calls and events

function vitral() {
  return typeof window === 'undefined' ? undefined : window.__VITRAL__;
}

export function hasNativeBridge() {
  const v = vitral();
  return !!v && !!v.core && typeof v.core.invoke === 'function';
}

export function ponteAtiva() {
  return hasNativeBridge();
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
    const id = await invokeNative('kl_take_pending_action');
    if (typeof id === 'string' && Object.hasOwn(MENU_ACOES, id)) await MENU_ACOES[id]();
  } catch {
    // nothing to run
  }
}
