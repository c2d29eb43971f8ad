// The renderers' libraries: marked, DOMPurify, highlight.js and its grammars.
// They are 390 KB of script that nothing at start-up uses; parsed in the head
// they held the page's own modules back by ~90 ms on a machine without a GPU.
// They are loaded once, in the shell's order, when the first document needs
// them: a start with files asks for them as soon as the first read is on its
// way, so they are parsed while the host reads; an empty window asks for them
// after its first frame.

const ARQUIVOS = [
  'vendor/marked.min.js',
  'vendor/purify.min.js',
  'vendor/highlight.min.js',
  'vendor/highlight-languages.min.js',
];

let carga = null;
let terminada = false;

function presentes() {
  return !!(globalThis.marked && globalThis.DOMPurify && globalThis.hljs);
}

// True once the renderers can run: the libraries are there, or their load
// ended (a file that failed to load is reported, and rendering fails as it
// would with a broken library, rather than waiting forever).
export function bibliotecasProntas() {
  return terminada || presentes();
}

// Plain text is written without any of them.
export function precisaDasBibliotecas(kind) {
  return kind !== 'text';
}

function carregarArquivo(src) {
  return new Promise((resolver) => {
    const s = document.createElement('script');
    s.src = src;
    // Dynamically inserted scripts run in insertion order only when not async.
    s.async = false;
    s.addEventListener('load', () => resolver(), { once: true });
    s.addEventListener('error', () => {
      console.error('Kelvaro: a biblioteca não carregou: ' + src);
      resolver();
    }, { once: true });
    document.head.appendChild(s);
  });
}

export function carregarBibliotecas() {
  if (!carga) {
    if (presentes() || typeof document === 'undefined') {
      carga = Promise.resolve();
    } else {
      carga = Promise.all(ARQUIVOS.map(carregarArquivo)).then(() => undefined);
    }
    carga.then(() => {
      terminada = true;
    });
  }
  return carga;
}

// After the frame the window first shows: the parse would otherwise delay it.
export function carregarBibliotecasDepoisDoPrimeiroQuadro() {
  if (carga) return;
  if (typeof requestAnimationFrame !== 'function') {
    setTimeout(carregarBibliotecas, 0);
    return;
  }
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(carregarBibliotecas, 0)));
}
