// Shared set-up of the page tests: the real shell parsed by jsdom, its window
// objects installed as the globals the page modules expect, and a stand-in
// for the framework objects the host injects.
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';
import { carregarArquivoDaPagina } from './bibliotecas.mjs';

export const APP = new URL('../../app/', import.meta.url);

export function lerApp(nome) {
  return readFileSync(fileURLToPath(new URL(nome, APP)), 'utf8');
}

// Every page module, by its path under app/ (its layer's folder, and a
// feature's own), the libraries built from the npm lock left out.
export function modulosDaPagina() {
  return readdirSync(fileURLToPath(APP), { recursive: true })
    .map((n) => String(n).split('\\').join('/'))
    .filter((n) => n.endsWith('.js') && !n.startsWith('vendor/'));
}

export function urlDoModulo(nome, variante) {
  const url = new URL(nome, APP);
  if (variante) url.search = '?' + variante;
  return url.href;
}

function definirGlobal(nome, valor) {
  Object.defineProperty(globalThis, nome, { value: valor, configurable: true, writable: true });
}

// Parses the shell without running its scripts and makes its window the
// page's globals. `idioma` is the web view's language.
export function montarPagina({ idioma = 'pt-BR', url = 'http://localhost/index.html' } = {}) {
  const dom = new JSDOM(lerApp('index.html'), { url, pretendToBeVisual: true });
  const { window } = dom;
  definirGlobal('window', window);
  definirGlobal('document', window.document);
  definirGlobal('localStorage', window.localStorage);
  definirGlobal('ResizeObserver', undefined);
  usarIdioma(idioma);
  carregarScriptsDaPagina(window);
  return dom;
}

// What the editor component needs of a browser that jsdom does not give the
// module scope by itself; after montarPagina.
export function paraOEditor() {
  for (const nome of ['MutationObserver', 'requestAnimationFrame', 'cancelAnimationFrame', 'getComputedStyle', 'Window', 'Element', 'Node', 'HTMLElement']) {
    if (!(nome in globalThis)) globalThis[nome] = window[nome];
  }
  window.Range.prototype.getClientRects = () => [];
  window.Range.prototype.getBoundingClientRect = () => ({ left: 0, right: 0, top: 0, bottom: 0, width: 0, height: 0 });
  if (typeof window.Element.prototype.scrollIntoView !== 'function') window.Element.prototype.scrollIntoView = () => {};
  Object.defineProperty(document, 'hidden', { value: false, configurable: true });
}

// jsdom fetches no script: a library script the page inserts is answered as
// the browser would, by the library appearing and the element's load event,
// in a later task.
function carregarScriptsDaPagina(window) {
  const observador = new window.MutationObserver((mudancas) => {
    for (const m of mudancas) {
      for (const no of m.addedNodes) {
        if (no.nodeName !== 'SCRIPT' || !/^vendor\//.test(no.getAttribute('src') || '')) continue;
        setTimeout(() => {
          carregarArquivoDaPagina(no.getAttribute('src'));
          no.dispatchEvent(new window.Event('load'));
        }, 0);
      }
    }
  });
  observador.observe(window.document.head, { childList: true });
}

export function usarIdioma(idioma) {
  definirGlobal('navigator', {
    language: idioma,
    languages: idioma ? [idioma] : [],
    platform: 'Linux x86_64',
    userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)',
  });
}

// The framework's page objects. `respostas` maps a command to its answer: a
// value resolves, a function is called with the arguments and its result
// returned as is (so it may throw or hand back any promise); a command
// without an entry is refused the way the host refuses unknown commands.
export function instalarPonte(respostas = {}, { rotulo = 'main' } = {}) {
  const chamadas = [];
  const ouvintes = [];
  window.__VITRAL__ = {
    core: {
      invoke(cmd, args) {
        chamadas.push({ cmd, args });
        if (!Object.hasOwn(respostas, cmd)) return Promise.reject(`Command ${cmd} not found`);
        const r = respostas[cmd];
        return typeof r === 'function' ? r(args) : Promise.resolve(r);
      },
    },
    event: {
      listen(event, handler, options) {
        ouvintes.push({ event, handler, options, nArgs: arguments.length });
        return Promise.resolve(() => {});
      },
      emit: () => Promise.resolve(),
      emitTo: () => Promise.resolve(),
    },
  };
  window.__VITRAL_INTERNALS__ =
    rotulo === undefined
      ? undefined
      : { metadata: { currentWindow: { label: rotulo }, currentWebview: { label: rotulo } } };
  return { chamadas, ouvintes, comandos: () => chamadas.map((c) => c.cmd) };
}

// The page's own wiring (translation and every feature's listeners), as the
// boot does it before anything that talks to the host; importing a module
// wires nothing.
export async function ligarPagina() {
  const { setupPagina } = await import(urlDoModulo('topo/montar-pagina.js'));
  setupPagina();
}

// The core and the named features only, wired in the page's order. A test
// that reaches a feature it did not name fails on "gancho sem dono": the
// list is the test's real dependencies.
export async function ligarFuncionalidades(nomes) {
  const m = await import(urlDoModulo('topo/montar-pagina.js'));
  m.ligarFuncionalidades(nomes);
}

// Lets every pending promise continuation run, however deep the chain;
// nothing here depends on the clock.
export async function assentar(voltas = 20) {
  for (let i = 0; i < voltas; i++) await new Promise((r) => setImmediate(r));
}
