// The chunked lexing path must give marked's own HTML byte for byte (both
// through the renderer that leaves out the line breaks between blocks); a
// marked upgrade that changes its rules breaks this test, not the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as markedNs from 'marked';
import { JSDOM } from 'jsdom';

import { criarMarked, leiturasDeTachado, lexar, pontosDeCorte, renderizadorCompacto, tachadoCaroDemais } from '../../app/bibliotecas/md-lexico.js';
import { documentoGrande } from './dados/gerar-md.mjs';

const BORDAS = readFileSync(new URL('./dados/bordas.md', import.meta.url), 'utf8');

function pelaNossaVia(texto, tamanho) {
  const m = criarMarked(markedNs);
  const lf = texto.replace(/\r\n?/g, '\n');
  return m.parser(lexar(m, lf, tamanho));
}

function pelaViaDoMarked(texto) {
  return new markedNs.Marked({ gfm: true, breaks: false }).use({ renderer: renderizadorCompacto(markedNs.Renderer) }).parse(texto);
}

function markedSemNada(texto) {
  return new markedNs.Marked({ gfm: true, breaks: false }).parse(texto);
}

// A tree as nested arrays: [name, attributes, children], text as strings.
function arvore(html, semBrancosEntreBlocos) {
  const { document } = new JSDOM('').window;
  const corpo = document.createElement('body');
  corpo.innerHTML = html;
  const BLOCOS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HR', 'PRE', 'UL', 'OL', 'LI', 'BLOCKQUOTE',
    'TABLE', 'THEAD', 'TBODY', 'TR', 'TD', 'TH', 'DIV']);
  const bloco = (n) => n && n.nodeType === 1 && BLOCOS.has(n.nodeName);
  const ler = (no) => {
    const filhos = [];
    for (const f of no.childNodes) {
      if (f.nodeType === 3) {
        // Whitespace the page never shows: after the opening of a block that
        // holds blocks, or next to a block.
        const entreBlocos = /^\n+$/.test(f.data) && (bloco(f.previousSibling) || bloco(f.nextSibling) ||
          (!f.previousSibling && BLOCOS.has(no.nodeName) && bloco(f.nextSibling)) || (bloco(no) && !f.nextSibling && bloco(f.previousSibling)));
        if (semBrancosEntreBlocos && entreBlocos) continue;
        filhos.push(f.data);
      } else if (f.nodeType === 1) {
        filhos.push([f.nodeName, Array.from(f.attributes, (a) => a.name + '=' + a.value).join(' '), ler(f)]);
      }
    }
    return filhos;
  };
  return ler(corpo);
}

test('the edge-case document lexes to the same HTML as marked.parse, at every chunk size', () => {
  const esperado = pelaViaDoMarked(BORDAS);
  for (const tamanho of [1, 64, 300, 4096]) {
    assert.equal(pelaNossaVia(BORDAS, tamanho), esperado, 'chunk size ' + tamanho);
  }
  assert.ok(pontosDeCorte(BORDAS, 1).length >= 8, 'the document is really cut');
});

test('the markup leaves out only the line breaks between blocks: the same tree as marked\'s own, less those', () => {
  for (const doc of [BORDAS, documentoGrande(60 * 1024)]) {
    const nosso = pelaViaDoMarked(doc);
    // (Raw HTML keeps its own line breaks; the comparison drops them in both.)
    assert.deepEqual(arvore(nosso, true), arvore(markedSemNada(doc), true));
    assert.ok(arvore(nosso, false).length < arvore(markedSemNada(doc), false).length / 1.5);
  }
  const tabela = pelaViaDoMarked('| a | b |\n|:-|-:|\n| 1 | 2 |\n\n- x\n  - y\n\n> q\n');
  assert.equal(tabela, '<table><thead><tr><th align="left">a</th><th align="right">b</th></tr></thead>' +
    '<tbody><tr><td align="left">1</td><td align="right">2</td></tr></tbody></table>' +
    '<ul><li>x<ul><li>y</li></ul></li></ul><blockquote><p>q</p></blockquote>');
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

test('autolinks and addresses in running text give the HTML of marked itself, near misses included', () => {
  const formas = [
    'see https://example.com/a?b=1. and HTTP://UPPER.example/x) or ftp://files.example/f',
    'www.example.com/path, WWW.Example.org and www. alone; wwwx.example.com',
    'mail a.b+c@example.co.uk, user_name@host-x.io. or @nobody and me@ and x@y',
    'mixed: (https://paren.example/a_(b)) *https://em.example* `http://code.example` <https://angle.example>',
    'snake_case_word foo@bar.baz_ ends_here https://trail.example/a&amp; end',
  ];
  // One long paragraph, so each form is met many times mid-text.
  const doc = formas.join('\n').repeat(40) + '\n\n' + formas.join('\n\n') + '\n';
  assert.equal(pelaNossaVia(doc, 64), pelaViaDoMarked(doc));
});

test('lists whose items run into rules, at every indent, give the HTML of marked itself', () => {
  const casos = [
    '- a\n  continued\n- b\n---\n',
    '- a\n\n  loose\n\n- b\n * * *\n  after\n',
    '1. one\n   two\n  ___\n2. three\n',
    '- a\n  - b\n    - c\n   - - -\n    text\n  -  -  -\n- d\n',
    '* x\n  *  *  *  *\n* y\n\t---\n',
    '- a\n--\n- b\n- - -x\n',
  ];
  for (const doc of casos) assert.equal(pelaNossaVia(doc, 16), pelaViaDoMarked(doc), JSON.stringify(doc));
  // A long list of multi-line and loose items, once through each path.
  const longa = Array.from({ length: 300 }, (_, i) => '- item ' + i + '\n  more ' + i + (i % 7 ? '\n' : '\n\n')).join('');
  assert.equal(pelaNossaVia(longa), pelaViaDoMarked(longa));
  assert.equal(globalThis.RegExp.name, 'RegExp');
  assert.equal(new RegExp('^ {0,2}((?:- *){3,}|(?:_ *){3,}|(?:\\* *){3,})(?:\\n+|$)').source.includes('{3,}'), true,
    'outside the list tokenizer the constructor builds what it is asked');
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

// The lexer reads from each "~" or "~~" that may open strikethrough to the
// first run of the same width that may close it, or to the end.
test('strikethrough reading: each opening run counts the characters to its closing run, or to the end', () => {
  const casos = [
    // [inline source, characters read, strikethrough marked makes]
    ['~~a~~', 3, 1],
    ['~a~', 2, 1],
    ['~~a ~~b~~', 7 + 3, 1],
    ['~a', 2, 0],
    ['~a~~ ~a~', 7 + 2, 1],
    // Closing runs follow a character that is neither blank nor "~".
    ['~~a ~~a ~~a', 11 + 7 + 3, 0],
    // Runs of three never open nor close; a run before a blank does not open.
    ['~~~a~~~ x ~ y', 0, 0],
    // Code spans and escapes are taken whole, as the lexer takes them.
    ['`~~a` ~~b', 3, 0],
    ['\\~a ~b', 2, 0],
    ['no tilde at all', 0, 0],
  ];
  const m = criarMarked(markedNs);
  const riscados = (src) => {
    let n = 0;
    m.walkTokens(m.lexer(src), (t) => { if (t.type === 'del') n++; });
    return n;
  };
  for (const [src, leituras, riscos] of casos) {
    assert.equal(leiturasDeTachado(src), leituras, JSON.stringify(src));
    assert.equal(riscados('x ' + src), riscos, 'marked on ' + JSON.stringify(src));
  }
  // The count stops once past the limit it is given.
  const aberto = '~~a '.repeat(3000);
  assert.ok(leiturasDeTachado(aberto, 1000) < 1000 + aberto.length);
  assert.ok(leiturasDeTachado(aberto) > 3000 * aberto.length / 2);
  // One budget over every source of the queue.
  const fila = (texto, vezes) => Array.from({ length: vezes }, () => ({ src: texto, tokens: [] }));
  assert.equal(tachadoCaroDemais(fila('~~a~~ b '.repeat(1000), 1000)), false);
  assert.equal(tachadoCaroDemais(fila('~~a '.repeat(6000), 1)), true);
  assert.equal(tachadoCaroDemais(fila('~~a '.repeat(1000), 5)), false);
  assert.equal(tachadoCaroDemais(fila('~~a '.repeat(1000), 40)), true);
});
