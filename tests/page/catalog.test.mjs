import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
const { EXT_MAP, NOMES_DE_ARQUIVO, extOf, classify, escapeHtml, fmtBytes } = await import(urlDoModulo('bibliotecas/catalog.js'));

test('the format table: 230 keys over 76 languages, every file name a key', () => {
  assert.equal(Object.keys(EXT_MAP).length, 230);
  assert.equal(new Set(Object.values(EXT_MAP)).size, 76);
  assert.equal(Object.keys(NOMES_DE_ARQUIVO).length, 23);
  for (const chave of Object.keys(NOMES_DE_ARQUIVO)) assert.ok(Object.hasOwn(EXT_MAP, chave), chave);
});

test('extension keys and classifications', () => {
  const casos = [
    ['Makefile', 'makefile', { kind: 'code', lang: 'makefile', badge: 'makefile' }],
    ['MAKEFILE', 'makefile', { kind: 'code', lang: 'makefile', badge: 'makefile' }],
    ['Dockerfile.dev', 'dev', { kind: 'text', lang: 'plaintext', badge: 'texto' }],
    ['.gitignore', 'gitignore', { kind: 'text', lang: 'plaintext', badge: 'texto' }],
    ['README', 'readme', { kind: 'text', lang: 'plaintext', badge: 'texto' }],
    ['README.md', 'md', { kind: 'markdown', lang: 'markdown', badge: 'markdown' }],
    ['index.HTML', 'html', { kind: 'code', lang: 'xml', badge: 'html' }],
    ['logo.svg', 'svg', { kind: 'code', lang: 'xml', badge: 'svg' }],
    ['token.sol', 'sol', { kind: 'code', lang: 'solidity', badge: 'solidity' }],
    ['a.jsonc', 'jsonc', { kind: 'json', lang: 'json', badge: 'json' }],
    ['b.ndjson', 'ndjson', { kind: 'json', lang: 'json', badge: 'json' }],
    ['C:\\src\\main.rs', 'rs', { kind: 'code', lang: 'rust', badge: 'rust' }],
    ['/src/main.rs', 'rs', { kind: 'code', lang: 'rust', badge: 'rust' }],
    ['nome.', '', { kind: 'text', lang: 'plaintext', badge: 'texto' }],
    ['archive.tar.gz', 'gz', { kind: 'text', lang: 'plaintext', badge: 'texto' }],
  ];
  for (const [nome, chave, classe] of casos) {
    assert.equal(extOf(nome), chave, nome);
    assert.deepEqual(classify(nome), classe, nome);
  }
});

test('escapeHtml writes the five characters as references', () => {
  assert.equal(escapeHtml(`<a href="x">'&'</a>`), '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
  assert.equal(escapeHtml('plain'), 'plain');
});

test('fmtBytes: exact bytes below a kilobyte, one decimal above', () => {
  assert.equal(fmtBytes(0), '0 B');
  assert.equal(fmtBytes(1023), '1.023 B');
  assert.equal(fmtBytes(1536), '1,5 KB');
  assert.equal(fmtBytes(1048576), '1 MB');
  assert.equal(fmtBytes(1024 * 1024 * 2.25), '2,3 MB');
});
