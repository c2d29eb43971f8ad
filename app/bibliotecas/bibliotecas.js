// The renderers' libraries: marked, DOMPurify, highlight.js and its grammars.
// They are 390 KB of script that nothing at start-up uses; parsed in the head
// they held the page's own modules back by ~90 ms on a machine without a GPU.
// They are loaded once, in the shell's order, when the first document needs
// them: a start with files asks for them as soon as the first read is on its
// way, so they are parsed while the host reads; an empty window asks for them
// after its first frame. Source needs only the highlighter, so a start with a
// source file does not wait for the Markdown pair.

const GRUPOS = {
  markdown: {
    arquivos: ['vendor/marked.min.js', 'vendor/purify.min.js'],
    presente: () => !!(globalThis.marked && globalThis.DOMPurify),
  },
  realce: {
    arquivos: ['vendor/highlight.min.js', 'vendor/highlight-languages.min.js'],
    presente: () => !!globalThis.hljs,
  },
};

// Every group, in the order the shell loads them; each kind of document
// names those it is written with (tipos-de-documento.js).
export const GRUPOS_DE_BIBLIOTECAS = Object.freeze(Object.keys(GRUPOS));

const cargas = new Map();
const terminados = new Set();

// True once the renderers that need these groups can run: their libraries are
// there, or their load ended (a file that failed to load is reported, and
// rendering fails as it would with a broken library, rather than waiting
// forever).
export function bibliotecasProntas(grupos = GRUPOS_DE_BIBLIOTECAS) {
  return grupos.every((g) => terminados.has(g) || GRUPOS[g].presente());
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

function carregarGrupo(nome) {
  let carga = cargas.get(nome);
  if (!carga) {
    const grupo = GRUPOS[nome];
    carga = grupo.presente() || typeof document === 'undefined'
      ? Promise.resolve()
      : Promise.all(grupo.arquivos.map(carregarArquivo)).then(() => undefined);
    carga.then(() => terminados.add(nome));
    cargas.set(nome, carga);
  }
  return carga;
}

export function carregarBibliotecas(grupos = GRUPOS_DE_BIBLIOTECAS) {
  return Promise.all(grupos.map(carregarGrupo)).then(() => undefined);
}

// An empty window loads them when the reader first acts on it (a drag over
// it included), after its first frame: a window left waiting keeps the
// memory of four parsed libraries it may never use, while a file the reader
// then brings finds them ready or on their way. Files on the way ask for
// them themselves.
export function carregarBibliotecasNaPrimeiraAcao(aoAgir) {
  const carregar = () => carregarBibliotecas();
  aoAgir(() => {
    if (typeof requestAnimationFrame !== 'function') setTimeout(carregar, 0);
    else requestAnimationFrame(() => setTimeout(carregar, 0));
  });
}
