// Page preferences: the guarded storage, savePref's broadcast and the
// receiving window's rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
Object.defineProperty(document, 'hidden', { value: true, configurable: true });
localStorage.setItem('kl-wrap', 'talvez');
localStorage.setItem('kl-close-on-last-tab', 'talvez');
const ponte = instalarPonte({ kl_set_recent_files: null });
const enviados = [];
window.__VITRAL__.event.emit = (nome, payload) => {
  enviados.push({ nome, payload });
  return Promise.resolve();
};
const preferencias = await import(urlDoModulo('nucleo/preferencias.js'));
const { receberPrefDoBarramento, setupPrefsDoBarramento } = await import(urlDoModulo('funcionalidades/settings/settings.js'));
const chrome = await import(urlDoModulo('funcionalidades/chrome/chrome.js'));
await ligarFuncionalidades([
  'folding', 'tema', 'sumario', 'settings', 'marcas', 'chrome', 'doc-view', 'abas', 'edicao',
]);

test('a value other than on and off leaves on-by-default switches on and the off-by-default one off', () => {
  assert.equal(preferencias.wrapOn, true);
  assert.equal(preferencias.closeOnLastTab, false);
  assert.equal(preferencias.imagesOn, true);
  assert.ok(document.body.classList.contains('wrap'));
});

test('savePref stores and broadcasts with this page as origin and a growing sequence', () => {
  enviados.length = 0;
  preferencias.setWrap(false);
  preferencias.setUrlLinks(false);
  assert.equal(localStorage.getItem('kl-wrap'), 'off');
  assert.ok(!document.body.classList.contains('wrap'));
  assert.deepEqual(enviados.map((e) => e.nome), ['kl://pref', 'kl://pref']);
  const [a, b] = enviados.map((e) => e.payload);
  assert.deepEqual({ ...a, origem: 'x' }, { chave: 'kl-wrap', valor: 'off', origem: 'x', seq: a.seq });
  assert.equal(a.origem, preferencias.ORIGEM_PREFS);
  assert.equal(b.seq, a.seq + 1);
  assert.match(preferencias.ORIGEM_PREFS, /\S{8,}/);
});

test('the receiving rule: own echo, a late sequence and unknown keys are ignored', () => {
  preferencias.setImages(true);
  enviados.length = 0;
  const de = (origem, seq, valor, chave = 'kl-images') => receberPrefDoBarramento({ chave, valor, origem, seq });

  assert.equal(de(preferencias.ORIGEM_PREFS, 99, 'off'), false);
  assert.equal(preferencias.imagesOn, true);

  // on, off, on sent by window B arrive as on(3), off(2): the late off is dropped.
  assert.equal(de('B', 1, 'on'), true);
  assert.equal(de('B', 3, 'on'), true);
  assert.equal(de('B', 2, 'off'), false);
  assert.equal(preferencias.imagesOn, true);
  assert.equal(de('B', 3, 'off'), false, 'an equal sequence is not newer');
  // Another sender keeps its own count, per key.
  assert.equal(de('C', 1, 'off'), true);
  assert.equal(preferencias.imagesOn, false);
  assert.equal(de('C', 1, 'off', 'kl-link-file'), true);
  assert.equal(preferencias.fileLinksOn, false);
  // No numeric sequence: not ordered, applied.
  assert.equal(receberPrefDoBarramento({ chave: 'kl-images', valor: 'on', origem: 'D' }), true);
  assert.equal(preferencias.imagesOn, true);

  assert.equal(receberPrefDoBarramento({ chave: 7, valor: 'on', origem: 'E', seq: 1 }), false);
  assert.equal(receberPrefDoBarramento(null), false);
  assert.equal(de('E', 1, 'on', 'kl-desconhecida'), true);

  // What came from another window is neither stored again nor sent again.
  assert.deepEqual(enviados, []);
  assert.equal(localStorage.getItem('kl-images'), 'on');
  assert.equal(preferencias.sincronizandoPrefs, false);
});

test('close-on-last-tab reads "on" only; zoom applies any number above zero', () => {
  receberPrefDoBarramento({ chave: 'kl-close-on-last-tab', valor: 'sim', origem: 'F', seq: 1 });
  assert.equal(preferencias.closeOnLastTab, false);
  receberPrefDoBarramento({ chave: 'kl-close-on-last-tab', valor: 'on', origem: 'F', seq: 2 });
  assert.equal(preferencias.closeOnLastTab, true);
  for (const [valor, esperado] of [['1.3', 1.3], ['0', 1.3], ['x', 1.3], ['3', 2]]) {
    receberPrefDoBarramento({ chave: 'kl-zoom', valor, origem: 'G' });
    assert.equal(chrome.zoom, esperado, valor);
  }
  assert.deepEqual(enviados, []);
});

test('the storage event of another window feeds the same appliers, without the sequence test', () => {
  preferencias.setWrap(true);
  enviados.length = 0;
  window.dispatchEvent(new window.StorageEvent('storage', { key: 'kl-wrap', newValue: 'off' }));
  assert.equal(preferencias.wrapOn, false);
  // A removed key turns an on-by-default switch back on.
  window.dispatchEvent(new window.StorageEvent('storage', { key: 'kl-wrap', newValue: null }));
  assert.equal(preferencias.wrapOn, true);
  assert.deepEqual(enviados, []);
});

test('the fence is lowered again when an applier throws', () => {
  const original = document.body.classList.toggle;
  document.body.classList.toggle = () => {
    throw new Error('quebrou');
  };
  try {
    assert.throws(() => receberPrefDoBarramento({ chave: 'kl-wrap', valor: 'off', origem: 'H', seq: 1 }));
  } finally {
    document.body.classList.toggle = original;
  }
  assert.equal(preferencias.sincronizandoPrefs, false);
});

test('the page listens to kl://pref from every window', async () => {
  setupPrefsDoBarramento();
  await assentar();
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://pref');
  assert.ok(ouvinte);
  assert.equal(ouvinte.options, undefined);
  preferencias.setFileLinks(true);
  ouvinte.handler({ event: 'kl://pref', payload: { chave: 'kl-link-file', valor: 'off', origem: 'I', seq: 1 }, id: 1 });
  assert.equal(preferencias.fileLinksOn, false);
});

test('blocked storage: switches still work for the page and nothing throws', () => {
  const getItem = window.localStorage.getItem;
  const falha = () => {
    throw new Error('SecurityError');
  };
  Object.defineProperty(globalThis, 'localStorage', {
    value: { getItem: falha, setItem: falha, removeItem: falha },
    configurable: true,
    writable: true,
  });
  try {
    assert.equal(preferencias.storageGet('kl-wrap'), null);
    assert.equal(preferencias.storageSet('kl-wrap', 'on'), false);
    enviados.length = 0;
    preferencias.setWrap(false);
    assert.equal(preferencias.wrapOn, false);
    assert.equal(enviados.length, 1, 'still broadcast');
  } finally {
    Object.defineProperty(globalThis, 'localStorage', { value: window.localStorage, configurable: true, writable: true });
  }
  assert.equal(typeof getItem, 'function');
});
