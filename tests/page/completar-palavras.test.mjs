// Word completion in the editor: the list the narrowed source and its
// collator give is the list the editor's own any-word source gave, word for
// word and in the same order, key after key, for documents of every kind of
// word, after moves in the list and after edits that add and remove words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, paraOEditor } from './ambiente.mjs';

montarPagina({ idioma: 'en' });
paraOEditor();
const cm = await import(urlDoModulo('vendor/codemirror.bundle.mjs'));
const { fonteEstreitada, compararOpcoes, podeCasar, alvosDe } = await import(urlDoModulo('completar-palavras.js'));

const ANTES = () => cm.autocompletion({ override: [cm.completeAnyWord], defaultKeymap: false });
const AGORA = () =>
  cm.autocompletion({ override: [fonteEstreitada(cm.completeAnyWord)], compareCompletions: compararOpcoes, defaultKeymap: false });

function par(texto) {
  return [ANTES, AGORA].map((ext) => {
    const view = new cm.EditorView({
      state: cm.EditorState.create({ doc: texto, selection: { anchor: texto.length }, extensions: [ext()] }),
      parent: document.body,
    });
    return view;
  });
}

const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

async function ate(cond, oQue) {
  for (let i = 0; i < 400; i++) {
    if (cond()) return;
    await esperar(10);
  }
  assert.fail('never happened: ' + oQue);
}

function tecla(view, k) {
  const pos = view.state.selection.main.head;
  if (k === '\b') {
    view.dispatch({ changes: { from: pos - 1, to: pos }, selection: { anchor: pos - 1 }, userEvent: 'delete.backward' });
  } else {
    view.dispatch({ changes: { from: pos, insert: k }, selection: { anchor: pos + k.length }, userEvent: 'input.type' });
  }
}

function lista(view) {
  return {
    estado: cm.completionStatus(view.state),
    palavras: cm.currentCompletions(view.state).map((c) => c.label),
    escolhida: cm.selectedCompletionIndex(view.state),
  };
}

function mesma(views, onde) {
  const [a, b] = views.map(lista);
  assert.deepEqual(b, a, onde);
  return a;
}

// Types `inicio` as a typist who then pauses (the list opens), then each key
// of `teclas` at once ('\b' takes one back, '↓' moves down the list),
// comparing the two lists after every step. Answers how many steps had an
// open list, so a case that never opened one does not pass for nothing.
async function digitarNosDois(views, inicio, teclas, caso) {
  for (const v of views) for (const k of [...inicio]) tecla(v, k);
  await ate(() => views.every((v) => cm.completionStatus(v.state) !== 'pending'), 'the sources answered');
  await esperar(5);
  let abertas = mesma(views, `${caso}: after "${inicio}"`).palavras.length > 0 ? 1 : 0;
  let digitado = inicio;
  for (const k of [...teclas]) {
    // The list takes a move only once it has been open a moment.
    if (k === '↓') await esperar(100);
    for (const v of views) {
      if (k === '↓') cm.moveCompletionSelection(true)(v);
      else tecla(v, k);
    }
    digitado = k === '\b' ? digitado.slice(0, -1) : k === '↓' ? digitado : digitado + k;
    if (mesma(views, `${caso}: "${digitado}" (key ${JSON.stringify(k)})`).palavras.length > 0) abertas++;
  }
  return abertas;
}

function codigo(linhas) {
  let t = '';
  for (let i = 1; i <= linhas; i++) t += i % 2 ? `def funcao_${i}(a, b):  # linha ${i}\n` : `    return a * ${i} + b\n`;
  return t;
}

function registro(linhas) {
  let t = '';
  let x = 0x9e3779b9;
  for (let i = 0; i < linhas; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    t += `2024-06-01 10:${String(i % 60).padStart(2, '0')} INFO [worker-${i % 16}] request=${x.toString(16).padStart(8, '0')} ms=${i}\n`;
  }
  return t;
}

const CASOS = [
  {
    caso: 'a long numbered source',
    texto: codigo(2000),
    digitar: [['fun', 'cao_1235\b\b\b\b2\b'], ['1', '23\b\b'], ['re', 'turn\b\b\b']],
  },
  {
    // Thousands of unique words: the source keeps only part of them per
    // stretch of the document.
    caso: 'a log with a unique id a line',
    texto: registro(3000),
    digitar: [['req', 'uest'], ['a', 'b\bc'], ['wo', 'rker'], ['2', '0\b\b']],
  },
  {
    caso: 'prose in several cases and accents',
    texto:
      'Ação ação AÇÃO açaí Árvore árvore ÁRVORE arvoredo Aviso avião Ávido a aa AA Aa\n' +
      'Straße STRASSE strasse Ébano ébano eco Eco ECO ecoar élan Elan ﬁm ﬁnal\n',
    digitar: [['a', 'ç\bv'], ['Á', 'r'], ['AÇ', ''], ['st', 'r'], ['ß', ''], ['e', 'c\bl'], ['E', 'CO']],
  },
  {
    caso: 'identifiers in camel and snake case',
    texto: 'getElementById getElement gEBI fooBar foo_bar FooBar fOObar FOO_BAR getter get_element_by_id\n',
    digitar: [['gE', 'B'], ['ge', 'bi'], ['fb', ''], ['FB', ''], ['foo', '_b\b\bB'], ['g', 'e↓↓t']],
  },
  {
    caso: 'letters beyond the basic plane',
    texto: '𝒳alpha 𝒳beta x𝒳y 𝒳 𝔸𝔹ℂ 𝔸b xa𝒳\n',
    digitar: [['𝒳', 'a'], ['x', '𝒳'], ['𝔸', '𝔹'], ['a', '𝒳']],
  },
];

test('the narrowed list offers the same words in the same order as the whole list, key after key', async () => {
  for (const { caso, texto, digitar } of CASOS) {
    const views = par(texto);
    let abertas = 0;
    try {
      for (const [inicio, teclas] of digitar) {
        for (const v of views) {
          cm.closeCompletion(v);
          tecla(v, '\n');
        }
        abertas += await digitarNosDois(views, inicio, teclas, caso);
      }
    } finally {
      for (const v of views) v.destroy();
    }
    assert.ok(abertas >= digitar.length, `${caso}: the list opened (${abertas} steps)`);
  }
});

test('after edits that add and remove words, and on an explicit request with nothing typed, the lists agree', async () => {
  const views = par(codigo(3000));
  try {
    assert.ok((await digitarNosDois(views, 'fun', 'cao_2', 'before the edits')) > 0);
    // Words added at the top and a stretch of lines (their words) taken away.
    for (const v of views) {
      cm.closeCompletion(v);
      const doc = v.state.doc;
      v.dispatch({
        changes: [
          { from: 0, insert: 'funcionario funcao_novo Funcao_X\n' },
          { from: doc.line(101).from, to: doc.line(2101).to },
        ],
      });
      v.dispatch({ selection: { anchor: v.state.doc.length } });
      tecla(v, '\n');
    }
    assert.ok((await digitarNosDois(views, 'fun', 'ci\b\bcao_1', 'after the edits')) > 0);
    for (const v of views) {
      cm.closeCompletion(v);
      tecla(v, '\n');
    }
    assert.ok((await digitarNosDois(views, 'Fu', 'n', 'a new capitalised word')) > 0);
    for (const v of views) {
      cm.closeCompletion(v);
      tecla(v, ' ');
      cm.startCompletion(v);
    }
    await ate(() => views.every((v) => cm.completionStatus(v.state) === 'active'), 'the explicit list');
    assert.ok(mesma(views, 'explicit, nothing typed').palavras.length > 1000);
    tecla(views[0], 'x');
    tecla(views[1], 'x');
    mesma(views, 'explicit, then a key');
  } finally {
    for (const v of views) v.destroy();
  }
});

test('a word the filter may accept is never left out: start, order, case, planes', () => {
  for (const [palavra, texto, pode] of [
    ['funcao_12', 'f', true],
    ['funcao_12', 'F', true],
    ['funcao_12', 'u', false],
    ['funcao_12', 'fc1', true],
    ['funcao_12', 'f21', false],
    ['getElementById', 'GEBI', true],
    ['Árvore', 'ár', true],
    ['Straße', 'STRASSE', false],
    ['straße', 'ß', false],
    ['ßa', 'ß', true],
    ['x𝒳y', '𝒳y', true],
    ['𝒳alpha', '𝒳', true],
    ['a', '', true],
  ]) {
    assert.equal(podeCasar(palavra, alvosDe(texto)), pode, `${palavra} / ${texto}`);
  }
});
