// The factor the page's polls run at: the host's word under automation, 1
// whenever it is missing or out of range.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { escalaDosRelogios, escalar } from '../../app/bibliotecas/relogios.js';

function comMetadata(metadata, corpo) {
  const antes = globalThis.window;
  globalThis.window = metadata === undefined ? undefined : { __VITRAL_INTERNALS__: { metadata } };
  try {
    corpo();
  } finally {
    globalThis.window = antes;
  }
}

test('the scale the host put in the metadata is taken when it lies in (0, 1]', () => {
  for (const e of [0.1, 0.25, 1]) comMetadata({ timerScale: e }, () => assert.equal(escalaDosRelogios(), e));
});

test('without the bridge, or with a value out of range, the polls keep their periods', () => {
  comMetadata(undefined, () => assert.equal(escalaDosRelogios(), 1));
  for (const e of [undefined, 0, -1, 2, '0.1', NaN, null])
    comMetadata({ timerScale: e }, () => assert.equal(escalaDosRelogios(), 1, String(e)));
});

test('a period shrinks by the factor, never below a millisecond', () => {
  assert.equal(escalar(1500, 1), 1500);
  assert.equal(escalar(1500, 0.1), 150);
  assert.equal(escalar(3000, 0.25), 750);
  assert.equal(escalar(1500, 0.0001), 1);
});
