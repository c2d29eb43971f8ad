import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'en-US' });
carregarBibliotecas();
const fonte = await import(urlDoModulo('bibliotecas/render-source.js'));
await ligarFuncionalidades(['folding', 'tema', 'sumario', 'marcas', 'doc-view', 'abas', 'edicao']);
const {
  renderCode, renderJson, renderText, countLines, passaDoTetoDeLinhas, highlightBlock, reindentarJson, realceLentoDemais,
  detectarLinguagem, custoDoRealceMd, ORCAMENTO_DO_REALCE_MD,
} = fonte;

// Exactly n characters in lines of 100, well under 10,000 lines.
const denso = (n) => ('a'.repeat(99) + '\n').repeat(Math.floor(n / 100)) + 'a'.repeat(n % 100);
const linhas = (n, l = 'x') => Array.from({ length: n }, () => l).join('\n');

function dom(html) {
  const d = document.createElement('div');
  d.innerHTML = html;
  return d;
}

test('countLines: CRLF, lone CR and LF end a line once; a final break adds none; empty is 0', () => {
  const casos = [
    ['', 0], ['a', 1], ['a\n', 1], ['a\nb', 2], ['a\r\nb\r\n', 2], ['a\rb\r', 2], ['a\r\n\r\nb', 3], ['\n', 1],
    ['\r\n', 1], ['a\n\n', 2], ['\n\nx', 3], ['a\nb\r', 2],
  ];
  for (const [texto, n] of casos) assert.equal(countLines(texto), n, JSON.stringify(texto));
  assert.equal(passaDoTetoDeLinhas(linhas(10), 10), false);
  assert.equal(passaDoTetoDeLinhas(linhas(11), 10), true);
  assert.equal(passaDoTetoDeLinhas(linhas(10) + '\n', 10), false);
});

test('each ceiling holds at N and gives way at N + 1, with its warning', () => {
  const casos = [
    // [renderer, text, expected warnings]
    [() => renderCode(linhas(10000, 'let a = 1;'), 'javascript'), []],
    [() => renderCode(linhas(10001, 'let a = 1;'), 'javascript'), ['highlighting off (more than 10,000 lines)']],
    [() => renderCode(denso(524288), 'javascript'), []],
    [() => renderCode(denso(524289), 'javascript'), ['highlighting off (above 512 KB)']],
    [() => renderText(linhas(20000)), []],
    [() => renderText(linhas(20001)), ['plain mode: 20,001 lines (no line numbers, folding, highlighting or links)']],
    [() => renderText('a'.repeat(10000)), []],
    [() => renderText('a'.repeat(10001)), ['1 line(s) cut at 10,000 columns']],
    [() => renderJson('"' + 'a'.repeat(5242878) + '"'), ['1 line(s) cut at 10,000 columns']],
    [() => renderJson('"' + 'a'.repeat(5242879) + '"'), ['JSON not reformatted (5.0 MB)', '1 line(s) cut at 10,000 columns']],
    // Small, but its indentation alone would pass the ceiling: the reason is
    // its depth. Data whose re-indented form is too large keeps the size.
    [() => renderJson('['.repeat(100000) + ']'.repeat(100000)),
      ['JSON not reformatted: nested 100,000 levels deep', '1 line(s) cut at 10,000 columns']],
    [() => renderJson('{"a":'.repeat(3000) + '1' + '}'.repeat(3000)),
      ['JSON not reformatted: nested 3,000 levels deep', '1 line(s) cut at 10,000 columns']],
    [() => renderJson('[' + '0,'.repeat(1400000) + '0]'), ['JSON not reformatted (> 5.0 MB)', '1 line(s) cut at 10,000 columns']],
    [() => renderText(linhas(500000)), ['plain mode: 500,000 lines (no line numbers, folding, highlighting or links)']],
    [() => renderText(linhas(500001)), ['showing the first 500,000 of 500,001 lines',
      'plain mode: 500,001 lines (no line numbers, folding, highlighting or links)']],
  ];
  for (const [render, avisos] of casos) assert.deepEqual(render().avisos, avisos);
});

test('warnings come in the order the ceilings fire: JSON, columns, line cut, plain mode', () => {
  const longa = '"' + 'j'.repeat(10005) + '"';
  const json = '[' + longa + ',' + Array.from({ length: 600000 }, () => '0').join(',') + ']';
  const r = renderJson(json);
  assert.deepEqual(r.avisos, [
    '1 line(s) cut at 10,000 columns',
    'showing the first 500,000 of 600,003 lines',
    'plain mode: 600,003 lines (no line numbers, folding, highlighting or links)',
  ]);
  const grande = renderJson('"' + 'a'.repeat(6000000) + '"');
  assert.deepEqual(grande.avisos.slice(0, 2), ['JSON not reformatted (5.7 MB)', '1 line(s) cut at 10,000 columns']);
  assert.deepEqual(renderCode('a'.repeat(10001) + '\n' + linhas(10001), 'c').avisos, [
    '1 line(s) cut at 10,000 columns', 'highlighting off (more than 10,000 lines)',
  ]);
});

test('a cut line keeps 10,000 characters and ends with the marker outside any highlight', () => {
  const r = renderCode('let s = "' + 'b'.repeat(10005) + '";\nok', 'javascript');
  assert.equal(r.cortes.get(1), 'b'.repeat(14) + '";');
  const d = dom(r.html);
  const linha = d.querySelector('.code-line[data-ln="1"]');
  const marca = linha.querySelector(':scope > .line-cut');
  assert.equal(marca.getAttribute('data-cut'), '1');
  assert.equal(marca.getAttribute('role'), 'button');
  assert.equal(marca.getAttribute('tabindex'), '0');
  assert.equal(marca.getAttribute('data-rotulo'), '16 more characters on this line — click to show');
  assert.equal(linha.textContent.length, 10001);
  assert.equal(marca.nextSibling.data, '\n');
});

test('line numbering: spans open across lines are closed and reopened on every line', () => {
  const r = renderCode('/* one\n   two\n   three */\nint x;', 'c');
  const d = dom(r.html);
  const itens = d.querySelectorAll('pre.numbered > code.hljs > span.code-line');
  assert.deepEqual(Array.from(itens, (l) => l.getAttribute('data-ln')), ['1', '2', '3', '4']);
  for (const i of [0, 1, 2]) assert.ok(itens[i].querySelector(':scope > .hljs-comment'), 'comment on line ' + (i + 1));
  assert.equal(itens[3].querySelector('.hljs-comment'), null);
  assert.equal(d.querySelector('code').textContent, '/* one\n   two\n   three */\nint x;');
});

test('CR, CRLF and LF texts number the same; breaks and the empty text', () => {
  const esperado = renderText('a\nb\nc\n').html;
  assert.equal(renderText('a\r\nb\r\nc\r\n').html, esperado);
  assert.equal(renderText('a\rb\rc\r').html, esperado);
  const final = dom(esperado).querySelectorAll('.code-line');
  assert.equal(final.length, 3);
  assert.equal(final[2].textContent, 'c\n');
  assert.equal(dom(renderText('a\nb').html).querySelectorAll('.code-line')[1].textContent, 'b');
  const vazio = dom(renderText('').html).querySelectorAll('.code-line');
  assert.equal(vazio.length, 1);
  assert.equal(vazio[0].getAttribute('data-ln'), '1');
  assert.equal(vazio[0].textContent, '');
});

test('markup contract: wrappers, code classes, plain mode as one text node', () => {
  const casos = [
    [renderCode('x', 'c'), 'render code', 'hljs'],
    [renderJson('{}'), 'render json', 'hljs language-json'],
    [renderText('x'), 'render txt', null],
  ];
  for (const [r, classe, classeDoCode] of casos) {
    const raiz = dom(r.html).firstElementChild;
    assert.equal(raiz.className, classe);
    assert.equal(raiz.querySelector('pre.numbered > code').getAttribute('class'), classeDoCode);
  }
  // Plain mode: the text travels beside the markup and goes in as one node.
  const r = renderCode(linhas(20001, '<b>'), 'c');
  const simples = dom(r.html).firstElementChild;
  assert.equal(simples.className, 'render code plain');
  const code = simples.querySelector('pre:not(.numbered) > code.hljs');
  assert.equal(code.childNodes.length, 0);
  assert.equal(r.textoSimples, linhas(20001, '<b>'));
  assert.equal(simples.querySelector('.code-line, span'), null);
  assert.equal(renderCode('x', 'c').textoSimples, null);
});

test('highlightBlock: a named grammar, detection, a language without grammar, and escaping', () => {
  assert.match(highlightBlock('int main() {}', 'cpp'), /hljs-type|hljs-keyword/);
  assert.equal(highlightBlock('<a>', 'plaintext').includes('<a>'), false);
  // "solidity" has no grammar: detection decides.
  assert.doesNotThrow(() => highlightBlock('contract A { function f() public {} }', 'solidity'));
  assert.equal(highlightBlock(linhas(10001, '<'), 'c'), linhas(10001, '&lt;'));
});

// The Markdown grammar's link patterns read on to the end of the line from
// every "[", and once more from every "](" no ")" follows; its emphasis
// markers and inline tags each cost a mode of their own. Each of the slow
// shapes below held the page for seconds to minutes.
const LINKS_ABERTOS = '[a](b '.repeat(6000);

test('the Markdown grammar is judged on its work before it runs, in every shape that makes it slow', () => {
  const lentos = [
    ['the reported line: "[a](b " 3,000 times', '[a](b '.repeat(3000)],
    ['with an address the first patterns also follow', '[a](http://x '.repeat(1500)],
    ['with a relative address', '[a](./x '.repeat(1500)],
    ['a line of 10,000 "["', '['.repeat(10000)],
    ['"[" before many unclosed "](" at its end', '[ '.repeat(1000) + '](x '.repeat(1000)],
    ['lines cut at 10,000 columns, many of them', ('[a](b '.repeat(1666) + '\n').repeat(5)],
    ['60,000 "*" in twenty lines', ('*a '.repeat(3000) + '\n').repeat(20)],
    ['15,000 "*" in five lines', ('*a '.repeat(3000) + '\n').repeat(5)],
    ['60,000 "_" on lines of their own', '_a\n'.repeat(60000)],
    ['60,000 inline tags left open', ('<a '.repeat(3000) + '\n').repeat(20)],
    ['closed inline tags', '<b>x</b> '.repeat(4000)],
  ];
  const prosa = Array.from({ length: 1000 }, (_, i) => (i % 10 ? 'Text with *emphasis* and a [link](docs/x' + i + '.md).'
    : '## Part ' + i + '\n\nPress <kbd>Ctrl</kbd> and **this**.')).join('\n');
  const comuns = [
    ['prose with a link on each line', ('Some words and a [link](other.md) in them.\n').repeat(5000)],
    ['a long line of closed links', ('word '.repeat(10) + '[link](x.md) ').repeat(150)],
    ['a ")" after every "](" keeps each reading short', '[a](b '.repeat(600) + ')'],
    ['1,000 lines with emphasis and a link on each, tags on some', prosa],
    ['no markup at all', 'plain text '.repeat(40000)],
  ];
  for (const [nome, texto] of lentos) {
    assert.ok(custoDoRealceMd(texto) > ORCAMENTO_DO_REALCE_MD, nome);
    for (const lang of ['markdown', 'md']) assert.equal(realceLentoDemais(texto, lang), true, nome + ' as ' + lang);
    // Other grammars do not read this way.
    assert.equal(realceLentoDemais(texto, 'javascript'), false, nome + ' as javascript');
  }
  for (const [nome, texto] of comuns) {
    assert.ok(custoDoRealceMd(texto) <= ORCAMENTO_DO_REALCE_MD, nome);
    assert.equal(realceLentoDemais(texto, 'markdown'), false, nome);
  }
  // Each line is read on its own: the same "[" split over lines costs less.
  assert.ok(custoDoRealceMd('[\n'.repeat(10000)) < custoDoRealceMd('['.repeat(10000)) / 1000);
  // The count stops once past the limit it is given.
  assert.ok(custoDoRealceMd(LINKS_ABERTOS, 1000) < custoDoRealceMd(LINKS_ABERTOS) / 1000);
});

test('text too slow for the Markdown grammar is shown plain, named or detected, with a warning in the source view', { timeout: 60000 }, () => {
  const escapado = LINKS_ABERTOS.replace(/&/g, '&amp;');
  assert.equal(highlightBlock(LINKS_ABERTOS, 'markdown'), escapado);
  // Detection leaves the grammar out of the race (its sample alone would
  // hold the page), and still finds another.
  const amostra = LINKS_ABERTOS.slice(0, 4096);
  assert.equal(detectarLinguagem(amostra).language === 'markdown', false);
  assert.equal(highlightBlock(amostra).includes('hljs-link'), false);
  assert.equal(highlightBlock(LINKS_ABERTOS).includes('hljs-link'), false);
  const legivel = '# Title\n\nSee [the guide](docs/guide.md) and [notes](notes.md).\n\n## Part\n\n* one\n* two\n';
  assert.equal(detectarLinguagem(legivel).language, 'markdown');
  // The source view says why its colours are off; ordinary Markdown keeps them.
  const lento = renderCode('# Title\n\n' + LINKS_ABERTOS + '\n', 'markdown');
  assert.ok(lento.avisos.includes('highlighting off (too slow for this text)'), lento.avisos.join(' | '));
  assert.equal(dom(lento.html).querySelector('[class^="hljs-"]'), null);
  const comum = renderCode('# Title\n\nA [link](x.md).\n', 'markdown');
  assert.deepEqual(comum.avisos, []);
  assert.ok(dom(comum.html).querySelector('.hljs-section'));
  // A long source whose first screen is highlighted before the rest: judged
  // on the whole text, before either part.
  const longo = renderCode('# Title\n'.repeat(2000) + LINKS_ABERTOS + '\n', 'markdown');
  assert.ok(longo.avisos.includes('highlighting off (too slow for this text)'));
  assert.equal(dom(longo.html).querySelector('[class^="hljs-"]'), null);
});

test('the JSON view keeps every literal, member and duplicate as written', () => {
  const texto = '{"big":12345678901234567890,"far":1e400,"neg":-0,"one":1.0,"e":"\\u00e9\\"x","d":1,"d":2,' +
    '"2":"two","1":"one","empty":{},"list":[],"nested":[1,[2,{"k":true}]]}';
  assert.equal(reindentarJson(texto), [
    '{',
    '  "big": 12345678901234567890,',
    '  "far": 1e400,',
    '  "neg": -0,',
    '  "one": 1.0,',
    '  "e": "\\u00e9\\"x",',
    '  "d": 1,',
    '  "d": 2,',
    '  "2": "two",',
    '  "1": "one",',
    '  "empty": {},',
    '  "list": [],',
    '  "nested": [',
    '    1,',
    '    [',
    '      2,',
    '      {',
    '        "k": true',
    '      }',
    '    ]',
    '  ]',
    '}',
  ].join('\n'));
  // Where nothing is lost, the layout is the standard serialiser's.
  const comum = ' { "a" : [ 1 , 2 , { "b" : null } ] , "c" : "x" , "d" : [ ] }\n';
  assert.equal(reindentarJson(comum), JSON.stringify(JSON.parse(comum), null, 2));
  assert.equal(reindentarJson(' 42 '), '42');
});

test('deeply nested JSON is shown as written instead of growing without bound', () => {
  // 60 KB of text whose re-indented form would hold about 7 GB of blanks.
  const fundo = '['.repeat(30000) + ']'.repeat(30000);
  assert.equal(reindentarJson(fundo, 1000), null);
  assert.equal(reindentarJson('[[1]]', 1000), '[\n  [\n    1\n  ]\n]');
  // As written: one line, which the column ceiling then cuts as usual.
  const r = renderJson(fundo);
  assert.deepEqual(r.avisos, ['JSON not reformatted: nested 30,000 levels deep', '1 line(s) cut at 10,000 columns']);
});

test('the view text that marks and reloads compare is line for line what the JSON view shows', async () => {
  const { textoReformatado } = await import(urlDoModulo('bibliotecas/abrir-editor.js'));
  const casos = [
    // Already laid out as the view lays it out, with literals a second
    // serialisation would rewrite.
    '{\n  "one": 1.0,\n  "far": 1e400,\n  "d": 1,\n  "d": 2\n}\n',
    '{"a":[1,2,{"b":null}],"e":"\\u00e9"}',
    '[\r\n  1,\r\n  2\r\n]\r\n',
    '{ not json',
    '',
    // Too deep to re-indent within the ceiling: shown as written.
    '['.repeat(30000) + ']'.repeat(30000),
  ];
  const linhasDaTela = (texto) =>
    [...dom(renderJson(texto).html).querySelectorAll('.code-line')].map((l) => l.textContent.replace(/\n$/, ''));
  const linhasDoTexto = (texto) => {
    const l = texto.split(/\r\n|\r|\n/);
    if (l.length > 1 && l[l.length - 1] === '') l.pop();
    return l.map((x) => (x.length > 10000 ? x.slice(0, 10000) : x));
  };
  for (const texto of casos) {
    assert.deepEqual(linhasDoTexto(textoReformatado(texto)), linhasDaTela(texto), JSON.stringify(texto.slice(0, 40)));
  }
  // The file already written as the view shows it is not "reformatted".
  assert.equal(textoReformatado(casos[0]), casos[0].trimEnd());
});

test('invalid JSON shows its warning above the text, still numbered and highlighted as JSON', () => {
  const r = renderJson('{\n  // comment\n  "a": 1\n}');
  const d = dom(r.html);
  const aviso = d.querySelector('.render.json > .json-warn');
  assert.match(aviso.textContent, /^⚠️ Invalid JSON \(.+\) — showing raw content\.$/);
  assert.equal(aviso.nextElementSibling.localName, 'pre');
  assert.equal(d.querySelectorAll('.code-line').length, 4);
  assert.deepEqual(r.avisos, []);
  // A minified file longer than the column ceiling is re-indented, not cut.
  const min = JSON.stringify(Array.from({ length: 3000 }, (_, i) => ({ i })));
  const ok = renderJson(min);
  assert.equal(dom(ok.html).querySelector('.json-warn'), null);
  assert.equal(ok.cortes.size, 0);
});
