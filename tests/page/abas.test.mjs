// The tab model and the tab bar.
import { test } from 'node:test';
import v8 from 'node:v8';
import vm from 'node:vm';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
// Documents render for real: the page's libraries are loaded as the page loads them.
carregarBibliotecas();
instalarPonte({ kl_set_recent_files: null, kl_close_window: null });
const estado = await import(urlDoModulo('nucleo/estado.js'));
const preferencias = await import(urlDoModulo('nucleo/preferencias.js'));
const { closeFile } = await import(urlDoModulo('funcionalidades/abas/abas.js'));
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag', 'doc-view', 'leitura', 'abas',
  'editor-externo', 'edicao',
]);
const {
  showFile,
  closeTab,
  activateTabById,
  rotulosDasAbas,
  corteDoRotulo,
  renderTabs,
  pedirAba,
  abaPedida,
  ATRASO_NA_FILA_MS,
  SOSSEGO_DA_FILA_MS,
} = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const { TETO_ABAS } = estado;

const nota = () => document.getElementById('klNote');
const barra = () => document.getElementById('tabbar');
// Frames as the page has them, for the switches the keyboard asks for.
globalThis.requestAnimationFrame = window.requestAnimationFrame.bind(window);
globalThis.cancelAnimationFrame = window.cancelAnimationFrame.bind(window);
const quadro = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const shell = () => document.getElementById('shell');
v8.setFlagsFromString('--expose-gc');
const coletar = vm.runInNewContext('gc');

function recomecar() {
  closeFile();
  nota().textContent = '';
}

async function abrir(path, text = 'x\n') {
  await showFile(path.split('/').pop(), text, { path, lastModified: 1, size: text.length });
  return estado.tabs.find((t) => t.path === path);
}

test('labels: base names, grown by the shortest distinguishing path suffix', () => {
  const aba = (path, name = path.split('/').pop()) => ({ path, name });
  const casos = [
    [['/x/docs/README.md', '/y/docs/README.md', '/z/README.md'], ['x/docs/README.md', 'y/docs/README.md', 'z/README.md']],
    [['/p/a.md', '/p/b.md'], ['a.md', 'b.md']],
    [['/p/a/index.js', '/p/b/index.js', '/p/c.js'], ['a/index.js', 'b/index.js', 'c.js']],
    // Different depths: each tab stops at its own.
    [['/index.js', '/src/index.js'], ['index.js', 'src/index.js']],
    // "\" is part of a name on this system.
    [['/x/a\\b.md', '/y/a\\b.md'], ['x/a\\b.md', 'y/a\\b.md']],
  ];
  for (const [paths, esperado] of casos) {
    const lista = paths.map((p) => aba(p));
    const rotulos = rotulosDasAbas(lista);
    assert.deepEqual(lista.map((t) => rotulos.get(t)), esperado, paths.join(' '));
  }
  // Tabs without a path fall back to their names.
  const manual = { path: null, name: 'Manual do Kelvaro.md' };
  assert.equal(rotulosDasAbas([manual]).get(manual), 'Manual do Kelvaro.md');
  assert.equal(corteDoRotulo('x/docs/README.md'), 6);
  assert.equal(corteDoRotulo('a\\b.md'), -1);
});

test('the bar draws labels in two parts, a reload button only for files, and hides with no tab', async () => {
  recomecar();
  await abrir('/x/docs/README.md');
  await abrir('/y/docs/README.md');
  await showFile('Manual do Kelvaro.md', '# manual', {});
  const nomes = [...barra().querySelectorAll('.tab-name')];
  assert.deepEqual(nomes.map((n) => n.textContent), ['x/docs/README.md', 'y/docs/README.md', 'Manual do Kelvaro.md']);
  assert.equal(nomes[0].querySelector('.tab-dir').textContent, 'x/docs');
  assert.equal(nomes[0].querySelector('.tab-base').textContent, '/README.md');
  assert.ok(!nomes[2].classList.contains('has-dir'));
  assert.equal(barra().querySelectorAll('.tab-reload').length, 2);
  assert.equal(barra().querySelector('.tab-close').getAttribute('aria-label'), 'Fechar x/docs/README.md');
  const ativa = barra().querySelector('.tab.is-active');
  assert.equal(ativa.getAttribute('aria-selected'), 'true');
  assert.equal(ativa.tabIndex, 0);
  assert.equal(barra().querySelectorAll('.tab[tabindex="0"]').length, 1);
  assert.equal(barra().hidden, false);
  assert.ok(document.body.classList.contains('has-tabs'));
  // Without overflow neither arrow shows.
  assert.ok([...barra().querySelectorAll('.tab-nav')].every((s) => s.hidden));

  for (const t of [...estado.tabs]) await closeTab(t.id);
  assert.equal(barra().hidden, true);
  assert.equal(barra().children.length, 0);
  assert.ok(!document.body.classList.contains('has-tabs'));
  assert.ok(shell().querySelector('#dropzone'));
});

test('one tab per path: reopening refreshes, the name plays no part, tabs without a path match by name', async () => {
  recomecar();
  const a = await abrir('/x/README.md', 'um\n');
  await abrir('/y/README.md');
  assert.equal(estado.tabs.length, 2);
  a.dobras.folds = { 1: true };
  await abrir('/x/README.md', 'um\n');
  assert.equal(estado.tabs.length, 2);
  assert.deepEqual(a.dobras.folds, { 1: true }, 'unchanged text keeps the folds');
  await abrir('/x/README.md', 'dois\n');
  assert.equal(a.text, 'dois\n');
  assert.equal(a.dobras.folds, null, 'a new text drops the folds');
  assert.equal(estado.activeTab, a);
  await showFile('Manual do Kelvaro.md', 'm1', {});
  await showFile('Manual do Kelvaro.md', 'm2', {});
  assert.equal(estado.tabs.length, 3);
  assert.equal(estado.activeTab.text, 'm2');
  assert.equal(estado.activeTab.path, null);
});

test('closing: the right neighbour, then the left one at the end; a background tab leaves the active one', async () => {
  recomecar();
  const [a, b, c, d] = [await abrir('/t/a'), await abrir('/t/b'), await abrir('/t/c'), await abrir('/t/d')];
  activateTabById(b.id);
  await closeTab(b.id);
  assert.equal(estado.activeTab, c);
  await closeTab(d.id);
  assert.equal(estado.activeTab, c);
  await closeTab(c.id);
  assert.equal(estado.activeTab, a);
  await closeTab(999);
  assert.deepEqual(estado.tabs, [a]);
  await closeTab(a.id);
  assert.equal(estado.activeTab, null);
  assert.equal(estado.currentDoc, null);
  assert.equal(document.getElementById('printBtn').hidden, true);
});

test('the render cache keeps the two most recently left documents', async (t) => {
  recomecar();
  // A clock that always moves, so the order of use is unambiguous.
  let agora = 0;
  t.mock.method(Date, 'now', () => ++agora);
  const lista = [await abrir('/c/1'), await abrir('/c/2'), await abrir('/c/3'), await abrir('/c/4')];
  for (const aba of lista) activateTabById(aba.id);
  assert.deepEqual(lista.map((t) => !!t.domCache), [false, true, true, false]);
  const vivo = lista[2].domCache.firstChild;
  activateTabById(lista[2].id);
  assert.equal(shell().firstChild, vivo, 'the cached document comes back live, not rendered again');
  assert.equal(lista[2].domCache, null);
  // A document dropped from the cache is gone, though its tab stays open:
  // nothing else holds its elements.
  const guardada = lista.find((t) => t.domCache);
  const largado = new WeakRef(guardada.domCache);
  for (const outra of lista.filter((t) => t !== guardada && t !== estado.activeTab)) activateTabById(outra.id);
  assert.equal(guardada.domCache, null);
  await new Promise((r) => setTimeout(r, 0));
  coletar();
  assert.equal(largado.deref(), undefined, 'the dropped document is collected');
});

test('a large text shows "Abrindo…" for two frames before it renders', async () => {
  recomecar();
  await abrir('/g/pequeno.txt', 'a\n'.repeat(4999));
  assert.ok(shell().querySelector('.render'));
  const abertura = abrir('/g/grande.txt', 'a\n'.repeat(5000));
  assert.equal(shell().querySelector('.state h2').textContent, 'Abrindo grande.txt…');
  await abertura;
  assert.equal(estado.currentDoc.path, '/g/grande.txt');
  // The tab that was shown went into the cache before the placeholder.
  assert.ok(estado.tabs[0].domCache);
});

test('ceilings: 30 tabs, one running count per batch of refusals, refreshes always pass', async (t) => {
  recomecar();
  let agora = 1_000_000;
  t.mock.method(Date, 'now', () => agora);
  const aviso = t.mock.method(console, 'warn', () => {});
  for (let i = 1; i <= TETO_ABAS; i++) await abrir(`/teto/${i}.txt`);
  assert.equal(estado.tabs.length, 30);
  const selo = barra().querySelector('.tab-full');
  assert.equal(selo.textContent, '⚠30/30');
  assert.equal(selo.getAttribute('role'), 'status');

  for (let i = 0; i < 5; i++) {
    agora += 1500;
    await abrir(`/teto/extra-${i}.txt`);
  }
  assert.equal(estado.tabs.length, 30);
  assert.equal(nota().textContent, '5 arquivo(s) não aberto(s) — limite de 30 abas. Feche abas para abrir mais.');
  assert.ok(nota().classList.contains('is-erro'));
  assert.equal(aviso.mock.callCount(), 5);
  assert.deepEqual(aviso.mock.calls[0].arguments, ['Kelvaro: abertura bloqueada pelo teto de abas:', 'extra-0.txt']);
  agora += 2001;
  await abrir('/teto/tarde.txt');
  assert.match(nota().textContent, /^1 arquivo/);

  await abrir('/teto/7.txt', 'novo texto\n');
  assert.equal(estado.activeTab.path, '/teto/7.txt');
  assert.equal(estado.activeTab.text, 'novo texto\n');

  await closeTab(estado.tabs[0].id);
  assert.equal(barra().querySelector('.tab-full'), null);
});

test('the text budget counts every open text; exactly at it still opens', async (t) => {
  recomecar();
  t.mock.method(console, 'warn', () => {});
  const grande = await abrir('/orc/grande.log', 'g'.repeat(90 * 1048576));
  assert.ok(grande);
  await abrir('/orc/demais.txt', 'd'.repeat(6 * 1048576 + 1));
  assert.equal(estado.tabs.length, 1);
  await abrir('/orc/cabe.txt', 'c'.repeat(6 * 1048576));
  assert.equal(estado.tabs.length, 2);
});

test('keys on the bar move the focus around without showing another document', async () => {
  recomecar();
  const [a, , c] = [await abrir('/k/a'), await abrir('/k/b'), await abrir('/k/c')];
  const tecla = (el, key) => el.dispatchEvent(new window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  let foco = barra().querySelector('.tab.is-active');
  foco.focus();
  tecla(foco, 'ArrowRight');
  assert.equal(document.activeElement.dataset.id, String(a.id), 'wraps to the first');
  tecla(document.activeElement, 'End');
  assert.equal(document.activeElement.dataset.id, String(c.id));
  tecla(document.activeElement, 'Home');
  assert.equal(estado.activeTab, c);
  foco = document.activeElement;
  assert.equal(foco.tabIndex, 0);
  tecla(foco, 'Enter');
  assert.equal(estado.activeTab, a);
  assert.equal(document.activeElement, barra().querySelector('.tab.is-active'));
});

test('clicks: a tab shows it, a reload button re-reads in the background, a close button closes', async () => {
  recomecar();
  const ponte = instalarPonte({
    kl_set_recent_files: null,
    kl_read_file: ({ path }) => Promise.resolve({ name: 'a', path, text: 'novo\n', modified: 9, size: 5, hash: 'n' }),
  });
  const [a, b] = [await abrir('/cl/a'), await abrir('/cl/b')];
  barra().querySelector(`.tab-reload[data-reload="${a.id}"]`).click();
  await assentar();
  // Opening the two files also loaded their marks and told the host the
  // window's tabs; the reload reads the disk once.
  const leituras = ponte.chamadas.filter((c) => !c.cmd.startsWith('kl_marks_') && c.cmd !== 'kl_set_window_contents');
  assert.deepEqual(leituras.map((c) => [c.cmd, c.args?.path]), [['kl_read_file', '/cl/a']]);
  assert.equal(a.text, 'novo\n');
  assert.equal(estado.activeTab, b);
  barra().querySelector(`.tab[data-id="${a.id}"] .tab-name`).click();
  assert.equal(estado.activeTab, a);
  barra().querySelector(`.tab-close[data-close="${a.id}"]`).click();
  await assentar();
  assert.deepEqual(estado.tabs, [b]);
});

test('closing the last tab puts the start screen back with the recent files before the close is heard', async () => {
  recomecar();
  localStorage.setItem('kl-recentes', JSON.stringify(['/r/um.md', '/r/dois.md']));
  instalarPonte({ kl_set_recent_files: null, kl_are_dirs: [false, false] });
  const t = await abrir('/r/um.md');
  let visto = null;
  const parar = estado.ouvir(estado.EVENTOS.abaFechada, ({ restantes }) => {
    visto = {
      restantes,
      inicio: !!shell().querySelector('#dropzone'),
      recentes: [...shell().querySelectorAll('#recentsList .recent-name')].map((el) => el.textContent),
    };
  });
  try {
    await closeTab(t.id);
  } finally {
    parar();
    localStorage.removeItem('kl-recentes');
  }
  assert.deepEqual(visto, { restantes: 0, inicio: true, recentes: ['um.md', 'dois.md'] });
  assert.equal(document.getElementById('recents').hidden, false);
});

test('switching tabs from the keyboard draws the bar with the switch, at the next frame', async () => {
  recomecar();
  const a = await abrir('/k/a');
  const b = await abrir('/k/b');
  const { stepTab } = await import(urlDoModulo('funcionalidades/atalhos/atalhos.js'));
  const ativa = () => Number(barra().querySelector('.tab.is-active').dataset.id);
  assert.equal(ativa(), b.id);
  stepTab(1);
  await quadro();
  assert.equal(estado.activeTab, a);
  assert.equal(ativa(), a.id);
  stepTab(-1);
  await quadro();
  assert.equal(ativa(), b.id);
});

test('a burst of switches shows only where it stops; a press that waited for the page waits for the others', async (t) => {
  recomecar();
  const lista = [];
  for (const n of ['a', 'b', 'c', 'd', 'e']) lista.push(await abrir('/r/' + n));
  activateTabById(lista[0].id);
  await quadro();
  const { stepTab } = await import(urlDoModulo('funcionalidades/atalhos/atalhos.js'));
  const mostradas = [];
  const parar = estado.ouvir(estado.EVENTOS.documentoNaTela, ({ doc }) => mostradas.push(doc && doc.path));
  t.after(parar);

  // Presses before a frame: each steps from the last one asked for, and the
  // frame shows only the last.
  for (let i = 0; i < 3; i++) stepTab(1);
  assert.equal(estado.activeTab, lista[0], 'nothing is shown before the frame');
  assert.equal(abaPedida(), lista[3]);
  await quadro();
  assert.equal(estado.activeTab, lista[3]);
  assert.deepEqual(mostradas, ['/r/d']);

  // Presses that waited in the queue: none is served while they keep coming.
  mostradas.length = 0;
  for (const i of [4, 0, 1, 2]) {
    pedirAba(lista[i], ATRASO_NA_FILA_MS + 50);
    await quadro();
    await quadro();
  }
  assert.deepEqual(mostradas, [], 'the backlog shows nothing while it drains');
  await new Promise((r) => setTimeout(r, SOSSEGO_DA_FILA_MS + 20));
  await quadro();
  assert.deepEqual(mostradas, ['/r/c'], 'once the presses stop, only the last');
  assert.equal(estado.activeTab, lista[2]);

  // A press that did not wait ends the backlog at once.
  mostradas.length = 0;
  pedirAba(lista[1], ATRASO_NA_FILA_MS + 50);
  pedirAba(lista[3], 0);
  await quadro();
  assert.deepEqual(mostradas, ['/r/d']);

  // A tab shown another way (a click) ends a switch still asked for.
  mostradas.length = 0;
  pedirAba(lista[4], 0);
  activateTabById(lista[0].id);
  await quadro();
  await new Promise((r) => setTimeout(r, 120));
  assert.equal(estado.activeTab, lista[0]);
  assert.deepEqual(mostradas, ['/r/a']);
});

test('closing the last tab asks the host to close the window only with the switch on', async () => {
  recomecar();
  const ponte = instalarPonte({ kl_set_recent_files: null, kl_close_window: null });
  let t = await abrir('/w/a');
  await closeTab(t.id);
  await assentar();
  assert.ok(!ponte.comandos().includes('kl_close_window'));
  preferencias.setCloseOnLastTab(true);
  t = await abrir('/w/a');
  await closeTab(t.id);
  await assentar();
  assert.ok(ponte.comandos().includes('kl_close_window'));
  assert.ok(shell().querySelector('#dropzone'), 'the start screen comes first');
  preferencias.setCloseOnLastTab(false);
  renderTabs();
});
