// The document view: its bar, its view switch and the plain and numbered
// drawings, driven through the tab module as the reading road drives it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { urlDoModulo } from './ambiente.mjs';
import { montarVista, shell, linha, abrir, fecharAbas } from './documento.mjs';

await montarVista([
  'folding', 'tema', 'sumario', 'marcas', 'tabs-drag', 'doc-view', 'leitura', 'abas', 'editor-externo',
  'edicao',
]);
const vista = await import(urlDoModulo('funcionalidades/doc-view/doc-view.js'));
const { LINHAS_POR_BLOCO, LINHAS_POR_BLOCO_DA_PRIMEIRA_TELA, BLOCOS_DA_PRIMEIRA_TELA, preencherTextoSimples } =
  await import(urlDoModulo('bibliotecas/render-source.js'));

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
  assert.equal((await import(urlDoModulo('bibliotecas/catalog.js'))).fmtBytes(1048576), '1 MB');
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

test('JSON blocks are labelled with their direct children, shown after the bracket', async () => {
  await abrir('d.json', '{"a": {"x": 1, "y": [2], "z": {}}, "b": [true]}');
  const rotulos = Array.from(shell().querySelectorAll('.code-line.foldable'), (l) => [l.dataset.ln, l.dataset.jsonPreview]);
  assert.deepEqual(rotulos, [['1', '2 chaves }'], ['2', '3 chaves }'], ['4', '1 item ]'], ['9', '1 item ]']]);
  const span = linha(2).querySelector('.json-preview');
  assert.equal(span.getAttribute('data-rotulo'), '3 chaves }');
  assert.equal(span.nextSibling.data, '\n');
  assert.equal(linha(2).textContent, '  "a": {\n', 'nothing of the label is text');
});

// What a fresh draw of a text shows, to compare a redraw in place with.
async function desenhoNovo(nome, texto) {
  await abrir(nome, texto, { size: texto.length });
  const code = shell().querySelector('.render pre > code');
  const r = {
    linhas: Array.from(code.children, (l) => [l.className, l.getAttribute('data-ln'), l.textContent,
      l.getAttribute('data-fold-end')]),
    nota: shell().querySelector('.doc-meta .doc-note').textContent,
    aviso: shell().querySelector('.doc-meta .doc-warn')?.textContent ?? null,
  };
  await fecharAbas();
  return r;
}

test('a file read again is drawn in place: what did not change keeps its elements, the rest is as drawn afresh', async () => {
  const { applyReloadedText } = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
  const log = (de, ate) => Array.from({ length: ate - de }, (_, i) => `${de + i} GET /x\n    at y.z(${i})\n`).join('');
  const plano = log(0, 10010);
  const casos = [
    // [name, file, old text, new text, index of a line element that must stay]
    ['lines appended to numbered text', 'a.log', log(0, 50), log(0, 80), 0],
    ['a partial last line completed', 'b.log', log(0, 50) + '51 GE', log(0, 50) + '51 GET /x\n52\n', 0],
    ['a line in the middle rewritten', 'c.log', log(0, 50), log(0, 20) + 'novo\n' + log(20, 50).slice(log(20, 50).indexOf('\n') + 1), 0],
    ['lines removed at the end', 'd.log', log(0, 50), log(0, 30), 0],
    ['highlighted source rewritten', 'e.cpp', 'int a() {\n  return 1;\n}\nint b() {\n  return 2;\n}\n',
      'int a() {\n  return 1;\n}\nint b() {\n  return 3;\n}\n', 0],
    ['lines appended in plain mode', 'f.log', plano, plano + log(10010, 10450), 0],
  ];
  for (const [nome, arquivo, antes, depois, fica] of casos) {
    const esperado = await desenhoNovo(arquivo, depois);
    const tab = await abrir(arquivo, antes);
    const render = shell().querySelector('.render');
    const code = render.querySelector('pre > code');
    const mantida = code.children[fica];
    assert.equal(applyReloadedText(tab, { text: depois, modified: 2, size: depois.length, hash: 'h' + nome }), true);
    assert.equal(shell().querySelector('.render'), render, nome + ': the render stays');
    assert.equal(code.children[fica], mantida, nome + ': an unchanged line stays');
    assert.equal(code.textContent, depois.replace(/\n$/, '') + (depois.endsWith('\n') ? '\n' : ''), nome);
    assert.deepEqual(Array.from(code.children, (l) => [l.className, l.getAttribute('data-ln'), l.textContent,
      l.getAttribute('data-fold-end')]), esperado.linhas, nome);
    assert.equal(shell().querySelector('.doc-meta .doc-note').textContent, esperado.nota, nome);
    assert.equal(shell().querySelector('.doc-meta .doc-warn')?.textContent ?? null, esperado.aviso, nome);
    await fecharAbas();
  }
});
