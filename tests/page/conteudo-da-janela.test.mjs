// The window's contents as the host keeps them: what the page reports when
// its tabs or its sidebar's folders change, and the note of a page loaded
// again after its process died.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'en-US' });
let ponte = instalarPonte({});
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag', 'doc-view', 'abas', 'editor-externo',
  'edicao', 'fila-de-abertura', 'leitura',
]);
const estado = await import(urlDoModulo('nucleo/estado.js'));
const { showFile, closeTab } = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const arvore = await import(urlDoModulo('funcionalidades/tree/tree.js'));
const { setupOpenWith } = await import(urlDoModulo('funcionalidades/fila-de-abertura/fila-de-abertura.js'));

const relatos = () => ponte.chamadas.filter((c) => c.cmd === 'kl_set_window_contents').map((c) => c.args);

async function abrir(path) {
  await showFile(path.split('/').pop(), 'x\n', { path, lastModified: 1, size: 2 });
}

test('tabs and folders are reported once per change, in their order, only when they changed', async () => {
  ponte = instalarPonte({ kl_set_window_contents: null, kl_read_dir: [], kl_set_recent_files: null });
  await abrir('/p/a.md');
  await abrir('/p/b.txt');
  // A tab without a file has nothing to give back.
  await showFile('Manual.md', '# m', {});
  await arvore.abrirPasta('/p');
  await assentar();
  // A tab without a file is on screen: none of the files is.
  assert.deepEqual(relatos().at(-1), { roots: ['/p'], files: ['/p/a.md', '/p/b.txt'], active: null });
  let enviados = relatos().length;

  // Activating another tab reports which file is on screen, once.
  const [primeira] = estado.tabs;
  const { activateTabById } = await import(urlDoModulo('funcionalidades/abas/abas.js'));
  activateTabById(primeira.id);
  await assentar();
  assert.deepEqual(relatos().slice(enviados), [{ roots: ['/p'], files: ['/p/a.md', '/p/b.txt'], active: '/p/a.md' }]);
  activateTabById(primeira.id);
  await assentar();
  enviados = relatos().length;

  await closeTab(primeira.id);
  await assentar();
  // Closing a folder changes the roots and redraws the tab bar at once.
  arvore.fecharPasta('/p');
  await assentar();
  assert.deepEqual(relatos().slice(enviados), [
    { roots: ['/p'], files: ['/p/b.txt'], active: '/p/b.txt' },
    { roots: [], files: ['/p/b.txt'], active: '/p/b.txt' },
  ]);
  for (const t of [...estado.tabs]) await closeTab(t.id);
  await assentar();
  assert.deepEqual(relatos().at(-1), { roots: [], files: [], active: null });
});

test('a report the host refused goes again with the next change', async () => {
  let recusar = true;
  ponte = instalarPonte({
    kl_set_window_contents: () => (recusar ? Promise.reject('indisponível') : Promise.resolve(null)),
    kl_set_recent_files: null,
  });
  await abrir('/q/um.md');
  await assentar();
  recusar = false;
  await abrir('/q/dois.md');
  await assentar();
  assert.deepEqual(relatos().map((r) => r.files), [['/q/um.md'], ['/q/um.md', '/q/dois.md']]);
  for (const t of [...estado.tabs]) await closeTab(t.id);
  await assentar();
});

test('a page loaded again reopens its tabs behind the screen and shows only the one that was on screen', async () => {
  const caminhos = Array.from({ length: 13 }, (_, i) => `/r/f${String(i + 1).padStart(2, '0')}.md`);
  const respostas = (reabertura) => ({
    kl_take_pending_files: caminhos,
    kl_take_open_refusals: [],
    kl_take_reopening: reabertura,
    kl_are_dirs: caminhos.map(() => false),
    kl_read_file: ({ path }) =>
      Promise.resolve({ path, name: path.split('/').pop(), text: '# ' + path + '\n', modified: 1, size: 9, hash: 'h' }),
    kl_set_window_contents: null,
    kl_set_recent_files: null,
    kl_log: null,
  });
  ponte = instalarPonte(respostas({ active: caminhos[4] }));
  const naTela = [];
  const titulos = [];
  const soltar = [
    estado.ouvir(estado.EVENTOS.documentoNaTela, ({ doc }) => naTela.push(doc ? doc.path : null)),
    estado.ouvir(estado.EVENTOS.documentoNaTela, () => titulos.push(document.title)),
  ];
  // A page of its own: its first drain is this one.
  const fila = await import(urlDoModulo('funcionalidades/fila-de-abertura/fila-de-abertura.js', 'reaberta'));
  await fila.drainPendingFiles();
  await assentar();
  for (const f of soltar) f();
  assert.deepEqual(estado.tabs.map((t) => t.path), caminhos);
  assert.equal(estado.activeTab.path, caminhos[4]);
  assert.deepEqual(naTela, [caminhos[4]], 'no other tab took the screen on the way');
  assert.deepEqual(titulos, ['f05.md — Kelvaro']);
  assert.match(document.getElementById('shell').textContent, /\/r\/f05\.md/);
  assert.equal(estado.tabs.filter((t) => t.domCache).length, 0, 'no other tab was laid out');
  assert.deepEqual(relatos().at(-1).active, caminhos[4]);
  for (const t of [...estado.tabs]) await closeTab(t.id);

  // Any later drain opens as it always did, one tab after the other.
  ponte = instalarPonte(respostas({ active: caminhos[4] }));
  naTela.length = 0;
  const outra = estado.ouvir(estado.EVENTOS.documentoNaTela, ({ doc }) => naTela.push(doc ? doc.path : null));
  await fila.drainPendingFiles();
  await assentar();
  outra();
  assert.equal(ponte.comandos().includes('kl_take_reopening'), false);
  assert.ok(naTela.length >= caminhos.length, 'each tab shown in turn');
  assert.equal(estado.activeTab.path, caminhos.at(-1));
  for (const t of [...estado.tabs]) await closeTab(t.id);
  await assentar();
});

test('a page loaded again after its process died says so', async () => {
  ponte = instalarPonte({ kl_take_pending_files: [], kl_take_open_refusals: [] });
  await setupOpenWith();
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://page-restarted');
  assert.ok(ouvinte, 'listened to');
  assert.deepEqual(ouvinte.options, { target: 'main' });
  ouvinte.handler({ payload: null });
  const nota = document.getElementById('klNote');
  assert.equal(
    nota.textContent,
    'This window’s page stopped and was loaded again. Unsaved changes come back from their last draft, if there is one.',
  );
  assert.ok(nota.classList.contains('show'));
});
