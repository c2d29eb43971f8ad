// Zoom, the recent list and the manual tab.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
let ponte = instalarPonte({ kl_set_recent_files: null });
const chrome = await import(urlDoModulo('funcionalidades/chrome/chrome.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
await ligarFuncionalidades([
  'folding', 'tema', 'sumario', 'settings', 'marcas', 'atalhos', 'chrome', 'tree', 'doc-view', 'leitura',
  'abas', 'editor-externo', 'edicao',
]);
const { applyZoom, lerRecentes, anotarRecente, esquecerRecente, renderRecentes, abrirRecenteDoMenu, sincronizarMenuRecentes, aplicarVersaoNoManual, prepararManual } = chrome;

const campo = () => document.getElementById('zoomValue');
const shell = () => document.getElementById('shell');

test('zoom: clamped to 60–200 %, two decimals, tenths without drift, stored for every window', () => {
  const casos = [
    [1, 1, '100%'],
    [0.3, 0.6, '60%'],
    [5, 2, '200%'],
    [1.234, 1.23, '123%'],
    [1.006, 1.01, '101%'],
    [Number.NaN, 1, '100%'],
  ];
  for (const [z, esperado, rotulo] of casos) {
    applyZoom(z);
    assert.equal(chrome.zoom, esperado, String(z));
    assert.equal(campo().value, rotulo);
    assert.equal(shell().style.zoom, String(esperado));
    assert.equal(shell().style.getPropertyValue('--zoom-inverso'), String(1 / esperado));
    assert.equal(localStorage.getItem('kl-zoom'), String(esperado));
  }
  applyZoom(1);
  for (let i = 0; i < 5; i++) document.getElementById('zoomIn').click();
  assert.equal(chrome.zoom, 1.5);
  for (let i = 0; i < 20; i++) document.getElementById('zoomOut').click();
  assert.equal(chrome.zoom, 0.6);
});

test('zoom field: typed digits commit, keys step and restore', () => {
  applyZoom(1);
  const digitar = (texto) => {
    campo().value = texto;
    campo().dispatchEvent(new window.Event('blur'));
    return chrome.zoom;
  };
  assert.equal(digitar('150%'), 1.5);
  assert.equal(digitar('x150'), 1.5);
  assert.equal(digitar('5'), 0.6);
  assert.equal(digitar('500'), 2);
  assert.equal(digitar('abc'), 2);
  assert.equal(campo().value, '200%');

  const tecla = (key) => {
    const ev = new window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    campo().dispatchEvent(ev);
    return ev;
  };
  assert.ok(tecla('ArrowUp').defaultPrevented);
  assert.equal(chrome.zoom, 2, 'ArrowUp at 200 % stays');
  tecla('ArrowDown');
  assert.equal(chrome.zoom, 1.9);
  campo().value = '77';
  const esc = tecla('Escape');
  assert.ok(esc.defaultPrevented);
  assert.equal(campo().value, '190%');
  assert.equal(chrome.zoom, 1.9);
});

test('recent list reader: only non-empty texts of a stored array', () => {
  const casos = [
    [null, []],
    ['["/a.md","/b"]', ['/a.md', '/b']],
    ['["/a.md", 3, "", null, "/c"]', ['/a.md', '/c']],
    ['{"0":"/a"}', []],
    ['"/a.md"', []],
    ['[não é json', []],
  ];
  for (const [bruto, esperado] of casos) {
    if (bruto === null) localStorage.removeItem('kl-recentes');
    else localStorage.setItem('kl-recentes', bruto);
    assert.deepEqual(lerRecentes(), esperado, String(bruto));
  }
});

test('recent list: most recent first, eight at most, and the menu hears only of changes', async () => {
  localStorage.removeItem('kl-recentes');
  ponte = instalarPonte({ kl_set_recent_files: null, kl_are_dirs: ({ paths }) => paths.map((p) => p.endsWith('/')) });
  sincronizarMenuRecentes();
  for (let i = 1; i <= 9; i++) anotarRecente(`/r/${i}.md`);
  assert.deepEqual(lerRecentes(), ['/r/9.md', '/r/8.md', '/r/7.md', '/r/6.md', '/r/5.md', '/r/4.md', '/r/3.md', '/r/2.md']);
  const envios = () => ponte.chamadas.filter((c) => c.cmd === 'kl_set_recent_files');
  const n = envios().length;
  anotarRecente('/r/9.md');
  assert.equal(envios().length, n, 'already first: nothing sent');
  anotarRecente('/r/5.md');
  assert.equal(envios().length, n + 1);
  assert.deepEqual(envios().at(-1).args.paths.slice(0, 2), ['/r/5.md', '/r/9.md']);

  esquecerRecente('/r/5.md');
  assert.equal(lerRecentes()[0], '/r/9.md');
  assert.deepEqual(envios().at(-1).args.paths, lerRecentes());
});

test('start screen list: name and folder as text, folders marked after one folder test', async () => {
  localStorage.setItem('kl-recentes', JSON.stringify(['/p/<img src=x>.md', '/p/sub/']));
  ponte = instalarPonte({ kl_set_recent_files: null, kl_are_dirs: [false, true] });
  renderRecentes();
  await assentar();
  const itens = [...document.querySelectorAll('#recentsList .recent-item')];
  assert.equal(document.getElementById('recents').hidden, false);
  assert.equal(itens[0].querySelector('.recent-name').textContent, '<img src=x>.md');
  assert.equal(itens[0].querySelector('.recent-dir').textContent, '\u200e/p\u200e');
  assert.equal(itens[0].querySelector('img'), null);
  assert.deepEqual(itens.map((i) => i.dataset.dir), ['0', '1']);
  assert.ok(itens[1].querySelector('.recent-badge'));
  assert.deepEqual(ponte.comandos().filter((c) => c === 'kl_are_dirs'), ['kl_are_dirs']);

  localStorage.setItem('kl-recentes', '[]');
  renderRecentes();
  assert.equal(document.getElementById('recents').hidden, true);
});

test('choosing a recent file that no longer reads shows the error and drops it; a past index does nothing', async () => {
  localStorage.setItem('kl-recentes', JSON.stringify(['/r/sumiu.md', '/r/fica.md']));
  ponte = instalarPonte({
    kl_set_recent_files: null,
    kl_are_dirs: [false],
    kl_read_file: ({ path }) =>
      path.endsWith('sumiu.md')
        ? Promise.reject({ codigo: 'sumiu', mensagem: 'sumiu.md não está mais lá: foi movido, renomeado ou apagado.' })
        : Promise.resolve({ name: 'fica.md', path, text: '# fica', modified: 1, size: 6 }),
  });
  await abrirRecenteDoMenu(0);
  assert.deepEqual(lerRecentes(), ['/r/fica.md']);
  assert.match(shell().textContent, /sumiu\.md não está mais lá/);
  const antes = ponte.chamadas.length;
  await abrirRecenteDoMenu(5);
  assert.equal(ponte.chamadas.length, antes);
  await abrirRecenteDoMenu(0);
  assert.equal(estado.activeTab.path, '/r/fica.md');
});

test('a recent folder goes to the tree, not to a read', async () => {
  const arvore = await import(urlDoModulo('funcionalidades/tree/tree.js'));
  localStorage.setItem('kl-recentes', JSON.stringify(['/r/pasta']));
  ponte = instalarPonte({ kl_set_recent_files: null, kl_are_dirs: [true], kl_read_dir: [] });
  await abrirRecenteDoMenu(0);
  assert.ok(!ponte.comandos().includes('kl_read_file'));
  assert.deepEqual(arvore.treeRoots(), ['/r/pasta']);
  assert.deepEqual(ponte.chamadas.find((c) => c.cmd === 'kl_read_dir').args, { path: '/r/pasta' });
  arvore.fecharPasta('/r/pasta');
});

test('what is opened from a path becomes the most recent: a read file, an unviewable file, a folder', async () => {
  const leitura = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
  const arvore = await import(urlDoModulo('funcionalidades/tree/tree.js'));
  ponte = instalarPonte({
    kl_set_recent_files: null,
    kl_read_dir: [],
    kl_read_file: ({ path }) => Promise.resolve({ name: path.split('/').pop(), path, text: '# lida', modified: 1, size: 6 }),
  });
  const casos = [
    ['/r/lida.md', () => leitura.ingestPath('/r/lida.md')],
    ['/r/foto.png', () => leitura.ingestPath('/r/foto.png')],
    ['/r/pasta-nova', () => arvore.abrirPasta('/r/pasta-nova')],
  ];
  for (const [caminho, abrir] of casos) {
    localStorage.setItem('kl-recentes', JSON.stringify(['/r/velha.md']));
    await abrir();
    await assentar();
    assert.deepEqual(lerRecentes(), [caminho, '/r/velha.md'], caminho);
  }
  arvore.fecharPasta('/r/pasta-nova');
});

test('the manual: the version filled in, or its line removed; shortcuts in the platform names', () => {
  const texto = '# Manual\n\nVersão {{versao}}\n\nTexto.\n';
  assert.equal(aplicarVersaoNoManual(texto, '1.68.0'), '# Manual\n\nVersão 1.68.0\n\nTexto.\n');
  assert.equal(aplicarVersaoNoManual(texto, null), '# Manual\n\nTexto.\n');
  assert.equal(prepararManual('Abra com {{versao}}', '2.0'), 'Abra com 2.0');
});

test('the manual opens as one tab without a path, however often it is asked for', async () => {
  ponte = instalarPonte({ kl_set_recent_files: null, kl_version: '1.68.0' });
  const original = globalThis.fetch;
  globalThis.fetch = async (endereco, opcoes) => {
    assert.equal(endereco, 'docs/manual.pt.md');
    assert.equal(opcoes.cache, 'no-store');
    return { ok: true, text: async () => '# Manual\n\nVersão {{versao}}\n' };
  };
  try {
    await chrome.abrirManual();
    await chrome.abrirManual();
  } finally {
    globalThis.fetch = original;
  }
  const manuais = estado.tabs.filter((t) => t.name === 'Manual do Kelvaro.md');
  assert.equal(manuais.length, 1);
  assert.equal(manuais[0].path, null);
  assert.equal(manuais[0].text, '# Manual\n\nVersão 1.68.0\n');

  globalThis.fetch = async () => ({ ok: false, status: 404, text: async () => '' });
  try {
    await chrome.abrirManual();
  } finally {
    globalThis.fetch = original;
  }
  assert.equal(document.getElementById('klNote').textContent, 'Não deu para abrir o manual.');
});

test('the formats link opens the formats dialog, not the file dialog; it closes by its button, backdrop and Escape', async () => {
  const settings = await import(urlDoModulo('funcionalidades/settings/settings.js'));
  (await import(urlDoModulo('funcionalidades/abas/abas.js'))).closeFile();
  await assentar();
  ponte = instalarPonte({ kl_set_recent_files: null, kl_pick_files: [] });
  const { EXT_MAP } = await import(urlDoModulo('bibliotecas/catalog.js'));
  const dialogo = document.getElementById('formatsDialog');
  const itens = () => [...document.getElementById('formatsList').children];
  const clicar = (el, extra = {}) =>
    el.dispatchEvent(new window.MouseEvent('click', { bubbles: true, cancelable: true, ...extra }));
  const link = () => shell().querySelector('#formatsLink');

  clicar(link());
  await assentar();
  assert.equal(dialogo.open, true);
  assert.deepEqual(ponte.comandos(), [], 'the drop area under the link did not open the file dialog');
  const chaves = Object.keys(EXT_MAP);
  assert.equal(itens().length, chaves.length);
  assert.equal(document.getElementById('formatsCount').textContent, `${chaves.length} extensões reconhecidas`);
  const rotulos = itens().map((li) => li.textContent);
  // English collation: case and punctuation do not split the order.
  assert.deepEqual(settings.listarFormatos(), [...chaves].sort((a, b) => a.localeCompare(b, 'en')));
  assert.deepEqual(rotulos.slice(0, 3), ['.ada', '.adb', '.adoc']);
  const casos = [
    ['md', '.md', false],
    ['dockerfile', 'Dockerfile', true],
    ['license', 'LICENSE', true],
    ['bash_profile', '.bash_profile', false],
  ];
  for (const [chave, rotulo, nome] of casos) {
    assert.equal(settings.rotuloFormato(chave), rotulo);
    const li = itens()[settings.listarFormatos().indexOf(chave)];
    assert.equal(li.textContent, rotulo);
    assert.equal(li.classList.contains('is-nome'), nome, chave);
  }

  settings.fecharFormatos();
  const primeiro = itens()[0];
  const fechamentos = [
    ['its button', () => clicar(document.getElementById('formatsClose'))],
    ['its backdrop', () => clicar(dialogo, { clientX: 5000, clientY: 5000 })],
    ['Escape', () => window.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', cancelable: true }))],
  ];
  for (const [como, fechar] of fechamentos) {
    document.getElementById('formatsCount').textContent = '';
    clicar(link());
    assert.equal(dialogo.open, true, como);
    assert.equal(itens()[0], primeiro, 'the list is built once');
    assert.match(document.getElementById('formatsCount').textContent, /extensões reconhecidas/, 'the count at each opening');
    clicar(document.getElementById('formatsList'));
    assert.equal(dialogo.open, true, 'a click inside the box keeps it open');
    fechar();
    assert.equal(dialogo.open, false, como);
  }
  assert.deepEqual(ponte.comandos(), []);
});
