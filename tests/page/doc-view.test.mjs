// The document view with its passes (bar, folding, copying), driven through
// the tab module as the reading road drives it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, ligarPagina } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
carregarBibliotecas();
const abas = await import(urlDoModulo('abas.js'));
const estado = await import(urlDoModulo('estado.js'));
const vista = await import(urlDoModulo('doc-view.js'));
const dobras = await import(urlDoModulo('folding.js'));
const copiar = await import(urlDoModulo('copiar.js'));
const notas = await import(urlDoModulo('notas.js'));
await ligarPagina();
const { LINHAS_POR_BLOCO, LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA, BLOCOS_DA_PRIMEIRA_TELA, preencherTextoSimples } =
  await import(urlDoModulo('render-source.js'));

const shell = () => document.getElementById('shell');
const linha = (n) => shell().querySelector(`.code-line[data-ln="${n}"]`);

async function abrir(nome, texto, meta = {}) {
  await abas.showFile(nome, texto, { path: '/tmp/' + nome, ...meta });
  return estado.currentDoc;
}

// Large texts add up against the tabs' text budget: the tests that open
// them close their tabs, so later tests can still open theirs.
async function fecharAbas() {
  for (const t of [...estado.tabs]) await abas.closeTab(t.id);
}

test('the bar: badge, counts with their singular keys, size, encoding and one warning chip', async () => {
  const casos = [
    ['a.txt', 'x', {}, '1 linha · 1 caractere'],
    ['b.txt', '', {}, '0 linhas · 0 caracteres'],
    ['c.txt', 'ab', {}, '1 linha · 2 caracteres'],
    ['d.txt', 'a\nb\n', { size: 1536, encoding: 'windows-1252' }, '2 linhas · 4 caracteres · 1,5 KB · codificação windows-1252'],
    ['e.txt', 'a\n', { size: 1023, encoding: 'UTF-8' }, '1 linha · 2 caracteres · 1.023 B'],
  ];
  for (const [nome, texto, meta, esperado] of casos) {
    await abrir(nome, texto, meta);
    assert.equal(shell().querySelector('.doc-meta .doc-note').textContent, esperado, nome);
    assert.equal(shell().querySelector('.doc-meta .type-badge').getAttribute('data-kind'), 'text');
  }
  await abrir('f.txt', 'a'.repeat(10001) + '\ufffd', { decodePerda: true });
  const aviso = shell().querySelector('.doc-meta .doc-warn');
  const textos = 'decodificação com perdas — o arquivo não é UTF-8 válido · 1 linha(s) cortada(s) em 10.000 colunas';
  assert.equal(aviso.textContent, '⚠ ' + textos);
  assert.equal(aviso.title, textos);
  assert.equal(shell().querySelectorAll('.doc-warn').length, 1);
  assert.equal((await import(urlDoModulo('catalog.js'))).fmtBytes(1048576), '1 MB');
});

test('the view switch of Markdown leads to the source and back; a preview kind to its preview', async () => {
  await abrir('n.md', '# T\n\ntexto\n');
  const botao = () => document.getElementById('viewToggle');
  assert.equal(botao().textContent, '</> Código');
  assert.ok(shell().querySelector('article.render.md'));
  botao().click();
  assert.equal(botao().textContent, '▶ Visualizar');
  assert.equal(shell().querySelectorAll('.render.code .code-line').length, 3);
  botao().click();
  assert.ok(shell().querySelector('article.render.md'));
  await abrir('p.html', '<b>x</b>');
  assert.equal(botao().textContent, '▶ Visualizar');
  botao().click();
  const frame = shell().querySelector('iframe.preview-frame');
  assert.equal(frame.getAttribute('sandbox'), 'allow-scripts');
  assert.equal(frame.getAttribute('srcdoc'), '<b>x</b>');
  assert.ok(shell().classList.contains('is-preview'));
  await abrir('q.json', '{}');
  assert.equal(botao(), null);
});

test('a plain-mode log with an address on every line makes no links', async () => {
  const texto = Array.from({ length: 20001 }, (_, i) => `linha ${i} https://x.org/${i}`).join('\n');
  await abrir('s.log', texto);
  assert.ok(shell().querySelector('.render.txt.plain'));
  // The text goes in as text, unchanged, in blocks of lines that each hold
  // one text node and end at a line break: short ones for the first screen.
  const code = shell().querySelector('.render.txt.plain pre > code');
  const blocos = Array.from(code.childNodes);
  const primeiras = BLOCOS_DA_PRIMEIRA_TELA * LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA;
  assert.equal(blocos.length, BLOCOS_DA_PRIMEIRA_TELA + Math.ceil((20001 - primeiras) / LINHAS_POR_BLOCO));
  for (const [i, b] of blocos.entries()) {
    assert.equal(b.className, 'plain-block');
    assert.equal(b.childNodes.length, 1);
    assert.equal(b.firstChild.nodeType, 3);
    const esperadas = i < BLOCOS_DA_PRIMEIRA_TELA ? LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA : LINHAS_POR_BLOCO;
    if (i < blocos.length - 1) assert.equal(b.firstChild.data.split('\n').length, esperadas + 1);
  }
  assert.equal(blocos.map((b) => b.firstChild.data).join(''), texto);
  assert.equal(shell().querySelectorAll('a, .code-line').length, 0);
});

test('plain mode drawn again: a block whose lines did not change keeps the height of the one it replaces', () => {
  const linhas = (de, ate) => Array.from({ length: ate - de }, (_, i) => `l${de + i}\n`).join('');
  const primeiras = BLOCOS_DA_PRIMEIRA_TELA * LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA;
  const antigo = linhas(0, primeiras + 2 * LINHAS_POR_BLOCO + 7);
  const code = document.createElement('code');
  preencherTextoSimples(code, antigo);
  const anteriores = Array.from(code.children, (b, i) => ({ texto: b.textContent, altura: 100 + i + 0.5 }));
  anteriores[1].altura = 0; // never laid out: nothing to keep
  const alturas = () => Array.from(code.children, (b) => b.style.getPropertyValue('contain-intrinsic-height'));
  const esperadas = anteriores.map((a) => (a.altura > 0 ? 'auto ' + a.altura + 'px' : ''));
  const casos = [
    // The log grew: only its last block changed, and a new one may follow.
    ['lines appended', antigo + 'x\n'.repeat(5), [...esperadas.slice(0, -1), '']],
    ['the same text', antigo, esperadas],
    ['first line changed', 'novo\n' + antigo.slice(antigo.indexOf('\n') + 1), ['', ...esperadas.slice(1)]],
    ['a line inserted at the top', 'novo\n' + antigo, esperadas.map(() => '')],
  ];
  for (const [nome, texto, esperado] of casos) {
    preencherTextoSimples(code, texto, anteriores);
    assert.equal(code.textContent, texto, nome);
    assert.deepEqual(alturas().slice(0, esperado.length), esperado, nome);
    assert.ok(alturas().slice(esperado.length).every((a) => a === ''), nome);
  }
});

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
  assert.deepEqual(estado.currentDoc.folds, [2]);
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
  const { TETO_MARKDOWN } = await import(urlDoModulo('render-md.js'));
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
  const { recusaDosBlocos, TETO_CELULAS_MD } = await import(urlDoModulo('render-md.js'));
  const { criarMarked, lexarBlocos } = await import(urlDoModulo('md-lexico.js'));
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
  const { recusaDosBlocos } = await import(urlDoModulo('render-md.js'));
  const { criarMarked, lexarBlocos, recusaDoTexto } = await import(urlDoModulo('md-lexico.js'));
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
  const { recusaDosBlocos } = await import(urlDoModulo('render-md.js'));
  const { criarMarked, lexarBlocos, recusaDoTexto } = await import(urlDoModulo('md-lexico.js'));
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

test('JSON blocks are labelled with their direct children, shown after the bracket', async () => {
  await abrir('d.json', '{"a": {"x": 1, "y": [2], "z": {}}, "b": [true]}');
  const rotulos = Array.from(shell().querySelectorAll('.code-line.foldable'), (l) => [l.dataset.ln, l.dataset.jsonPreview]);
  assert.deepEqual(rotulos, [['1', '2 chaves }'], ['2', '3 chaves }'], ['4', '1 item ]'], ['9', '1 item ]']]);
  const span = linha(2).querySelector('.json-preview');
  assert.equal(span.getAttribute('data-rotulo'), '3 chaves }');
  assert.equal(span.nextSibling.data, '\n');
  assert.equal(linha(2).textContent, '  "a": {\n', 'nothing of the label is text');
});

test('whole-line selection on numbers, and the lines a selection covers', async () => {
  await abrir('g.c', 'a\nb\nc\nd\n');
  assert.equal(dobras.selectLineRange(linha(3), linha(2)), true);
  assert.deepEqual(dobras.linhasSelecionadas(), { ini: 2, fim: 3 });
  const r = document.createRange();
  r.setStart(linha(1).firstChild, 0);
  r.setEnd(linha(2).firstChild, 1);
  window.getSelection().removeAllRanges();
  window.getSelection().addRange(r);
  assert.deepEqual(dobras.linhasSelecionadas(), { ini: 1, fim: 2 }, 'dragged from a line start to a line end');
  r.setStart(linha(1).firstChild, 1);
  assert.equal(dobras.linhasSelecionadas(), null, 'a partial line is not a whole-line selection');
  r.setStart(linha(1).firstChild, 0);
  r.setEnd(linha(3).firstChild, 0);
  assert.deepEqual(dobras.linhasSelecionadas(), { ini: 1, fim: 2 }, 'Shift+Down ends at the next line start');
});

function selecionar(a, ia, b, ib) {
  const r = document.createRange();
  r.setStart(a, ia);
  r.setEnd(b, ib);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(r);
}

test('copying across a fold in a file with no cut line gives the file\'s lines, nothing more', async () => {
  await abrir('f.py', 'de pão\ndef preparar(massa):\n    sovar(massa)\n    assar(massa)\nfim\n');
  dobras.toggleFold(linha(2));
  selecionar(linha(1).firstChild, 0, linha(5).firstChild, 3);
  assert.equal(copiar.selectionText(), 'de pão\ndef preparar(massa):\n    sovar(massa)\n    assar(massa)\nfim');
});

test('copying gives the file over folds and cut lines', async () => {
  const texto = 'inicio\nbloco:\n    um\n    dois\nfim\n' + 'L'.repeat(10003) + '\nultima';
  await abrir('h.py', texto);
  dobras.toggleFold(linha(2));
  // From the middle of line 1 to the middle of line 5, across the fold.
  selecionar(linha(1).firstChild, 2, linha(5).firstChild, 2);
  assert.equal(copiar.selectionText(), 'icio\nbloco:\n    um\n    dois\nfi');
  // The folded header alone stands for its block.
  selecionar(linha(2).lastChild, 0, linha(2).lastChild, 6);
  assert.equal(copiar.selectionText(), 'bloco:\n    um\n    dois\n');
  // The cut line up to its visible end brings its rest; half of it does not.
  const corte = linha(6);
  const textoVisivel = corte.childNodes[0];
  selecionar(textoVisivel, 0, textoVisivel, 10000);
  assert.equal(copiar.selectionText(), 'L'.repeat(10003));
  selecionar(textoVisivel, 0, textoVisivel, 5000);
  assert.equal(copiar.selectionText(), 'L'.repeat(5000));
  // Everything: the tab's whole text.
  copiar.selecionarDocumento();
  assert.equal(copiar.selectionText(), texto);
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

test('the status note: text, error style, replacement and its timer', async (t) => {
  const timers = [];
  t.mock.method(globalThis, 'setTimeout', (fn, ms) => (timers.push({ fn, ms }), timers.length));
  t.mock.method(globalThis, 'clearTimeout', () => {});
  const el = document.getElementById('klNote');
  notas.flashNote('um');
  assert.equal(el.textContent, 'um');
  assert.ok(el.classList.contains('show'));
  assert.ok(!el.classList.contains('is-erro'));
  notas.flashErro('dois');
  assert.equal(el.textContent, 'dois');
  assert.ok(el.classList.contains('is-erro'));
  assert.equal(timers.at(-1).ms, 4000);
  timers.at(-1).fn();
  assert.ok(!el.classList.contains('show'));
  assert.equal(timers.at(-1).ms, 250);
  timers.at(-1).fn();
  assert.equal(el.textContent, '');
  assert.ok(!el.classList.contains('is-erro'));
});

// A long document paints its first screen before the rest is laid out: the
// rest is in the page but not displayed until the first frames are drawn or
// the reader acts, and nothing it holds is lost on the way.
const primeira = await import(urlDoModulo('primeira-tela.js'));
const md = await import(urlDoModulo('render-md.js'));
const codigo = await import(urlDoModulo('md-codigo.js'));
const quadros = () => new Promise((res) => setTimeout(res, 120));
if (!window.HTMLElement.prototype.scrollIntoView) window.HTMLElement.prototype.scrollIntoView = () => {};
const oculta = (el) => el.closest('.kl-adiamento') !== null &&
  Array.prototype.indexOf.call(el.closest('.kl-adiamento').children, el.closest('.kl-adiamento > *')) >=
    primeira.LINHAS_NA_PRIMEIRA_TELA;

test('a long numbered file waits below its first screen, whole in the page, until the frames are drawn', async () => {
  const n = primeira.MINIMO_PARA_ADIAR + 500;
  const texto = Array.from({ length: n }, (_, i) => 'int v' + i + ' = ' + i + ';').join('\n');
  await abrir('longo.c', texto);
  const code = shell().querySelector('.render pre.numbered > code');
  assert.ok(code.classList.contains('kl-adiamento'));
  assert.equal(shell().querySelectorAll('pre.numbered > code > span.code-line[data-ln]').length, n);
  assert.equal(code.style.getPropertyValue('--kl-adiadas'), String(n - primeira.LINHAS_NA_PRIMEIRA_TELA));
  assert.match(document.getElementById('kl-adiamento').textContent,
    new RegExp(':nth-child\\(n\\+' + (primeira.LINHAS_NA_PRIMEIRA_TELA + 1) + '\\)'));
  assert.ok(oculta(linha(primeira.LINHAS_NA_PRIMEIRA_TELA + 1)));
  assert.ok(!oculta(linha(primeira.LINHAS_NA_PRIMEIRA_TELA)));
  await quadros();
  assert.ok(!code.classList.contains('kl-adiamento'));
  assert.equal(code.style.getPropertyValue('--kl-adiadas'), '');

  // Short files, and the plain mode's own blocks, are not touched.
  await abrir('curto.c', texto.split('\n').slice(0, primeira.MINIMO_PARA_ADIAR).join('\n'));
  assert.equal(shell().querySelector('.kl-adiamento'), null);
});

test('the reader acting, a jump and a new render each bring the rest back first', async () => {
  const n = primeira.MINIMO_PARA_ADIAR + 100;
  const texto = Array.from({ length: n }, (_, i) => 'x' + i).join('\n');
  const acoes = [
    () => window.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'End' })),
    () => window.dispatchEvent(new window.WheelEvent('wheel', { deltaY: 100 })),
    () => import(urlDoModulo('find.js')).then((f) => f.irParaLinha(n - 5)),
  ];
  await abrir('outro.txt', 'curto');
  for (const acao of acoes) {
    await abrir('longo2.txt', texto + '\n' + acoes.indexOf(acao));
    const code = shell().querySelector('pre.numbered > code');
    assert.ok(code.classList.contains('kl-adiamento'));
    await acao();
    assert.ok(!code.classList.contains('kl-adiamento'), String(acao));
    assert.ok(!primeira.haAdiados());
  }
  // Coming back from the render cache, the kept document is whole.
  abas.activateTab(estado.tabs.find((t) => t.name === 'outro.txt'));
  abas.activateTab(estado.tabs.find((t) => t.name === 'longo2.txt'));
  assert.equal(shell().querySelector('.kl-adiamento'), null);
  assert.equal(shell().querySelectorAll('.code-line').length, n + 1);
});

test('a long document left before its rest joined takes the waiting part and its work along, and comes back whole after its frames', async () => {
  const n = primeira.MINIMO_PARA_ADIAR + 100;
  const texto = Array.from({ length: n }, (_, i) => 'int v' + i + ' = ' + i + ';').join('\n');
  await abrir('outro.txt', 'curto');
  await abrir('longo3.c', texto);
  const code = shell().querySelector('pre.numbered > code');
  assert.ok(primeira.haAdiados());
  // Leaving costs no layout of the lower lines, nor their highlighting.
  abas.activateTab(estado.tabs.find((t) => t.name === 'outro.txt'));
  assert.ok(!primeira.haAdiados(), 'the small text has nothing waiting');
  assert.ok(code.classList.contains('kl-adiamento'), 'the kept document still waits');
  assert.equal(code.querySelectorAll('.code-line .hljs-type').length <= primeira.LINHAS_NA_PRIMEIRA_TELA, true);
  await quadros();
  assert.ok(code.classList.contains('kl-adiamento'), 'the frames of another tab do not reveal it');
  // Back: the same elements, the first screen shown and the rest joining
  // after the frames, highlighted as if it had never left.
  abas.activateTab(estado.tabs.find((t) => t.name === 'longo3.c'));
  assert.equal(shell().querySelector('pre.numbered > code'), code);
  assert.ok(primeira.haAdiados());
  assert.ok(oculta(linha(primeira.LINHAS_NA_PRIMEIRA_TELA + 1)));
  await quadros();
  await quadros();
  assert.ok(!primeira.haAdiados());
  assert.ok(!code.classList.contains('kl-adiamento'));
  assert.equal(code.querySelectorAll('.code-line').length, n);
  assert.equal(code.querySelectorAll('.code-line .hljs-type').length, n);
});

async function semFatias() {
  const ate = Date.now() + 10000;
  while (primeira.haFatias() && Date.now() < ate) await new Promise((r) => setTimeout(r, 5));
  return !primeira.haFatias();
}

test('Markdown highlights the code blocks of its first screen first and the rest after the reveal, a few at a time, as in one pass', async () => {
  const partes = [];
  for (let i = 0; i < 240; i++) {
    partes.push('## Parte ' + i, '', 'Texto ' + i + ' com `código`.', '', '```js', 'const a' + i + ' = ' + i + '; // https://example.com/' + i, '```', '');
    if (i % 7 === 0) partes.push('```', 'sem linguagem ' + i, 'function f() { return 1; }', '```', '');
  }
  const texto = partes.join('\n');
  for (const fim of ['fatias', 'concluir']) {
    await abrir('longo-' + fim + '.md', texto);
    const artigo = shell().querySelector('.render.md');
    assert.ok(artigo.classList.contains('kl-adiamento'));
    // The first screen's blocks are in the page, highlighted; the rest is not
    // in it yet, though the outline already lists its headings.
    const primeiros = Array.from(artigo.querySelectorAll('pre code'));
    assert.ok(primeiros.length > 0 && primeiros.every((c) => c.classList.contains('hljs') && !primeira.estaAdiado(c)));
    assert.equal(document.querySelectorAll('#outlineList .outline-item').length, 240);
    primeira.juntarResto();
    const blocos = Array.from(artigo.querySelectorAll('pre code'));
    assert.ok(blocos.length > primeiros.length);
    const esperaram = blocos.filter((c) => primeira.estaAdiado(c));
    assert.equal(esperaram.length, blocos.length - primeiros.length);
    // The waiting blocks already wear the class every block ends with (no
    // second layout when their fates are decided), but not their colours.
    for (const c of blocos) {
      assert.ok(c.classList.contains('hljs'));
      assert.equal(!!c.querySelector('.hljs-keyword'), !primeira.estaAdiado(c));
    }
    assert.ok(esperaram.every((c) => c.closest('.code-wrap')), 'copy buttons reach the joined part');
    primeira.revelarTudo();
    assert.ok(blocos.every((c) => c.classList.contains('hljs')));
    // The lower blocks' colours come in slices after the reveal; whoever needs
    // the final markup (find, a tab switch) finishes them at once.
    assert.ok(primeira.haFatias());
    assert.ok(blocos.some((c) => !c.querySelector('.hljs-keyword')));
    if (fim === 'fatias') assert.ok(await semFatias());
    else primeira.concluirFatias();
    assert.ok(!primeira.haFatias());
    const ids = Array.from(artigo.querySelectorAll('h2'), (h) => h.id);
    assert.equal(new Set(ids).size, 240);
    // The same as rendering and highlighting the whole document at once.
    const Parser = window.DOMParser;
    window.DOMParser = undefined;
    let r;
    try {
      r = md.renderMarkdown(texto, null);
    } finally {
      window.DOMParser = Parser;
    }
    const caixa = document.createElement('div');
    caixa.append(r.node);
    r.after(caixa);
    codigo.markUrlsInCode(caixa);
    const semEmbrulho = (el) => Array.from(el.querySelectorAll('pre code')).map((c) => c.outerHTML);
    assert.deepEqual(semEmbrulho(artigo), semEmbrulho(caixa));
    assert.equal(artigo.querySelectorAll('pre code a.url-ref').length, 240, 'links in code survive the new markup');
  }
});

// A long Markdown document of labelled code blocks, shown, its lower blocks
// still waiting for their colours.
async function abrirComCoresPendentes(nome) {
  const partes = [];
  for (let i = 0; i < 400; i++) partes.push('## P' + i, '', '```js', 'let alvo' + i + ' = ' + i + ';', '```', '');
  await abrir(nome, partes.join('\n'));
  primeira.revelarTudo();
  assert.ok(primeira.haFatias());
}

test('the work left in slices belongs to the document on screen: a new one drops it', async () => {
  await abrirComCoresPendentes('fatias-a.md');
  const antigo = shell().querySelector('.render.md');
  // Drawn again (a new theme, say): the old tree is not kept.
  vista.renderDoc();
  assert.ok(await semFatias());
  assert.ok(!antigo.isConnected);
  // The old tree was left as it was when it left the page.
  assert.ok(Array.from(antigo.querySelectorAll('pre code')).some((c) => !c.querySelector('.hljs-keyword')));
});

test('find takes its ranges on the final markup: the colours still waiting are made first', async () => {
  await abrirComCoresPendentes('busca-longa.md');
  const busca = await import(urlDoModulo('find.js'));
  busca.setSearchIndex(null);
  busca.openFind();
  document.getElementById('findInput').value = 'alvo399';
  busca.runSearch('alvo399');
  assert.ok(!primeira.haFatias());
  assert.equal(busca.findTotal, 1);
  const hit = busca.findRanges[0];
  assert.equal(hit.toString(), 'alvo399');
  assert.ok(hit.startContainer.parentElement.closest('code').querySelector('.hljs-keyword'));
  // Nothing replaces the hit's text afterwards.
  await new Promise((r) => setTimeout(r, 50));
  assert.ok(hit.startContainer.isConnected);
  assert.equal(hit.toString(), 'alvo399');
  busca.closeFind();
  await fecharAbas();
});

test('where the first screen of a Markdown document ends', () => {
  const bloco = (ini, fim) => ({ getAttribute: (a) => String(a === 'data-ln-ini' ? ini : fim) });
  const L = primeira.LINHAS_NA_PRIMEIRA_TELA;
  const M = primeira.MINIMO_PARA_ADIAR;
  const casos = [
    // blocks as [first, last] source line, the index of the first hidden one
    [[[1, 10], [12, L], [L + 1, L + 5], [L + 6, M + 10]], 2],
    // short documents are not cut
    [[[1, 10], [12, L], [L + 1, M]], -1],
    // a first block that starts past the first screen (link definitions above it): nothing to show, so no cut
    [[[L + 1, L + 2], [L + 3, M + 10], [M + 11, M + 20]], -1],
    // the last block alone past the first screen is not worth a cut
    [[[1, 10], [11, M + 10]], -1],
  ];
  for (const [blocos, esperado] of casos) {
    assert.equal(primeira.corteDaPrimeiraTela(blocos.map(([a, b]) => bloco(a, b)), true), esperado, JSON.stringify(blocos));
  }
});

test('a long source highlights its first screen first; the lines below end with the whole text\'s markup and keep their arrows and links', async () => {
  const rs = await import(urlDoModulo('render-source.js'));
  const L = primeira.LINHAS_NA_PRIMEIRA_TELA;
  const linhas = [];
  for (let i = 0; linhas.length < primeira.MINIMO_PARA_ADIAR + 200; i++) {
    linhas.push('int f' + i + '(int x) {', '  return x + ' + i + '; // https://example.com/' + i, '}');
  }
  // A comment open across the first screen's last line.
  linhas.splice(L - 3, 0, '/* aberto', ' ainda', ' e mais', ' e fim */');
  const texto = linhas.join('\n');
  await abrir('longo2.c', texto);
  const code = shell().querySelector('.render.code pre.numbered > code');
  assert.ok(code.classList.contains('kl-adiamento'));
  assert.ok(linha(5).querySelector('.hljs-keyword'));
  assert.equal(linha(L + 20).querySelector('[class^="hljs-"]'), null);
  // The lines below get their markup while still hidden, a task before they
  // are shown; showing them runs nothing twice.
  primeira.prepararRevelacao();
  assert.ok(code.classList.contains('kl-adiamento'));
  assert.ok(linha(L + 20).querySelector('[class^="hljs-"]'));
  const links = code.querySelectorAll('a.url-ref').length;
  primeira.revelarTudo();
  assert.ok(!code.classList.contains('kl-adiamento'));
  assert.equal(code.querySelectorAll('a.url-ref').length, links);

  // Each line's content as the whole text highlighted at once gives it,
  // once the arrows are set aside and the links in code unwrapped.
  const molde = document.createElement('template');
  molde.innerHTML = rs.linhasNumeradas(rs.highlightBlock(texto, 'c'), new Map()).join('');
  const conteudo = (el) => {
    const c = el.cloneNode(true);
    for (const d of c.querySelectorAll('.fold-toggle, .marca-barra')) d.remove();
    for (const a of c.querySelectorAll('a.url-ref')) a.replaceWith(...a.childNodes);
    c.normalize();
    return c.innerHTML;
  };
  const diferentes = [];
  Array.from(code.children).forEach((l, i) => {
    if (conteudo(l) !== conteudo(molde.content.children[i])) diferentes.push(i + 1);
  });
  assert.deepEqual(diferentes, []);
  // What the passes put on the plain lines holds on the highlighted ones.
  const tarde = Array.from(code.children).slice(L + 10);
  assert.ok(tarde.some((l) => l.querySelector(':scope > .fold-toggle')));
  assert.ok(tarde.filter((l) => l.querySelector('a.url-ref')).length > 100);
});

test('a tab that leaves right after its reveal keeps its place without laying the whole document out', async () => {
  const texto = Array.from({ length: 2000 }, (_, i) => 'int v' + i + ' = ' + i + ';').join('\n');
  const longo = await abrir('revelado.cpp', texto);
  assert.ok(primeira.haAdiados());
  const sc = document.getElementById('scroller');
  let posicao = 37;
  let leituras = 0;
  Object.defineProperty(sc, 'scrollTop', {
    configurable: true,
    get() {
      leituras++;
      return posicao;
    },
    set(v) {
      posicao = v;
    },
  });
  try {
    primeira.revelarTudo();
    // Read at the reveal, when only the first screen was laid out; not again
    // until the next frame, when the whole document will have been.
    leituras = 0;
    posicao = 999;
    assert.equal(primeira.posicaoDaRolagem(), 37);
    await abrir('outro.txt', 'curto');
    assert.equal(leituras, 0);
    assert.equal(longo.scrollTop, 37);
    // From the next frame on (a timer here, without frames), the scroller's own.
    posicao = 555;
    await new Promise((r) => setTimeout(r, 50));
    assert.equal(primeira.posicaoDaRolagem(), 555);
  } finally {
    delete sc.scrollTop;
    await fecharAbas();
  }
});

test('without the host, the browser prints the paper header and footer once, from the print preferences', async () => {
  const imprimir = await import(urlDoModulo('imprimir.js'));
  await abrir('relatorio.md', '# a\n');
  let impressoes = 0;
  const original = window.print;
  window.print = () => {
    impressoes += 1;
  };
  try {
    assert.equal(await imprimir.imprimirDocumento(), true);
  } finally {
    window.print = original;
  }
  assert.equal(impressoes, 1);
  assert.equal(document.querySelector('#printHead .print-name').textContent, 'relatorio.md');
  assert.equal(document.querySelector('#printHead .print-path').textContent, '/tmp/relatorio.md');
  assert.equal(document.getElementById('printHead').hidden, false);
  assert.match(document.getElementById('printFoot').textContent, /^Impresso com Kelvaro em \d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/);
  await fecharAbas();
});
