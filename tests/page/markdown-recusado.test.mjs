// Markdown the page will not lay out (too deep, too large, too slow to
// lex) shows its numbered source with the reason; ordinary Markdown is
// formatted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { urlDoModulo } from './ambiente.mjs';
import { montarVista, shell, abrir, fecharAbas } from './documento.mjs';

await montarVista([
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'doc-view', 'abas', 'editor-externo', 'edicao',
]);

test('Markdown nested too deeply for the library shows its numbered source with a warning', async () => {
  const aviso = () => shell().querySelector('.doc-warn')?.textContent ?? '';
  // Deep on one line (past the library's stack), or as staircases of quotes
  // and list items whose lexing grows much faster than their text.
  const fundos = [
    '>'.repeat(20000) + ' x\n',
    Array.from({ length: 150 }, (_, i) => '>'.repeat(i + 1) + ' q\n').join(''),
    Array.from({ length: 150 }, (_, i) => '  '.repeat(i) + '- item\n').join(''),
    Array.from({ length: 150 }, (_, i) => '\t'.repeat(i >> 1) + '- '.repeat(i & 1) + '- item\n').join(''),
  ];
  for (const texto of fundos) {
    await abrir('fundo.md', texto);
    assert.match(aviso(), /Markdown não formatado: aninhado fundo demais/, JSON.stringify(texto.slice(0, 30)));
    assert.equal(shell().querySelector('.render.md'), null);
    assert.equal(shell().querySelectorAll('pre.numbered .code-line').length, texto.split('\n').length - 1);
  }
  // Nesting a reader writes stays formatted.
  await abrir('raso.md', Array.from({ length: 30 }, (_, i) => '  '.repeat(i) + '- item ' + i + '\n').join('') + '\n> > > quote\n' +
    '\n' + '*'.repeat(10000) + '\n\n' + ('***' + 'x'.repeat(80) + '***\n').repeat(50));
  assert.doesNotMatch(aviso(), /aninhado/);
  assert.equal(shell().querySelectorAll('.render.md ul').length, 30);
  assert.equal(shell().querySelectorAll('.render.md blockquote').length, 3);
});

test('a paragraph or table too large to lay out shows the Markdown source with its own warning', async () => {
  const aviso = () => shell().querySelector('.doc-warn')?.textContent ?? '';
  const linha = '[a link](a.md) and `code` and <b>tag</b> in one long paragraph of running text, ok\n';
  const paragrafo = linha.repeat(Math.ceil((256 * 1024 + 1) / linha.length));
  await abrir('longo.md', '# title\n\n' + paragrafo);
  assert.match(aviso(), /Markdown não formatado: um parágrafo grande demais/);
  assert.equal(shell().querySelector('.render.md'), null);
  assert.ok(shell().querySelectorAll('pre.numbered .code-line').length > 3000);
  // Well under that size, but dense with links, code spans and tags.
  await abrir('denso.md', '# title\n\n' + linha.repeat(600));
  assert.match(aviso(), /Markdown não formatado: um parágrafo grande demais/);
  // The same text cut into paragraphs is formatted, and so is a long
  // paragraph of plain prose.
  await abrir('partido.md', '# title\n\n' + paragrafo.split('\n').join('\n\n'));
  assert.doesNotMatch(aviso(), /grande demais/);
  assert.ok(shell().querySelector('.render.md h1'));
  await abrir('prosa.md', '# title\n\n' + ('plain words of prose\n'.repeat(99) + 'and a [link](a.md).\n').repeat(60));
  assert.doesNotMatch(aviso(), /grande demais/);
  assert.ok(shell().querySelector('.render.md p'));
  await fecharAbas();
});

test('Markdown above its size ceiling shows its source with the size in the warning', async () => {
  const { TETO_MARKDOWN } = await import(urlDoModulo('bibliotecas/render-md.js'));
  const aviso = () => shell().querySelector('.doc-warn')?.textContent ?? '';
  // One fenced block, so the document at the ceiling stays cheap to render.
  const comTamanho = (n) => {
    const inicio = '# title\n\n```\n';
    const fim = '\n```\n';
    const corpo = ('code line\n'.repeat(Math.ceil(n / 10))).slice(0, n - inicio.length - fim.length);
    return inicio + corpo + fim;
  };
  await abrir('acima.md', comTamanho(TETO_MARKDOWN + 1));
  assert.match(aviso(), /Markdown não formatado \(4\.0 MB\)/);
  assert.equal(shell().querySelector('.render.md'), null);
  await abrir('noteto.md', comTamanho(TETO_MARKDOWN));
  assert.doesNotMatch(aviso(), /não formatado/);
  assert.ok(shell().querySelector('.render.md h1'));
  await fecharAbas();
});

test('the cell ceiling of a Markdown table holds at N and gives way at N + 1', async () => {
  const { recusaDosBlocos, TETO_CELULAS_MD } = await import(urlDoModulo('bibliotecas/render-md.js'));
  const { criarMarked, lexarBlocos } = await import(urlDoModulo('bibliotecas/md-lexico.js'));
  const m = criarMarked(globalThis.marked);
  const tabela = (colunas, linhas) =>
    '|' + 'h|'.repeat(colunas) + '\n|' + '-|'.repeat(colunas) + '\n' + ('|' + 'c|'.repeat(colunas) + '\n').repeat(linhas);
  const colunas = 10;
  const linhas = TETO_CELULAS_MD / colunas - 1;
  assert.equal(recusaDosBlocos(lexarBlocos(m, tabela(colunas, linhas))), null);
  assert.equal(recusaDosBlocos(lexarBlocos(m, tabela(colunas, linhas + 1))), 'big.noMarkdownTable');
  // Inside a list item or a quote as well.
  assert.equal(recusaDosBlocos(lexarBlocos(m, '> ' + tabela(colunas, linhas + 1).split('\n').join('\n> '))), 'big.noMarkdownTable');
});

// Each of these held the page for seconds to minutes in the lexer or the
// layout; each is judged before that work starts, with its reason.
test('Markdown whose formatting would hold the page is refused before the work, with the reason', { timeout: 120000 }, async () => {
  const { recusaDosBlocos } = await import(urlDoModulo('bibliotecas/render-md.js'));
  const { criarMarked, lexarBlocos, recusaDoTexto } = await import(urlDoModulo('bibliotecas/md-lexico.js'));
  const m = criarMarked(globalThis.marked);
  const recusa = (texto) => recusaDoTexto(texto) || recusaDosBlocos(lexarBlocos(m, texto));
  const abertas = (marca, n) => (marca + 'a ').repeat(n) + '\n';
  const tabela = (colunas, linhas) =>
    '|' + 'h|'.repeat(colunas) + '\n|' + '-|'.repeat(colunas) + '\n' + ('|' + 'c|'.repeat(colunas) + '\n').repeat(linhas);
  const escada = (fundo) => Array.from({ length: fundo }, (_, i) => '  '.repeat(i) + '- item\n').join('');
  const casos = [
    ['one line of 3,000 unclosed *', abertas('*', 3000), 'big.noMarkdownEmphasis'],
    ['the same with _', abertas('_', 3000), 'big.noMarkdownEmphasis'],
    ['with **', abertas('**', 2000), 'big.noMarkdownEmphasis'],
    ['five lines of one paragraph', abertas('*', 600).repeat(5), 'big.noMarkdownEmphasis'],
    ['markers between words', ('word *word ').repeat(2000) + '\n', 'big.noMarkdownEmphasis'],
    ['_ and * mixed', ('*a _a ').repeat(1500) + '\n', 'big.noMarkdownEmphasis'],
    ['nested, closed at the end', '*a '.repeat(1500) + 'a* '.repeat(1500) + '\n', 'big.noMarkdownEmphasis'],
    ['in a list item', '- ' + abertas('*', 3000), 'big.noMarkdownEmphasis'],
    ['in a heading', '# ' + abertas('*', 3000), 'big.noMarkdownEmphasis'],
    ['in a quote', '> ' + abertas('*', 3000), 'big.noMarkdownEmphasis'],
    ['in a table cell', '|a|b|\n|-|-|\n|' + '*a '.repeat(3000) + '|x|\n', 'big.noMarkdownEmphasis'],
    ['spread over many paragraphs', (abertas('*', 400) + '\n').repeat(40), 'big.noMarkdownEmphasis'],
    // Emphasis nests once per pair of markers.
    ['a run of thousands of markers', 'text ' + '*'.repeat(5000) + 'x' + '*'.repeat(5000) + '\n', 'big.noMarkdownEmphasis'],
    // Strikethrough that never closes reads to the end of its source.
    ['234 KB of unclosed ~~ in one paragraph', ('~~a '.repeat(3000) + '\n').repeat(20), 'big.noMarkdownStrike'],
    ['the same with ~', ('~a '.repeat(3000) + '\n').repeat(20), 'big.noMarkdownStrike'],
    ['~~ in a heading', '# ' + '~~a '.repeat(6000) + '\n', 'big.noMarkdownStrike'],
    ['~~ in a table cell', '|a|b|\n|-|-|\n|' + '~~a '.repeat(6000) + '|x|\n', 'big.noMarkdownStrike'],
    ['~~ spread over many paragraphs', ('~~a '.repeat(1500) + '\n\n').repeat(20), 'big.noMarkdownStrike'],
    ['a table of 300 x 300 cells', tabela(300, 300), 'big.noMarkdownTable'],
    ['a table of 100 x 100 cells', tabela(100, 100), 'big.noMarkdownTable'],
    ['lists 95 deep, fifty times', escada(95).repeat(50), 'big.noMarkdownNesting'],
    ['lists 95 deep, twenty times', escada(95).repeat(20), 'big.noMarkdownNesting'],
    ['deeper than the ceiling', escada(150), 'big.noMarkdown'],
  ];
  for (const [nome, texto, motivo] of casos) assert.equal(recusa(texto), motivo, nome);
});

// The bound only tells a judged document from one being lexed for minutes.
test('a refused Markdown document shows its source at once, with the reason in the warning', { timeout: 120000 }, async () => {
  const aviso = () => shell().querySelector('.doc-warn')?.textContent ?? '';
  const casos = [
    ['180 KB of unclosed emphasis in one paragraph', ('*a '.repeat(3000) + '\n').repeat(20),
      /Markdown não formatado: marcas de ênfase \(\* ou _\) demais para parear — exibindo o texto-fonte/],
    ['234 KB of unclosed strikethrough in one paragraph', ('~~a '.repeat(3000) + '\n').repeat(20),
      /Markdown não formatado: marcas de tachado \(~\) demais para parear — exibindo o texto-fonte/],
    ['a table of 300 x 300 cells', '|' + 'h|'.repeat(300) + '\n|' + '-|'.repeat(300) + '\n' + ('|' + 'c|'.repeat(300) + '\n').repeat(300),
      /Markdown não formatado: uma tabela grande demais — exibindo o texto-fonte/],
    ['lists 95 deep, twelve times', Array.from({ length: 95 }, (_, i) => '  '.repeat(i) + '- item\n').join('').repeat(12),
      /Markdown não formatado: linhas demais aninhadas fundo em listas ou citações — exibindo o texto-fonte/],
  ];
  for (const [nome, texto, motivo] of casos) {
    const inicio = performance.now();
    await abrir('hostil.md', texto);
    assert.ok(performance.now() - inicio < 30000, nome + ': ' + Math.round(performance.now() - inicio) + ' ms');
    assert.match(aviso(), motivo, nome);
    assert.equal(shell().querySelector('.render.md'), null, nome);
    assert.ok(shell().querySelector('pre.numbered .code-line, .render.plain'), nome);
  }
  await fecharAbas();
});

test('ordinary Markdown, long or dense with emphasis, tables and lists, is formatted', { timeout: 120000 }, async () => {
  const { readFileSync } = await import('node:fs');
  const { documentoGrande } = await import('./dados/gerar-md.mjs');
  const { recusaDosBlocos } = await import(urlDoModulo('bibliotecas/render-md.js'));
  const { criarMarked, lexarBlocos, recusaDoTexto } = await import(urlDoModulo('bibliotecas/md-lexico.js'));
  const m = criarMarked(globalThis.marked);
  const recusa = (texto) => recusaDoTexto(texto) || recusaDosBlocos(lexarBlocos(m, texto));
  const tabela = (colunas, linhas) =>
    '|' + 'h|'.repeat(colunas) + '\n|' + '-|'.repeat(colunas) + '\n' + ('|' + 'c|'.repeat(colunas) + '\n').repeat(linhas);
  const escada = (fundo) => Array.from({ length: fundo }, (_, i) => '  '.repeat(i) + '- item\n').join('');
  const casos = [
    ['this repository\'s README', readFileSync(new URL('../../README.md', import.meta.url), 'utf8')],
    ['a generated document of 1 MiB', documentoGrande(1 << 20)],
    ['thousands of closed pairs in one paragraph', ('*a* **b** _c_ __d__ ').repeat(2000) + '\n'],
    ['pointers in code spans', ('the `*p` and `**q` of `a_b` ').repeat(300) + '\n'],
    ['escaped markers', ('\\*a \\_b ').repeat(2000) + '\n'],
    ['a few stray markers in many paragraphs', ('a *b and c_ d * e ** f\n\n').repeat(5000)],
    ['thousands of closed strikethroughs in one paragraph', ('~~a~~ b ~c~ ').repeat(3000) + '\n'],
    ['thousands of ~~ inside one code span', 'a `' + '~~a '.repeat(6000) + '` b\n'],
    ['thousands of escaped ~', 'a ' + '\\~b '.repeat(6000) + '\n'],
    ['thousands of runs of three ~', 'a ' + '~~~c '.repeat(6000) + '\n'],
    ['a stray tilde in each of many paragraphs', ('about ~5 minutes, in ~/notes\n\n').repeat(5000)],
    ['a table of 10 x 400 cells', tabela(10, 400)],
    ['lists 95 deep, five times', escada(95).repeat(5)],
    ['lists 10 deep, 400 times', escada(10).repeat(400)],
  ];
  for (const [nome, texto] of casos) assert.equal(recusa(texto), null, nome);
  await abrir('comum.md', casos[2][1] + '\n' + tabela(10, 400) + '\n' + escada(95));
  assert.ok(shell().querySelector('.render.md table'));
  assert.equal(shell().querySelectorAll('.render.md ul').length, 95);
  await fecharAbas();
});
