// The status note at the foot of the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
await ligarFuncionalidades([]);
const notas = await import(urlDoModulo('nucleo/notas.js'));

test('the status note: text, error style, replacement and its timer', async (t) => {
  const timers = [];
  t.mock.method(globalThis, 'setTimeout', (fn, ms) => (timers.push({ fn, ms }), timers.length));
  t.mock.method(globalThis, 'clearTimeout', () => {});
  const el = document.getElementById('klNote');
  notas.flashNote('um');
  assert.equal(el.textContent, 'um');
  assert.ok(el.classList.contains('show'));
  assert.ok(!el.classList.contains('is-erro'));
  notas.flashErro('dois');
  assert.equal(el.textContent, 'dois');
  assert.ok(el.classList.contains('is-erro'));
  assert.equal(timers.at(-1).ms, 4000);
  timers.at(-1).fn();
  assert.ok(!el.classList.contains('show'));
  assert.equal(timers.at(-1).ms, 250);
  timers.at(-1).fn();
  assert.equal(el.textContent, '');
  assert.ok(!el.classList.contains('is-erro'));
});
