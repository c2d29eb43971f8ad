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
  'edicao', 'fila-de-abertura',
]);
const estado = await import(urlDoModulo('estado.js'));
const { showFile, closeTab } = await import(urlDoModulo('abas.js'));
const arvore = await import(urlDoModulo('tree.js'));
const { setupOpenWith } = await import(urlDoModulo('fila-de-abertura.js'));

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
  assert.deepEqual(relatos().at(-1), { roots: ['/p'], files: ['/p/a.md', '/p/b.txt'] });
  const enviados = relatos().length;

  // Activating another tab redraws the bar without changing the lists.
  const [primeira] = estado.tabs;
  (await import(urlDoModulo('abas.js'))).activateTabById(primeira.id);
  await assentar();
  assert.equal(relatos().length, enviados);

  await closeTab(primeira.id);
  await assentar();
  // Closing a folder changes the roots and redraws the tab bar at once.
  arvore.fecharPasta('/p');
  await assentar();
  assert.deepEqual(relatos().slice(enviados), [
    { roots: ['/p'], files: ['/p/b.txt'] },
    { roots: [], files: ['/p/b.txt'] },
  ]);
  for (const t of [...estado.tabs]) await closeTab(t.id);
  await assentar();
  assert.deepEqual(relatos().at(-1), { roots: [], files: [] });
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
