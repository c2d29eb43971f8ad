// Folding in the document view: blocks by indentation, their triggers and
// the whole-line selection on the line numbers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { urlDoModulo } from './ambiente.mjs';
import { montarVista, shell, linha, abrir, fecharAbas } from './documento.mjs';

await montarVista([
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'copiar', 'doc-view', 'abas', 'editor-externo',
  'edicao',
]);
const vista = await import(urlDoModulo('funcionalidades/doc-view/doc-view.js'));
const dobras = await import(urlDoModulo('funcionalidades/folding/folding.js'));
const linhas = await import(urlDoModulo('bibliotecas/linhas-numeradas.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));

test('folding by indentation: blocks, counts, blank lines, triggers and the collapse-all button', async () => {
  await abrir('f.py', 'def f():\n    if x:\n\n        y()\n\n    z()\n\nw()\n');
  const foldaveis = Array.from(shell().querySelectorAll('.code-line.foldable'),
    (l) => [l.dataset.ln, l.dataset.foldEnd, l.dataset.foldCount]);
  assert.deepEqual(foldaveis, [['1', '5', '5'], ['2', '3', '2']]);
  const botao = shell().querySelector('.code-wrap > .fold-all-btn');
  assert.equal(botao.textContent, 'Recolher tudo');
  assert.equal(botao.title, 'Recolher os 2 blocos do arquivo');
  dobras.toggleFold(linha(2));
  dobras.toggleFold(linha(1));
  const ocultas = () => Array.from(shell().querySelectorAll('.fold-hidden'), (l) => l.dataset.ln);
  assert.deepEqual(ocultas(), ['2', '3', '4', '5', '6']);
  assert.equal(botao.textContent, 'Expandir tudo');
  dobras.toggleFold(linha(1));
  assert.deepEqual(ocultas(), ['3', '4'], 'the child stays folded');
  assert.deepEqual(estado.currentDoc.dobras.folds, [2]);
  assert.equal(linha(2).querySelector('.fold-toggle').getAttribute('aria-expanded'), 'false');
  // The folds survive a re-render of the same text; a new text drops them.
  vista.renderDoc();
  assert.deepEqual(ocultas(), ['3', '4']);
  dobras.toggleFold(linha(1));
  dobras.unfoldToReveal(linha(4).firstChild);
  assert.deepEqual(ocultas(), []);
  await abrir('um.py', 'x = 1\n');
  assert.equal(shell().querySelector('.fold-toggle, .fold-all-btn'), null);
  await abrir('plano.py', 'a\nb\n');
  assert.equal(shell().querySelector('.fold-all-btn').hidden, true);
});

test('whole-line selection on numbers, and the lines a selection covers', async () => {
  await abrir('g.c', 'a\nb\nc\nd\n');
  assert.equal(dobras.selectLineRange(linha(3), linha(2)), true);
  assert.deepEqual(linhas.linhasSelecionadas(), { ini: 2, fim: 3 });
  const r = document.createRange();
  r.setStart(linha(1).firstChild, 0);
  r.setEnd(linha(2).firstChild, 1);
  window.getSelection().removeAllRanges();
  window.getSelection().addRange(r);
  assert.deepEqual(linhas.linhasSelecionadas(), { ini: 1, fim: 2 }, 'dragged from a line start to a line end');
  r.setStart(linha(1).firstChild, 1);
  assert.equal(linhas.linhasSelecionadas(), null, 'a partial line is not a whole-line selection');
  r.setStart(linha(1).firstChild, 0);
  r.setEnd(linha(3).firstChild, 0);
  assert.deepEqual(linhas.linhasSelecionadas(), { ini: 1, fim: 2 }, 'Shift+Down ends at the next line start');
});

test('the line at a height skips folded lines, before and after a fold changes', async () => {
  await abrir('h.py', 'a\nb:\n    c\n    d\n');
  const code = linha(1).parentElement;
  // Without a layout every line starts at 0: the last shown line is the one.
  assert.equal(linhas.lineAtY(0, code), linha(4));
  dobras.toggleFold(linha(2));
  assert.equal(linhas.lineAtY(0, code), linha(2), 'the folded lines are no longer shown');
  dobras.toggleFold(linha(2));
  assert.equal(linhas.lineAtY(0, code), linha(4));
  assert.equal(linhas.lineAtY(-1, code), linha(1), 'above the first line: the first');
});
