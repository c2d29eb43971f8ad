// Copying from the document view gives the file's text, over folds, cut
// lines and re-indented views.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { urlDoModulo } from './ambiente.mjs';
import { montarVista, shell, linha, abrir, selecionar } from './documento.mjs';

await montarVista([
  'folding', 'tema', 'sumario', 'marcas', 'copiar', 'doc-view', 'abas', 'editor-externo', 'edicao',
]);
const dobras = await import(urlDoModulo('funcionalidades/folding/folding.js'));
const copiar = await import(urlDoModulo('funcionalidades/copiar/copiar.js'));
const copia = await import(urlDoModulo('bibliotecas/copia-do-texto.js'));

test('copying across a fold in a file with no cut line gives the file\'s lines, nothing more', async () => {
  await abrir('f.py', 'de pão\ndef preparar(massa):\n    sovar(massa)\n    assar(massa)\nfim\n');
  dobras.toggleFold(linha(2));
  selecionar(linha(1).firstChild, 0, linha(5).firstChild, 3);
  assert.equal(copia.selectionText(), 'de pão\ndef preparar(massa):\n    sovar(massa)\n    assar(massa)\nfim');
});

test('copying gives the file over folds and cut lines', async () => {
  const texto = 'inicio\nbloco:\n    um\n    dois\nfim\n' + 'L'.repeat(10003) + '\nultima';
  await abrir('h.py', texto);
  dobras.toggleFold(linha(2));
  // From the middle of line 1 to the middle of line 5, across the fold.
  selecionar(linha(1).firstChild, 2, linha(5).firstChild, 2);
  assert.equal(copia.selectionText(), 'icio\nbloco:\n    um\n    dois\nfi');
  // The folded header alone stands for its block.
  selecionar(linha(2).lastChild, 0, linha(2).lastChild, 6);
  assert.equal(copia.selectionText(), 'bloco:\n    um\n    dois\n');
  // The cut line up to its visible end brings its rest; half of it does not.
  const corte = linha(6);
  const textoVisivel = corte.childNodes[0];
  selecionar(textoVisivel, 0, textoVisivel, 10000);
  assert.equal(copia.selectionText(), 'L'.repeat(10003));
  selecionar(textoVisivel, 0, textoVisivel, 5000);
  assert.equal(copia.selectionText(), 'L'.repeat(5000));
  // Everything: the tab's whole text.
  copiar.selecionarDocumento();
  assert.equal(copia.selectionText(), texto);
  const sel = window.getSelection().getRangeAt(0);
  assert.equal(sel.startContainer, shell());
  assert.ok(shell().querySelector('.doc-meta').compareDocumentPosition(sel.startContainer.childNodes[sel.startOffset]) &
    4, 'the bar is left out');
});

test('the whole-block copy of a re-indented JSON view is the file on disk', async () => {
  await abrir('k.json', '{"a":1}');
  assert.equal(copiar.wholeCopyText(shell().querySelector('pre')), '{"a":1}');
  await abrir('m.md', '```\nx\n  y\n```\n');
  assert.equal(copiar.wholeCopyText(shell().querySelector('pre')), 'x\n  y\n');
  const botoes = shell().querySelectorAll('.code-wrap > .copy-actions > .copy-btn');
  assert.deepEqual(Array.from(botoes, (b) => [b.textContent, b.hidden]), [['Copiar seleção', true], ['Copiar', false]]);
});
