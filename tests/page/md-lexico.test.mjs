// The chunked lexing path must give marked's own HTML byte for byte; a
// marked upgrade that changes its rules breaks this test, not the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as markedNs from 'marked';

import { criarMarked, lexar, pontosDeCorte } from '../../app/md-lexico.js';
import { documentoGrande } from './dados/gerar-md.mjs';

const BORDAS = readFileSync(new URL('./dados/bordas.md', import.meta.url), 'utf8');

function pelaNossaVia(texto, tamanho) {
  const m = criarMarked(markedNs);
  const lf = texto.replace(/\r\n?/g, '\n');
  return m.parser(lexar(m, lf, tamanho));
}

function pelaViaDoMarked(texto) {
  return new markedNs.Marked({ gfm: true, breaks: false }).parse(texto);
}

test('the edge-case document lexes to the same HTML as marked.parse, at every chunk size', () => {
  const esperado = pelaViaDoMarked(BORDAS);
  for (const tamanho of [1, 64, 300, 4096]) {
    assert.equal(pelaNossaVia(BORDAS, tamanho), esperado, 'chunk size ' + tamanho);
  }
  assert.ok(pontosDeCorte(BORDAS, 1).length >= 8, 'the document is really cut');
});

test('CRLF and lone CR documents give the HTML of their LF form', () => {
  const crlf = BORDAS.replace(/\n/g, '\r\n');
  assert.equal(pelaNossaVia(crlf, 64), pelaViaDoMarked(crlf));
  const cr = BORDAS.replace(/\n/g, '\r');
  assert.equal(pelaNossaVia(cr, 64), pelaViaDoMarked(cr));
});

test('a large generated document lexes to the same HTML as marked.parse', () => {
  const doc = documentoGrande(400 * 1024);
  const cortes = pontosDeCorte(doc);
  assert.ok(cortes.length > 50, 'cut into ' + cortes.length + ' chunks');
  assert.equal(pelaNossaVia(doc), pelaViaDoMarked(doc));
});

test('a fence left open swallows the rest of the document in both paths', () => {
  const doc = 'intro\n\n- item\n  ```\n\nfora\n```\n\n' + 'texto solto\n\n'.repeat(40) + '# fim\n';
  assert.equal(pelaNossaVia(doc, 16), pelaViaDoMarked(doc));
  const aberto = 'a\n\n```\n' + 'dentro\n\nlinha\n\n'.repeat(30);
  assert.equal(pelaNossaVia(aberto, 16), pelaViaDoMarked(aberto));
  const comentario = 'a\n\n<!-- sem fim\n\n' + 'texto\n\n'.repeat(30);
  assert.equal(pelaNossaVia(comentario, 16), pelaViaDoMarked(comentario));
});

test('reference definitions anywhere in the document serve links in every chunk', () => {
  const doc = '[antes][x] e [depois][y]\n\n' + 'parágrafo\n\n'.repeat(50) + '[x]: /x.md\n\n' +
    'mais\n\n'.repeat(50) + '[y]: /y.md "título"\n\n[x]: /ignorada.md\n';
  const html = pelaNossaVia(doc, 32);
  assert.equal(html, pelaViaDoMarked(doc));
  assert.match(html, /href="\/x\.md"/);
  assert.match(html, /href="\/y\.md" title="título"/);
});
