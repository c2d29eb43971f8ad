// Printing from the page when no host answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { urlDoModulo } from './ambiente.mjs';
import { montarVista, abrir, fecharAbas } from './documento.mjs';

await montarVista([
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'doc-view', 'abas', 'editor-externo', 'imprimir',
  'edicao',
]);

// How many times the browser's print ran during fn, none of them shown.
async function contarImpressoes(fn) {
  let impressoes = 0;
  const original = window.print;
  window.print = () => {
    impressoes += 1;
  };
  try {
    await fn();
  } finally {
    window.print = original;
  }
  return impressoes;
}

test('without the host, the browser prints the paper header and footer once, from the print preferences', async () => {
  const imprimir = await import(urlDoModulo('funcionalidades/imprimir/imprimir.js'));
  await abrir('relatorio.md', '# a\n');
  const impressoes = await contarImpressoes(async () => {
    assert.equal(await imprimir.imprimirDocumento(), true);
  });
  assert.equal(impressoes, 1);
  assert.equal(document.querySelector('#printHead .print-name').textContent, 'relatorio.md');
  assert.equal(document.querySelector('#printHead .print-path').textContent, '/tmp/relatorio.md');
  assert.equal(document.getElementById('printHead').hidden, false);
  assert.match(document.getElementById('printFoot').textContent, /^Impresso com Kelvaro em \d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/);
  // The browser's paper keeps a margin of its own; the host's never gets
  // this rule, which would size its pages (see the end-to-end print tests).
  assert.equal(document.getElementById('printMargin').textContent, '@page{margin:12mm}');
  await fecharAbas();
});

test("the header's print button prints the document as the menu's Print does", async () => {
  await abrir('botao.md', '# b\n');
  const impressoes = await contarImpressoes(async () => {
    document.getElementById('printBtn').click();
    await new Promise((r) => setImmediate(r));
  });
  assert.equal(impressoes, 1);
  assert.equal(document.querySelector('#printHead .print-name').textContent, 'botao.md');
  await fecharAbas();
});
