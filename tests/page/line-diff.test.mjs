import { test } from 'node:test';
import assert from 'node:assert/strict';
import { urlDoModulo } from './ambiente.mjs';

const { diffDeLinhas, hashLinha } = await import(urlDoModulo('bibliotecas/line-diff.js'));

const mapa = (r, n) => Array.from({ length: n }, (_, i) => r.mapear(i + 1));
const linhas = (prefixo, n) => Array.from({ length: n }, (_, i) => `${prefixo} ${i}`);

test('line hash: FNV-1a over UTF-16 code units, unsigned', () => {
  assert.equal(hashLinha(''), 0x811c9dc5);
  assert.equal(hashLinha('a'), 0xe40c292c);
  assert.equal(hashLinha('foobar'), 0xbf9cf968);
  // One code unit above 255 is folded in whole, not byte by byte.
  assert.notEqual(hashLinha('\u0100'), hashLinha('\u0000'));
  assert.ok(hashLinha('ç') >= 0);
});

test('line diff: the everyday edits', () => {
  const base = 'um\ndois\ntrês\nquatro\ncinco';
  const casos = [
    ['identical', base, base, [1, 2, 3, 4, 5], 0],
    ['line inserted at the top', base, 'zero\n' + base, [2, 3, 4, 5, 6], 1],
    ['line changed in the middle', base, 'um\ndois\nTRÊS\nquatro\ncinco', [1, 2, null, 4, 5], 2],
    ['CRLF against LF', 'um\r\ndois\r\ntrês', 'um\ndois\ntrês', [1, 2, 3], 0],
    ['lone CR against LF', 'um\rdois', 'um\ndois', [1, 2], 0],
    ['a against a LF: the empty last line is inserted', 'a', 'a\n', [1], 1],
    ['line removed', base, 'um\ndois\nquatro\ncinco', [1, 2, null, 3, 4], 1],
  ];
  for (const [nome, a, b, esperado, edicoes] of casos) {
    const r = diffDeLinhas(a, b);
    assert.equal(r.estourou, false, nome);
    assert.deepEqual(mapa(r, esperado.length), esperado, nome);
    assert.equal(r.edicoes, edicoes, nome);
  }
  const r = diffDeLinhas(base, base);
  for (const k of [0, -1, 6, 1.5, NaN]) assert.equal(r.mapear(k), null, String(k));
  // Lists of lines are taken as already split.
  assert.deepEqual(mapa(diffDeLinhas(['x', 'y'], ['w', 'x', 'y']), 2), [2, 3]);
});

test('line diff: lines inserted above the reading line keep the reader on the same text', () => {
  const antes = linhas('linha', 300);
  const depois = [...antes.slice(0, 40), ...linhas('nova', 25), ...antes.slice(40, 200), 'mudou', ...antes.slice(201)];
  const r = diffDeLinhas(antes.join('\n'), depois.join('\n'));
  assert.equal(r.estourou, false);
  for (const k of [1, 40, 41, 150, 200, 202, 300]) {
    const novo = r.mapear(k);
    assert.equal(depois[novo - 1], antes[k - 1], `line ${k}`);
  }
  assert.equal(r.mapear(201), null);
  assert.equal(r.edicoes, 25 + 2);
});

test('line diff: a moved block takes its blank line along; repeated lines are no anchors', () => {
  const bloco = ['function movida() {', '  return 42;', '}'];
  const resto = linhas('fixa', 10);
  const antes = [...resto.slice(0, 3), '', ...bloco, ...resto.slice(3)];
  const depois = [...resto.slice(0, 3), ...resto.slice(3), '', ...bloco];
  const r = diffDeLinhas(antes, depois);
  assert.equal(r.estourou, false);
  for (let k = 1; k <= antes.length; k++) {
    assert.notEqual(r.mapear(k), null, `line ${k} (${antes[k - 1]})`);
    assert.equal(depois[r.mapear(k) - 1], antes[k - 1], `line ${k}`);
  }

  // "x" occurs twice among the removed lines and has no unique neighbour.
  const r2 = diffDeLinhas(['a', 'x', 'b', 'x', 'c'], ['a', 'b', 'c', 'y']);
  assert.equal(r2.mapear(2), null);
  assert.equal(r2.mapear(4), null);
});

test('line diff: the ceiling answers the identity mapping, by the lower bound or by the depth limit', () => {
  const r = diffDeLinhas(linhas('velha', 25000).join('\n'), linhas('nova', 25000).join('\n'));
  assert.equal(r.estourou, true);
  assert.equal(r.edicoes, 50000);
  for (const k of [1, 777, 25000, 99999]) assert.equal(r.mapear(k), k);

  // Same lines in reverse order: the bound is zero, the real distance is not.
  const ordem = linhas('l', 40);
  const r2 = diffDeLinhas(ordem, [...ordem].reverse(), 10);
  assert.equal(r2.estourou, true);
  assert.equal(r2.edicoes, 11);

  // Within the ceiling the same kind of difference is mapped.
  const r3 = diffDeLinhas(ordem, [...ordem].reverse());
  assert.equal(r3.estourou, false);
});

test('line diff: every answer pairs equal lines, one to one and in order apart from moves', () => {
  // A deterministic generator, so a failure can be replayed.
  let semente = 7;
  const aleatorio = (n) => {
    semente = (Math.imul(semente, 1103515245) + 12345) >>> 0;
    return semente % n;
  };
  for (let rodada = 0; rodada < 300; rodada++) {
    const a = Array.from({ length: aleatorio(30) }, () => 'abcdef'[aleatorio(6)]);
    const b = a.slice();
    for (let e = aleatorio(8); e > 0; e--) {
      const p = aleatorio(b.length + 1);
      if (aleatorio(2) === 0 && b.length > 0) b.splice(p % b.length, 1);
      else b.splice(p, 0, 'abcdefg'[aleatorio(7)]);
    }
    const r = diffDeLinhas(a, b);
    const usados = new Set();
    let pares = 0;
    for (let k = 1; k <= a.length; k++) {
      const j = r.mapear(k);
      if (j === null) continue;
      pares++;
      assert.equal(b[j - 1], a[k - 1], `round ${rodada}, line ${k}`);
      assert.ok(!usados.has(j), `round ${rodada}: new line ${j} paired twice`);
      usados.add(j);
    }
    assert.equal(r.edicoes, a.length - pares + (b.length - pares), `round ${rodada}`);
    // Never worse than the longest common subsequence allows.
    assert.ok(pares >= lcs(a, b), `round ${rodada}: ${pares} pairs, LCS ${lcs(a, b)}`);
  }
});

function lcs(a, b) {
  const t = Array.from({ length: a.length + 1 }, () => new Array(b.length + 1).fill(0));
  for (let i = 1; i <= a.length; i++) {
    for (let j = 1; j <= b.length; j++) {
      t[i][j] = a[i - 1] === b[j - 1] ? t[i - 1][j - 1] + 1 : Math.max(t[i - 1][j], t[i][j - 1]);
    }
  }
  return t[a.length][b.length];
}
