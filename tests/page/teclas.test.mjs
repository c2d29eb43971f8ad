// The fixed keys (the native menu's and the handler's own) are the rows of
// the table of keys: the handler finds a key there and runs the row's
// action, so a key is written in one place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, lerApp } from './ambiente.mjs';

montarPagina({ idioma: 'en' });
instalarPonte({});
const acoes = await import(urlDoModulo('nucleo/acoes.js'));
const atalhos = await import(urlDoModulo('funcionalidades/atalhos/atalhos.js'));
const catalogo = await import(urlDoModulo('bibliotecas/catalogo-de-atalhos.js'));
const TECLAS = JSON.parse(lerApp('teclas.json'));

// Every action a key can run, as a spy.
const rodadas = [];
acoes.esquecerAcoes();
for (const { acao } of TECLAS) {
  if (acao && !acoes.acaoRegistrada(acao)) acoes.registrarAcao(acao, (...args) => rodadas.push([acao, ...args]));
}

function apertar(key, props = {}) {
  const ev = new window.KeyboardEvent('keydown', { key, ctrlKey: true, cancelable: true, ...props });
  rodadas.length = 0;
  atalhos.aoTeclar(ev);
  return { tomada: ev.defaultPrevented, rodadas: [...rodadas] };
}

test('each fixed key of the table is pressed with Ctrl and its one key', () => {
  const casos = [
    ['⌘O', 'o'], ['⌘−', '-'], ['⌘+', '+'], ['⌘,', ','], ['⌘0', '0'],
    ['⌘⇧Z', null], ['⌘1…9', null], ['Esc', null], ['⌥→', null],
  ];
  for (const [combo, tecla] of casos) assert.equal(catalogo.teclaDoCombo(combo), tecla, combo);
  const teclas = catalogo.TECLAS_FIXAS.map((t) => t.tecla);
  assert.deepEqual(teclas.filter((t, i) => teclas.indexOf(t) !== i), [], 'one row per key');
  assert.deepEqual(
    TECLAS.filter((t) => ['nativo', 'menu'].includes(t.tipo)).map((t) => t.id).filter((id) => !catalogo.TECLAS_FIXAS.some((f) => f.id === id)),
    [],
    'every key the menu shows is the handler\'s',
  );
});

test('a fixed key runs its row\'s action, under the row\'s condition', () => {
  // No tab open and editing not allowed: the keys that need one are left to
  // the page. Find-next is available (the spy's default), told its direction.
  const esperadas = {
    findNext: ['findNext', 1],
    open: ['open'], find: ['find'], 'zoom-in': ['zoom-in'], 'zoom-out': ['zoom-out'], 'zoom-reset': ['zoom-reset'],
    'open-in-editor': ['open-in-editor'], print: ['print'], 'new-window': ['new-window'], settings: ['settings'],
  };
  for (const { tecla, acao } of catalogo.TECLAS_FIXAS) {
    const r = apertar(tecla);
    assert.deepEqual(r.rodadas, esperadas[acao] ? [esperadas[acao]] : [], `Ctrl+${tecla}`);
    assert.equal(r.tomada, !!esperadas[acao], `Ctrl+${tecla}`);
  }
  assert.deepEqual(apertar('=').rodadas, [['zoom-in']], 'the + key unshifted');
  assert.deepEqual(apertar('O', { shiftKey: true }).rodadas, [['open']]);
  assert.deepEqual(apertar('G', { shiftKey: true }).rodadas, [['findNext', -1]]);
  // The host's windows want the key alone with Ctrl; the editor's key wants Ctrl itself.
  assert.deepEqual(apertar('n', { shiftKey: true }).rodadas, []);
  assert.deepEqual(apertar('e', { ctrlKey: false, metaKey: true }).rodadas, []);
  assert.deepEqual(apertar('p', { metaKey: true, ctrlKey: false }).rodadas, [['print']]);
  assert.deepEqual(apertar('o', { ctrlKey: false }).rodadas, [], 'no Ctrl, no shortcut');
});
