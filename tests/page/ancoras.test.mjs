// Anchors, the approximate matcher and re-anchoring: the pure half of marks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { urlDoModulo } from './ambiente.mjs';

const A = await import(urlDoModulo('bibliotecas/ancoras.js'));
const { search } = await import(urlDoModulo('bibliotecas/busca-aproximada.js'));
const R = await import(urlDoModulo('bibliotecas/reancorar.js'));

// Reference FNV-1a 64 over UTF-16 units in BigInt, slow but obviously right.
function fnvRef(s) {
  let h = 0xcbf29ce484222325n;
  for (let i = 0; i < s.length; i++) {
    h ^= BigInt(s.charCodeAt(i));
    h = (h * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return h.toString(16).padStart(16, '0');
}

test('line hash: FNV-1a 64 over UTF-16 code units', () => {
  assert.equal(A.hashLinha('abc'), 'e71fa2190541574b');
  assert.equal(A.hashLinha(''), 'cbf29ce484222325');
  assert.equal(A.hashLinha('€'), 'af44214c85cc01cb');
  // Outside the BMP: the two surrogate units enter one after the other.
  for (const s of ['😀', 'ação', 'x'.repeat(500), '\uffff\u0000\ud800', 'const a = 1; // ünï']) {
    assert.equal(A.hashLinha(s), fnvRef(s), JSON.stringify(s));
  }
});

test('SHA-256: standard vectors and UTF-8 input', () => {
  const vetores = [
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
    [
      'abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq',
      '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1',
    ],
    ['a'.repeat(1000000), 'cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0'],
  ];
  for (const [s, h] of vetores) assert.equal(A.sha256Hex(s), h, s.slice(0, 20));
  // Lengths around the padding boundary, and text beyond ASCII.
  for (const n of [55, 56, 63, 64, 65, 119, 120]) {
    const s = 'ç😀'.repeat(n).slice(0, n);
    assert.equal(A.sha256Hex(s), createHash('sha256').update(s, 'utf8').digest('hex'), String(n));
  }
});

test('cortar keeps 200 code points and never splits a surrogate pair', () => {
  const par = '😀';
  const casos = [
    ['a'.repeat(500), 'a'.repeat(200)],
    ['a'.repeat(200), 'a'.repeat(200)],
    // 150 code points outside the BMP are 300 units: whole.
    [par.repeat(150), par.repeat(150)],
    // 201 code points whose 200th is a pair: the pair stays, the 201st goes.
    ['a'.repeat(199) + par + 'b', 'a'.repeat(199) + par],
    // A lone surrogate counts as one code point.
    ['\ud800'.repeat(201), '\ud800'.repeat(200)],
  ];
  for (const [s, esperado] of casos) assert.equal(A.cortar(s), esperado);
});

test('anchors: fields, long ranges, context at the edges, clamping, sensitive form', () => {
  const L = Array.from({ length: 20 }, (_, i) => 'linha ' + (i + 1));
  const texto = L.join('\n');

  const a = A.criarAncora(texto, 3, 5);
  assert.deepEqual(Object.keys(a), ['line', 'endLine', 'exact', 'prefix', 'suffix', 'lineHashes']);
  assert.deepEqual(a.exact, ['linha 3', 'linha 4', 'linha 5']);
  assert.deepEqual(a.prefix, ['linha 1', 'linha 2']);
  assert.deepEqual(a.suffix, ['linha 6', 'linha 7']);
  assert.deepEqual(a.lineHashes, a.exact.map(A.hashLinha));

  // 8 lines stay whole; 9 take the long form with a 7-line middle digest.
  assert.equal(A.criarAncora(texto, 1, 8).exact.length, 8);
  const longa = A.criarAncora(texto, 1, 9);
  const meio = L.slice(1, 8).join('\n');
  assert.deepEqual(longa.exact, ['linha 1', A.MIOLO + A.sha256Hex(meio), 'linha 9']);
  assert.deepEqual(longa.lineHashes, [A.hashLinha('linha 1'), A.hashLinha(meio), A.hashLinha('linha 9')]);
  assert.ok(A.ehLonga(longa));
  assert.equal(A.vaoDe(longa), 9);

  assert.deepEqual(A.criarAncora(texto, 1, 1).prefix, []);
  assert.deepEqual(A.criarAncora(texto, 2, 2).prefix, ['linha 1']);
  assert.deepEqual(A.criarAncora(texto, 20, 20).suffix, []);

  // Clamping: start below 1 or not a number, end before start, past the end.
  for (const [ini, fim, esperado] of [
    [0, 2, [1, 2]],
    [-4, 1, [1, 1]],
    ['x', 1, [1, 1]],
    [5, 3, [5, 5]],
    [18, 99, [18, 20]],
    [2.9, 3.7, [2, 3]],
  ]) {
    const r = A.criarAncora(texto, ini, fim);
    assert.deepEqual([r.line, r.endLine], esperado, `${ini}-${fim}`);
  }

  // A text ending with a break has an empty last line that can be anchored;
  // CRLF gives the same anchor as LF.
  assert.deepEqual(A.criarAncora('a\nb\n', 3, 3).exact, ['']);
  assert.deepEqual(A.criarAncora('a\r\nb\r\nc', 1, 3), A.criarAncora('a\nb\nc', 1, 3));

  const s = A.criarAncora(texto, 3, 5, true);
  assert.deepEqual([s.exact, s.prefix, s.suffix], [[], [], []]);
  assert.deepEqual(s.lineHashes, a.lineHashes);

  assert.equal(A.localizada(0.6), true);
  assert.equal(A.localizada(0.5999), false);
});

test('text context: cached per text, offsets of the joined cut lines', () => {
  const t = 'x'.repeat(300) + '\nab\ncd';
  const c = A.contextoDe(t);
  assert.equal(A.contextoDe(t), c);
  assert.equal(A.contextoDe(c), c);
  assert.deepEqual(c.LT.map((l) => l.length), [200, 2, 2]);
  const { texto, inicios } = c.junto;
  assert.equal(texto.length, 206);
  assert.deepEqual([...inicios], [0, 201, 204]);
  // The LF between two lines belongs to the line before it.
  assert.deepEqual([0, 199, 200, 201, 203, 205, 999].map((p) => A.linhaDoDeslocamento(inicios, p)), [0, 0, 0, 1, 1, 2, 2]);
});

test('matcher: a table of texts', () => {
  const casos = [
    ['exact occurrence', 'um dois tres', 'dois', 0, undefined, [[3, 7, 0]]],
    ['two exact, leftmost first', 'abxab', 'ab', 0, undefined, [[0, 2, 0], [3, 5, 0]]],
    ['one substitution', 'the quick brown fox', 'quack', 1, undefined, [[4, 9, 1]]],
    ['one unit more in the pattern', 'function foo() {}', 'funcXtion', 1, undefined, [[0, 8, 1]]],
    ['nothing within the bound', 'aaaa', 'bbbb', 1, undefined, []],
    ['empty pattern', 'abc', '', 3, undefined, []],
    ['maxMatches 0 cuts everything', 'ab ab ab', 'ab', 0, 0, []],
    ['maxMatches keeps the leftmost', 'ab ab ab', 'ab', 0, 2, [[0, 2, 0], [3, 5, 0]]],
    ['maxMatches not a number cuts nothing', 'ab ab', 'ab', 0, 'x', [[0, 2, 0], [3, 5, 0]]],
  ];
  for (const [nome, texto, padrao, k, max, esperado] of casos) {
    const r = search(texto, padrao, k, max).map((m) => [m.start, m.end, m.errors]);
    assert.deepEqual(r, esperado, nome);
  }
  // Once a better match appears the worse ones are dropped.
  assert.deepEqual(search('abd abc', 'abc', 1).map((m) => m.errors), [0]);
  // A bound above the pattern's length is lowered to it, and then any
  // non-empty text matches.
  assert.ok(search('zzz', 'ab', 10).length > 0);
  // A pair outside the BMP replaced by another costs two units.
  assert.deepEqual(search('x😀y', 'x😁y', 2).map((m) => m.errors), [1]);
  assert.equal(search('x😀y', 'x😁y', 0).length, 0);
});

test('matcher: many edits and multi-block patterns agree with a plain dynamic programme', () => {
  // Error count of the best match ending at each text position (Sellers).
  function melhores(t, p) {
    let col = Array.from({ length: p.length + 1 }, (_, i) => i);
    const fins = [];
    for (let j = 0; j < t.length; j++) {
      const nova = [0];
      for (let i = 1; i <= p.length; i++) {
        nova[i] = Math.min(col[i] + 1, nova[i - 1] + 1, col[i - 1] + (p[i - 1] === t[j] ? 0 : 1));
      }
      col = nova;
      fins.push(col[p.length]);
    }
    return fins;
  }
  let semente = 7;
  const rnd = (n) => {
    semente = (semente * 1103515245 + 12345) & 0x7fffffff;
    return semente % n;
  };
  const alfabeto = 'abc€\n';
  for (let volta = 0; volta < 400; volta++) {
    const tamP = 1 + rnd(90);
    let p = '';
    for (let i = 0; i < tamP; i++) p += alfabeto[rnd(alfabeto.length)];
    let t = '';
    for (let i = 0; i < rnd(160); i++) t += alfabeto[rnd(alfabeto.length)];
    const k = rnd(tamP + 2);
    const fins = melhores(t, p);
    const minimo = Math.min(...fins);
    const esperado = minimo <= Math.min(k, tamP) ? fins.flatMap((v, i) => (v === minimo ? [i + 1] : [])) : [];
    const r = search(t, p, k);
    assert.deepEqual(r.map((m) => m.end), esperado, JSON.stringify({ t, p, k }));
    for (const m of r) assert.equal(m.errors, minimo);
  }
});

// ------------------------------------------------------------ re-anchoring

// Lines unlike one another, as in real code: the approximate search must
// not find a deleted line again in its neighbours.
const PALAVRAS = ['render', 'tab', 'anchor', 'width', 'queue', 'parse', 'flush', 'vector', 'limit', 'token', 'sort', 'frame'];
let sementeCorpo = 3;
function palavra() {
  sementeCorpo = (sementeCorpo * 1103515245 + 12345) & 0x7fffffff;
  return PALAVRAS[sementeCorpo % PALAVRAS.length];
}
const corpo = Array.from({ length: 60 }, () => `${palavra()}(${palavra()}.${palavra()}, ${palavra()}) // ${palavra()} ${palavra()}`);
const textoBase = corpo.join('\n');

function marca(texto, ini, fim, extra = {}) {
  return { id: 'm' + ini, created: 't', updated: 't', anchor: A.criarAncora(texto, ini, fim), note: '', suggestion: null, orphan: false, ...extra };
}

test('level 2 scoring: verbatim, context gone, one side kept, ties, long ranges', () => {
  const m = marca(textoBase, 20, 22);
  assert.deepEqual(R.reancorarNivel2(textoBase, m), { line: 20, endLine: 22, score: 1 });

  // Context on both sides replaced by text with nothing in common.
  const L = textoBase.split('\n');
  const semContexto = [...L];
  for (const i of [17, 18, 22, 23]) semContexto[i] = '#'.repeat(5);
  // Only the line breaks of the context are left in common.
  const r = R.reancorarNivel2(semContexto.join('\n'), m);
  assert.ok(r.score >= 52 / 92 && r.score < 0.6, String(r.score));

  const umLado = [...L];
  for (const i of [22, 23]) umLado[i] = '#'.repeat(5);
  assert.ok(R.reancorarNivel2(umLado.join('\n'), m).score >= 70 / 92);

  // Two identical blocks with identical context: the one nearer the stored
  // line wins, the earlier at equal distance.
  const bloco = ['a', 'b', 'X', 'Y', 'c', 'd'];
  const duplo = [...bloco, 'meio', 'meio 2', ...bloco].join('\n');
  const naSegunda = marca(duplo, 11, 12);
  assert.equal(R.reancorarNivel2(duplo, naSegunda).line, 11);
  const entre = { ...naSegunda, anchor: { ...naSegunda.anchor, line: 7, endLine: 8 } };
  assert.equal(R.reancorarNivel2(duplo, entre).line, 3);

  // A 12-line mark whose middle was rewritten: found by its first and last lines.
  const longa = marca(textoBase, 10, 21);
  const meioNovo = [...L];
  for (let i = 11; i < 19; i++) meioNovo[i] = 'reescrita ' + i;
  const achado = R.reancorarNivel2(meioNovo.join('\n'), longa);
  assert.deepEqual([achado.line, achado.endLine], [10, 21]);
  assert.ok(A.localizada(achado.score));

  // A line over 200 code points changed after its 200th still matches exactly.
  const comprida = [...L];
  comprida[30] = 'z'.repeat(250);
  const mc = marca(comprida.join('\n'), 31, 31);
  comprida[30] = 'z'.repeat(230) + 'mudou';
  assert.equal(R.reancorarNivel2(comprida.join('\n'), mc).score, 1);

  // A sensitive mark: every line hash must match.
  const sens = { ...m, anchor: A.criarAncora(textoBase, 20, 22, true) };
  assert.deepEqual(R.reancorarNivel2(['topo', ...L].join('\n'), sens), { line: 21, endLine: 23, score: 1 });
  const trocada = [...L];
  trocada[20] += '!';
  assert.equal(R.reancorarNivel2(trocada.join('\n'), sens), null);

  // More than 1000 exact occurrences: only the first 1000 are candidates.
  const repetido = Array(1500).fill('igual').join('\n');
  const mr = { anchor: { line: 1400, endLine: 1400, exact: ['igual'], prefix: ['igual', 'igual'], suffix: ['igual', 'igual'], lineHashes: [] } };
  assert.equal(R.reancorarNivel2(repetido, mr).line, 1000);
});

test('level 1: insertions above, edits inside, deleted lines, a moved block', () => {
  const L = textoBase.split('\n');
  const novo = () => [marca(textoBase, 10, 12), marca(textoBase, 40, 40, { note: 'n' })];
  const casos = [
    ['lines inserted above', ['nova 1', 'nova 2', 'nova 3', ...L], [[13, 15, false], [43, 43, false]], 0],
    // One changed line inside: level 2 finds the mark again, now on the edited text.
    ['edit inside', L.map((l, i) => (i === 10 ? l.replace('(', '[') : l)), [[10, 12, false], [40, 40, false]], 0],
    // The marked lines and their context removed: not located, never removed.
    ['marked lines deleted', L.filter((_, i) => i < 7 || i > 14), [[10, 12, true], [32, 32, false]], 1],
    // Lines 10-12 moved below line 50 as a block.
    ['moved block', [...L.slice(0, 9), ...L.slice(12, 50), ...L.slice(9, 12), ...L.slice(50)], [[48, 50, false], [37, 37, false]], 0],
  ];
  for (const [nome, depois, esperado, perdidas] of casos) {
    const marks = novo();
    const r = R.reancorarLista(marks, textoBase, depois.join('\n'));
    assert.deepEqual(marks.map((m) => [m.anchor.line, m.anchor.endLine, m.orphan]), esperado, nome);
    assert.equal(r.perdidas, perdidas, nome);
    assert.equal(r.esgotado, false, nome);
    for (const m of marks.filter((x) => !x.orphan)) {
      assert.deepEqual(m.anchor, A.criarAncora(depois.join('\n'), m.anchor.line, m.anchor.endLine), nome);
      assert.equal(m.updated, 't', nome);
    }
  }
  // A not-located mark keeps its stored anchor untouched.
  const marks = novo();
  const antes = structuredClone(marks[0].anchor);
  R.reancorarLista(marks, textoBase, L.filter((_, i) => i < 7 || i > 14).join('\n'));
  assert.deepEqual(marks[0].anchor, antes);
});

test('the budget: past the deadline the remaining marks are not searched and the run says so', () => {
  const original = R.relogio.agora;
  try {
    let t = 0;
    // Every clock reading advances 400 ms: the deadline passes during the
    // second or third mark.
    R.relogio.agora = () => (t += 400);
    const L = textoBase.split('\n');
    const marks = [5, 15, 25, 35, 45].map((n) => marca(textoBase, n, n));
    const mexido = L.map((l) => l.replace('(', '[')).join('\n');
    const r = R.reancorarTodas(marks, mexido);
    assert.equal(r.esgotado, true);
    assert.ok(marks.some((m) => m.orphan) && marks.some((m) => !m.orphan));
    assert.ok(r.achadas < marks.length);
    // Without the clock running past, the same run finds them all.
    R.relogio.agora = () => 0;
    const denovo = [5, 15, 25, 35, 45].map((n) => marca(textoBase, n, n));
    assert.deepEqual(R.reancorarTodas(denovo, mexido), { achadas: 5, mudou: true, esgotado: false });
  } finally {
    R.relogio.agora = original;
  }
});

test('line hashes at level 0: marks whose lines no longer fit are re-anchored, the others are left alone', () => {
  const L = textoBase.split('\n');
  // Marks anchored to another window's text: three lines inserted above.
  const outro = ['x', 'y', 'z', ...L].join('\n');
  const certa = marca(textoBase, 5, 6);
  const errada = marca(outro, 23, 24);
  const longa = marca(outro, 30, 45);
  const intacta = structuredClone(certa);
  const r = R.reancorarDivergentes([certa, errada, longa], textoBase);
  assert.equal(r.divergentes, 2);
  assert.deepEqual(certa, intacta);
  assert.deepEqual([errada.anchor.line, errada.anchor.endLine], [20, 21]);
  assert.deepEqual([longa.anchor.line, longa.anchor.endLine], [27, 42]);
  assert.equal(R.conferirHashes(A.contextoDe(textoBase), longa), true);
});
