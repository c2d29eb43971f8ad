// The action registry: what it refuses, and that every control the page
// wires (the host's menu, the shortcuts, the context menus) names an action
// some feature registered, so none of them can silently do nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { montarPagina, instalarPonte, urlDoModulo, ligarPagina, lerApp } from './ambiente.mjs';

const TECLAS = JSON.parse(lerApp('teclas.json'));

montarPagina({ idioma: 'en' });
instalarPonte({});
const acoes = await import(urlDoModulo('nucleo/acoes.js'));
const atalhos = await import(urlDoModulo('funcionalidades/atalhos/atalhos.js'));
const menuNativo = await import(urlDoModulo('funcionalidades/menu-nativo/menu-nativo.js'));
const registradasAoImportar = ['find', 'open', 'close-tab', 'toggle-theme'].filter((id) => acoes.acaoRegistrada(id));
// The whole page: these tests hold every feature's actions against the ids
// the menu, the shortcuts and the context menus name.
await ligarPagina();

test('importing the page registers no action; wiring it does', () => {
  assert.deepEqual(registradasAoImportar, []);
  assert.ok(acoes.acaoRegistrada('find'));
});

test('an action runs with its arguments and hands back its result', async () => {
  const recebidos = [];
  acoes.registrarAcao('teste-eco', (...args) => {
    recebidos.push(args);
    return Promise.resolve(args.length);
  });
  assert.ok(acoes.acaoRegistrada('teste-eco'));
  assert.equal(await acoes.rodarAcao('teste-eco', 1, 'dois', null), 3);
  assert.deepEqual(recebidos, [[1, 'dois', null]]);
});

test('wiring faults throw at once: unknown ids, a second owner, a missing function', () => {
  for (const id of ['nada', '', undefined, null, '__proto__', 'toString', 'constructor']) {
    assert.equal(acoes.acaoRegistrada(id), false, String(id));
    assert.throws(() => acoes.rodarAcao(id), /ação desconhecida/, String(id));
  }
  // The host's menu reports an id it does not know instead of dropping it.
  assert.throws(() => menuNativo.rodarAcaoDoMenu('nada'), /ação desconhecida/);

  let primeira = 0;
  acoes.registrarAcao('teste-dono', () => ++primeira);
  assert.throws(() => acoes.registrarAcao('teste-dono', () => 'outra'), /duas vezes: teste-dono/);
  assert.equal(acoes.rodarAcao('teste-dono'), 1, 'the first owner stays');
  assert.throws(() => acoes.registrarAcao('find', () => {}), /duas vezes: find/, 'a feature id too');
  assert.throws(() => acoes.acaoDisponivel('nada'), /ação desconhecida/);

  for (const [id, fn] of [
    ['', () => {}],
    [undefined, () => {}],
    [7, () => {}],
    ['teste-sem-funcao', undefined],
    ['teste-sem-funcao', 'find'],
  ]) {
    assert.throws(() => acoes.registrarAcao(id, fn), String(id));
  }
  assert.throws(() => acoes.registrarAcao('teste-sem-funcao', () => {}, { disponivel: true }));
  assert.equal(acoes.acaoRegistrada('teste-sem-funcao'), false);
});

test('availability is a question the caller asks; running an action never asks it', () => {
  let aberto = false;
  let rodou = 0;
  acoes.registrarAcao('teste-fechar', () => ++rodou, { disponivel: () => aberto });
  acoes.registrarAcao('teste-livre', () => 'ok');
  assert.equal(acoes.acaoDisponivel('teste-fechar'), false);
  assert.equal(acoes.rodarAcao('teste-fechar'), 1);
  aberto = true;
  assert.equal(acoes.acaoDisponivel('teste-fechar'), true);
  assert.equal(acoes.acaoDisponivel('teste-livre'), true, 'no question: always available');
});

test('Escape: each thing it closes is a registered action, and with none open the key is left alone', () => {
  assert.deepEqual(atalhos.FECHADOS_POR_ESC.filter((id) => !acoes.acaoRegistrada(id)), []);
  assert.deepEqual(atalhos.FECHADOS_POR_ESC.filter((id) => acoes.acaoDisponivel(id)), []);
  const ev = new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  document.body.dispatchEvent(ev);
  assert.equal(ev.defaultPrevented, false);
});

test('every shortcut names a registered action; only the number keys and Escape are the handler\'s own', () => {
  const semAcao = atalhos.ATALHOS.filter((a) => a.acao === null).map((a) => a.id);
  assert.deepEqual(semAcao, ['tabN', 'esc']);
  for (const a of atalhos.ATALHOS) {
    if (a.acao !== null) assert.ok(acoes.acaoRegistrada(a.acao), `${a.id} → ${a.acao}`);
  }
  // The keys the native menu shows are one action with the menu's item, not
  // two: each names an item of the bar and an action the page registered.
  const menu = readFileSync(new URL('../../src/menu/menu.cpp', import.meta.url), 'utf8');
  const doMenu = TECLAS.filter((t) => t.tipo === 'nativo' || t.tipo === 'menu');
  assert.ok(doMenu.length >= 10, 'the table was read');
  for (const { acao } of doMenu) {
    assert.ok(menu.includes(`acao("${acao}"`), acao);
    assert.ok(acoes.acaoRegistrada(acao), acao);
  }
});

test('the table of keys: the catalogue is its listed rows in order, and no combination is written twice', () => {
  const listados = TECLAS.filter((t) => ['nativo', 'fixo', 'editavel'].includes(t.tipo));
  assert.deepEqual(atalhos.ATALHOS.map((a) => [a.id, a.combo, a.acao, a.chave]),
    listados.map((t) => [t.id, t.combo, t.acao, `shortcuts.${t.id}`]));
  assert.deepEqual(atalhos.ATALHOS.filter((a) => a.soComEdicao).map((a) => a.id), ['save', 'editHere']);
  for (const a of atalhos.ATALHOS) {
    assert.equal(['nativo', 'fixo', 'editavel'].filter((tipo) => a[tipo] === true).length, 1, a.id);
  }
  const combos = TECLAS.map((t) => t.combo);
  assert.deepEqual(combos.filter((c, i) => combos.indexOf(c) !== i), []);
  const ids = TECLAS.map((t) => t.id);
  assert.deepEqual(ids.filter((c, i) => ids.indexOf(c) !== i), []);
});

test('every context-menu entry names a registered action', () => {
  const ids = [...lerApp('funcionalidades/menu-de-contexto/menu-de-contexto.js').matchAll(/'([\w-]+)',\s*\[/g)].map((m) => m[1]);
  assert.ok(ids.length >= 15 && ids.includes('reveal-path') && ids.includes('edit-lines'), 'the entries were read');
  assert.deepEqual(ids.filter((id) => !acoes.acaoRegistrada(id)), []);
});
