// The page's libraries as the page loads them: highlight.js with its extra
// grammars and marked as classic scripts, DOMPurify bound to the page's window.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import vm from 'node:vm';
import createDOMPurify from 'dompurify';
import * as markedNs from 'marked';

const require = createRequire(import.meta.url);
const HLJS = '@highlightjs/cdn-assets';
const EXTRAS = ['ada', 'applescript', 'asciidoc', 'awk', 'clojure', 'cmake', 'crystal', 'd', 'dart', 'delphi',
  'dockerfile', 'dos', 'elixir', 'elm', 'erb', 'erlang', 'fortran', 'fsharp', 'glsl', 'gml', 'groovy', 'haskell',
  'julia', 'latex', 'nim', 'nix', 'ocaml', 'pgsql', 'powershell', 'properties', 'protobuf', 'scala', 'stylus', 'tcl',
  'vala', 'vbscript', 'verilog', 'vhdl', 'x86asm'];

function rodar(caminho) {
  vm.runInThisContext(readFileSync(require.resolve(caminho), 'utf8'), { filename: caminho });
}

export function carregarBibliotecas() {
  for (const src of Object.keys(ARQUIVOS_DA_PAGINA)) carregarArquivoDaPagina(src);
}

// Each file of the page's vendor folder, as the page's script element loads it.
const ARQUIVOS_DA_PAGINA = {
  'vendor/marked.min.js': () => {
    globalThis.marked = markedNs;
  },
  'vendor/purify.min.js': () => {
    globalThis.DOMPurify = createDOMPurify(window);
    for (const nome of ['NodeFilter', 'Node', 'Element', 'Range', 'CSS']) {
      if (window[nome] !== undefined) globalThis[nome] = window[nome];
    }
  },
  'vendor/highlight.min.js': () => {
    if (!globalThis.hljs) rodar(`${HLJS}/highlight.min.js`);
  },
  'vendor/highlight-languages.min.js': () => {
    if (!globalThis.hljs.getLanguage(EXTRAS[0])) for (const g of EXTRAS) rodar(`${HLJS}/languages/${g}.min.js`);
  },
};

export function carregarArquivoDaPagina(src) {
  const carregar = ARQUIVOS_DA_PAGINA[src];
  if (!carregar) throw new Error('no such page library: ' + src);
  carregar();
}
