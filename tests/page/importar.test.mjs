// Importing a page module only declares: what a module starts (listeners,
// timers, host commands and subscriptions, changes to the page) starts from
// the set-up the boot calls, so any module can be loaded on its own, in any
// order, without a page that comes alive under the test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { modulosDaPagina, montarPagina, instalarPonte, urlDoModulo, assentar } from './ambiente.mjs';

// boot.js is the page's entry: evaluating it is running the page. The other
// two are the classic scripts of the head, which run before any module.
const FORA = new Set(['topo/boot.js', 'boot-errors.js', 'boot-prefs.js']);

function vigiar(alvo, nome, anotar) {
  const original = alvo[nome];
  alvo[nome] = function (...args) {
    anotar(args);
    return original.apply(this, args);
  };
  return () => {
    alvo[nome] = original;
  };
}

test('importing every page module attaches no listener, starts no timer, asks the host nothing and changes no page', async () => {
  montarPagina({ idioma: 'en-US' });
  const ponte = instalarPonte({});
  const feitos = [];
  const desfazer = [
    vigiar(window.EventTarget.prototype, 'addEventListener', ([tipo]) => feitos.push('listener ' + tipo)),
  ];
  for (const nome of ['setTimeout', 'setInterval', 'setImmediate', 'queueMicrotask']) {
    desfazer.push(vigiar(globalThis, nome, () => feitos.push(nome)));
  }
  for (const nome of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
    if (typeof window[nome] === 'function') desfazer.push(vigiar(window, nome, () => feitos.push('window.' + nome)));
  }
  const mudancas = new window.MutationObserver(() => {});
  mudancas.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });

  const modulos = modulosDaPagina().filter((n) => !FORA.has(n));
  assert.ok(modulos.length > 30, modulos.join(' '));
  try {
    for (const nome of modulos) await import(urlDoModulo(nome));
  } finally {
    for (const d of desfazer) d();
  }
  const escritas = mudancas.takeRecords().map((m) => m.type + ' ' + (m.target.id || m.target.nodeName));
  mudancas.disconnect();
  await assentar();

  assert.deepEqual(feitos, []);
  assert.deepEqual(escritas, []);
  assert.deepEqual(ponte.comandos(), []);
  assert.deepEqual(ponte.ouvintes.map((o) => o.event), []);
});
