// The renderers' libraries are not in the shell: a start with a file asks for
// them once its first read is on its way, and a document that needs them
// waits for them instead of failing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

const TEXTOS = {
  '/w/a.cpp': 'int main() { return 0; }\n',
  '/w/notas.txt': 'notas\n',
  '/w/b.md': '# Título\n\n```js\nlet x = 1;\n```\n',
};

montarPagina();
const ponte = instalarPonte({
  kl_are_dirs: ({ paths }) => Promise.resolve(paths.map(() => false)),
  kl_read_file: ({ path }) => Promise.resolve({ name: path.split('/').pop(), path, text: TEXTOS[path], size: 25, modified: 1, hash: 'h' }),
  kl_stat: () => Promise.resolve({ modified: 1, size: 25 }),
  kl_set_recent_files: null,
  kl_take_pending_files: ['/w/a.cpp', '/w/notas.txt'],
  kl_take_open_refusals: [],
});
new window.MutationObserver((mudancas) => {
  for (const m of mudancas) {
    for (const no of m.addedNodes) {
      if (no.nodeName === 'SCRIPT') ponte.chamadas.push({ cmd: 'script:' + no.getAttribute('src') });
    }
  }
}).observe(document.head, { childList: true });

const notas = await import(urlDoModulo('nucleo/notas.js'));
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const filaDeAbertura = await import(urlDoModulo('funcionalidades/fila-de-abertura/fila-de-abertura.js'));
const leitura = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag', 'copiar', 'doc-view', 'leitura',
  'abas', 'editor-externo', 'edicao', 'fila-de-abertura',
]);

test('a start with a code file reads it first, loads the highlighter meanwhile and shows it highlighted', async () => {
  assert.equal(globalThis.hljs, undefined);
  let pintou = 0;
  await filaDeAbertura.drainPendingFiles({ aoPintar: () => pintou++ });
  await assentar();
  const ordem = ponte.comandos();
  const primeiraLeitura = ordem.indexOf('kl_read_file');
  const primeiroScript = ordem.findIndex((c) => c.startsWith('script:'));
  assert.ok(primeiraLeitura >= 0 && primeiroScript > primeiraLeitura, ordem.join(' '));
  // Source needs only the highlighter.
  assert.deepEqual(ordem.filter((c) => c.startsWith('script:')), [
    'script:vendor/highlight.min.js', 'script:vendor/highlight-languages.min.js',
  ]);
  assert.equal(pintou, 1);
  // The text file was shown last; the code file before it is highlighted.
  assert.equal(estado.activeTab.name, 'notas.txt');
  abas.activateTabById(estado.tabs.find((t) => t.name === 'a.cpp').id);
  await assentar();
  assert.ok(document.querySelector('#shell .code-line[data-ln="1"] .hljs-keyword'));
});

test('a Markdown file opened later brings the Markdown pair, and the highlighter is not loaded twice', async () => {
  await leitura.abrirCaminhos(['/w/b.md']);
  await assentar();
  assert.deepEqual(ponte.comandos().filter((c) => c.startsWith('script:')), [
    'script:vendor/highlight.min.js', 'script:vendor/highlight-languages.min.js',
    'script:vendor/marked.min.js', 'script:vendor/purify.min.js',
  ]);
  assert.equal(estado.activeTab.name, 'b.md');
  assert.equal(document.querySelector('#shell h1').textContent, 'Título');
  assert.ok(document.querySelector('#shell pre code .hljs-keyword'));
});
