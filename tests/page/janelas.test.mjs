// Several windows: the menu's actions, the tab drag's rules and moving a tab
// out of its window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarPagina } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
if (typeof window.Element.prototype.scrollIntoView !== 'function') window.Element.prototype.scrollIntoView = () => {};

let novaJanela = () => Promise.resolve('w2');
const ponte = instalarPonte({
  kl_set_recent_files: null,
  kl_close_window: null,
  kl_log: null,
  kl_new_window: (a) => novaJanela(a),
});
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const menuNativo = await import(urlDoModulo('funcionalidades/menu-nativo/menu-nativo.js'));
const acoes = await import(urlDoModulo('nucleo/acoes.js'));
const atalhos = await import(urlDoModulo('funcionalidades/atalhos/atalhos.js'));
const arrasto = await import(urlDoModulo('funcionalidades/tabs-drag/tabs-drag.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
const preferencias = await import(urlDoModulo('nucleo/preferencias.js'));
const { closeFile } = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const chrome = await import(urlDoModulo('funcionalidades/chrome/chrome.js'));
// The whole page: the menu's tests want an action for every id of the menu
// bar, whichever feature owns it.
await ligarPagina();

const nota = () => document.getElementById('klNote');

async function abrir(path, text = 'x\n') {
  await abas.showFile(path.split('/').pop(), text, { path, lastModified: 1, size: text.length });
  return estado.tabs.find((t) => t.path === path);
}

// Every id the host's menu bar can send, read from the menu's own source.
// The numbered submenus hold as many entries as the menu's header says.
function entradasNumeradasDoMenu() {
  const cabecalho = readFileSync(new URL('../../src/menu/menu.hpp', import.meta.url), 'utf8');
  return Number(/MAXIMO_DE_ENTRADAS\s*=\s*(\d+)/.exec(cabecalho)[1]);
}

function idsDoMenu() {
  const fonte = readFileSync(new URL('../../src/menu/menu.cpp', import.meta.url), 'utf8');
  const ids = new Set();
  for (const [, id] of fonte.matchAll(/acao\(\s*"([^"]+)"/g)) ids.add(id);
  for (const [, prefixo] of fonte.matchAll(/"((?:recent|open-with)-)"\s*\+/g)) {
    ids.delete(prefixo);
    for (let i = 0; i < entradasNumeradasDoMenu(); i++) ids.add(prefixo + i);
  }
  return ids;
}

test('the drag: threshold, exit test, destination and reordering', async () => {
  const { passouDoLimiar, foraDaBarra, destinoDoArraste, indiceSob } = arrasto;
  assert.equal(passouDoLimiar(5, -5), false, 'below 6 px both ways a press stays a click');
  assert.equal(passouDoLimiar(6, 0), true);
  assert.equal(passouDoLimiar(0, -6), true);

  // A window of 1000 x 700 whose bar ends at 80.
  const fora = (x, y) => foraDaBarra(x, y, 1000, 700, 80);
  assert.equal(fora(500, 128), false, '48 px below the bar stays');
  assert.equal(fora(500, 128.5), true, 'past 48 px below the bar leaves');
  assert.equal(fora(-1, 40), true, 'to the left');
  assert.equal(fora(1001, 40), true, 'to the right');
  assert.equal(fora(500, -1), true, 'upwards');
  assert.equal(fora(1000, 0), false, 'the window edges are inside');

  const casos = [
    [true, false, 'w2', 'janela'],
    [true, true, 'w2', 'janela'],
    [true, true, null, 'nova'],
    [true, false, null, 'reordena'],
    // A tab without a path only ever reorders.
    [false, true, 'w2', 'reordena'],
    [false, true, null, 'reordena'],
  ];
  for (const [pode, saiu, alvo, esperado] of casos) assert.equal(destinoDoArraste(pode, saiu, alvo), esperado);

  assert.equal(indiceSob(5, [50, 150, 250]), 0);
  assert.equal(indiceSob(180, [50, 150, 250]), 2);
  assert.equal(indiceSob(300, [50, 150, 250]), 3);

  closeFile();
  const a = await abrir('/p/a.txt');
  const b = await abrir('/p/b.txt');
  const c = await abrir('/p/c.txt');
  // A dropped between the middles of B and C: target 2, adjusted to 1.
  assert.equal(arrasto.moverAba(a, 2), true);
  assert.deepEqual(estado.tabs, [b, a, c]);
  assert.equal(arrasto.moverAba(a, 1), false, 'its own place');
  assert.equal(arrasto.moverAba(a, 2), false, 'just right of its own middle');
  assert.equal(arrasto.moverAba(a, 3), true);
  assert.deepEqual(estado.tabs, [b, c, a]);
  assert.equal(arrasto.moverAba({ id: -1 }, 0), false);
});

test('moving the active tab to a new window: by its path, closed here only when the host accepted', async () => {
  closeFile();
  const a = await abrir('/p/a.txt');
  await abrir('/p/b.txt');
  abas.activateTab(a, false);

  novaJanela = () => Promise.reject('sem janelas');
  await arrasto.moveTabToNewWindow();
  assert.ok(estado.tabs.includes(a));
  assert.equal(nota().textContent, 'Não deu para abrir a janela: sem janelas');

  novaJanela = () => Promise.resolve('w2');
  ponte.chamadas.length = 0;
  await arrasto.moveTabToNewWindow();
  await assentar();
  assert.deepEqual(ponte.chamadas.find((c) => c.cmd === 'kl_new_window').args, { paths: ['/p/a.txt'] });
  assert.ok(!estado.tabs.includes(a));
  assert.equal(estado.tabs.length, 1);

  closeFile();
  await abas.showFile('Manual do Kelvaro.md', '# manual', {});
  ponte.chamadas.length = 0;
  await arrasto.moveTabToNewWindow();
  assert.equal(nota().textContent, 'Esta aba não veio de um arquivo do disco, então não há o que mover.');
  assert.equal(estado.tabs.length, 1);
  assert.ok(!ponte.comandos().includes('kl_new_window'));
});

test('the menu: every id of the menu bar has a registered action once the page is wired', () => {
  const ids = idsDoMenu();
  assert.ok(ids.size > 20 && ids.has('recent-7') && ids.has('open-with-0'), 'the menu source was read');
  assert.equal(acoes.ENTRADAS_NUMERADAS, entradasNumeradasDoMenu());
  assert.deepEqual([...ids].filter((id) => !acoes.acaoRegistrada(id)), []);
  // And the other way: what the menu module registers for itself, and what a
  // shortcut says the native menu also has, is an item of the bar.
  const fonte = readFileSync(new URL('../../app/funcionalidades/menu-nativo/menu-nativo.js', import.meta.url), 'utf8');
  const proprias = [...fonte.matchAll(/registrarAcao\(\s*'([^']+)'/g)].map((m) => m[1]);
  assert.ok(proprias.length > 3, 'the menu module was read');
  assert.deepEqual(proprias.filter((id) => !ids.has(id)), []);
  const nativos = atalhos.ATALHOS.filter((a) => a.nativo).map((a) => a.acao);
  assert.ok(nativos.length > 5);
  assert.deepEqual(nativos.filter((id) => !ids.has(id)), []);
});

test('menu events: only this window listens, and each id runs its action', async () => {
  ponte.ouvintes.length = 0;
  await menuNativo.setupNativeMenu();
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://menu');
  assert.deepEqual(ouvinte.options, { target: 'main' });
  const menu = async (id) => {
    ouvinte.handler({ event: 'kl://menu', payload: id });
    await assentar();
  };

  closeFile();
  const a = await abrir('/p/a.txt');
  const b = await abrir('/p/b.txt');
  await menu('close-tab');
  assert.deepEqual(estado.tabs, [a]);

  chrome.applyZoom(1);
  await menu('zoom-in');
  assert.equal(chrome.zoom, 1.1);
  await menu('zoom-out');
  await menu('zoom-out');
  assert.equal(chrome.zoom, 0.9);
  await menu('zoom-reset');
  assert.equal(chrome.zoom, 1);

  const wrap = preferencias.wrapOn;
  await menu('toggle-wrap');
  assert.equal(preferencias.wrapOn, !wrap);
  assert.equal(document.body.classList.contains('wrap'), !wrap);

  await menu('find');
  assert.equal(document.getElementById('findbar').hidden, false);

  // Printing asks the host to print this window; the host draws the header
  // on every page, so the page's own paper header stays empty and hidden.
  ponte.chamadas.length = 0;
  await menu('print');
  const impressao = ponte.chamadas.find((c) => c.cmd === 'kl_print');
  assert.equal(impressao.args.cabecalho.nome, 'a.txt');
  assert.equal(impressao.args.documento, '/p/a.txt');
  assert.equal(document.querySelector('#printHead .print-name'), null);
  assert.equal(document.getElementById('printHead').hidden, true);
  assert.equal(document.getElementById('printFoot').hidden, true);
  // Nor does it set a paper margin: the host's page setup holds them all.
  assert.equal(document.getElementById('printMargin'), null);

  // Settings (also Ctrl+,) asks the host for the one preferences window.
  ponte.chamadas.length = 0;
  await menu('settings');
  assert.deepEqual(ponte.chamadas, [{ cmd: 'kl_open_prefs_window', args: {} }]);
  // The editor's items ask the host for its editors, not the log.
  ponte.chamadas.length = 0;
  await menu('open-with-3');
  assert.deepEqual(ponte.comandos(), ['kl_editor_list']);
  // Unknown ids and payloads that are not ids do nothing.
  ponte.chamadas.length = 0;
  await menu('desconhecido');
  await menu({ id: 'close-tab' });
  await menu('__proto__');
  assert.deepEqual(ponte.chamadas, []);
  assert.deepEqual(estado.tabs, [a]);
  assert.ok(!estado.tabs.includes(b));
});
