import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'en-US' });
carregarBibliotecas();
let claro = false;
const ouvintes = [];
window.matchMedia = (q) => ({
  get matches() {
    return q.includes('light') ? claro : false;
  },
  addEventListener: (_, fn) => ouvintes.push(fn),
});
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const sumario = await import(urlDoModulo('funcionalidades/sumario/sumario.js'));
const tema = await import(urlDoModulo('funcionalidades/tema/tema.js'));
const pv = await import(urlDoModulo('bibliotecas/preview.js'));
const { lerPref } = await import(urlDoModulo('nucleo/preferencias.js'));
const { TIPOS_DE_DOCUMENTO } = await import(urlDoModulo('bibliotecas/tipos-de-documento.js'));
await ligarFuncionalidades([
  'folding', 'tema', 'sumario', 'marcas', 'doc-view', 'abas', 'editor-externo', 'edicao',
]);

const itens = () => Array.from(document.querySelectorAll('#outlineList > li'), (li) => [li.dataset.level, li.textContent]);

test('heading ids: slugs without accents, numbered repeats, the page\'s own ids avoided', async () => {
  assert.equal(sumario.slugify('Instalação rápida'), 'instalacao-rapida');
  assert.equal(sumario.slugify('日本語'), '');
  await abas.showFile('n.md', '# Shell\n\n## Instalação rápida\n\n## Notas\n\n## Notas\n\n### Notas\n\n# 日本語\n\n<h2 id="meu">Raw</h2>\n');
  const ids = Array.from(document.querySelectorAll('#shell .render.md :is(h1,h2,h3)'), (h) => h.id);
  assert.deepEqual(ids, ['shell-2', 'instalacao-rapida', 'notas', 'notas-2', 'notas-3', 'secao', 'meu']);
  assert.deepEqual(itens(), [['1', 'Shell'], ['2', 'Instalação rápida'], ['2', 'Notas'], ['2', 'Notas'], ['3', 'Notas'],
    ['1', '日本語'], ['2', 'Raw']]);
  assert.ok(document.body.classList.contains('outline-on'));
  assert.equal(document.getElementById('outlineHandle').hidden, true);
});

test('the outline comes back with its document from the render cache, and is read again when the document changes', async () => {
  const est = await import(urlDoModulo('nucleo/estado.js'));
  await abas.showFile('um.md', '# Alfa\n\n## Beta\n');
  const deUm = Array.from(document.querySelectorAll('#outlineList > li'));
  const idsDeUm = () => Array.from(document.querySelectorAll('#shell .render.md :is(h1,h2)'), (h) => h.id);
  assert.deepEqual(idsDeUm(), ['alfa', 'beta']);
  await abas.showFile('dois.md', '# Alfa\n\n# Gama\n');
  assert.deepEqual(itens(), [['1', 'Alfa'], ['1', 'Gama']]);
  abas.activateTabById(est.tabs.find((t) => t.name === 'um.md').id);
  assert.deepEqual(itens(), [['1', 'Alfa'], ['2', 'Beta']]);
  assert.deepEqual(Array.from(document.querySelectorAll('#outlineList > li')), deUm, 'put back, not read again');
  assert.deepEqual(idsDeUm(), ['alfa', 'beta']);
  let rolou = null;
  document.querySelector('#shell .render.md h2').scrollIntoView = function () { rolou = this.id; };
  document.querySelectorAll('#outlineList .outline-link')[1].click();
  assert.equal(rolou, 'beta');

  // A heading that appears in the same document is not missed.
  const h = document.createElement('h2');
  h.textContent = 'Delta';
  document.querySelector('#shell .render.md').append(h);
  est.mostrarNaTela({ aba: est.activeTab, doc: est.currentDoc, nome: 'um.md' });
  assert.deepEqual(itens(), [['1', 'Alfa'], ['2', 'Beta'], ['2', 'Delta']]);
  // New text for the same tab is read again.
  await abas.showFile('um.md', '# Alfa\n\n## Épsilon\n');
  assert.deepEqual(itens(), [['1', 'Alfa'], ['2', 'Épsilon']]);
  assert.deepEqual(idsDeUm(), ['alfa', 'epsilon']);
});

test('the outline of the Markdown source view skips fences and reads setext headings', () => {
  const texto = '# Um\n```\n# não\n```\nDois\n===\n- lista\n---\nTrês `código` e **forte**\n---\n## Quatro ##\n';
  assert.deepEqual(TIPOS_DE_DOCUMENTO.markdown.sumarioDaFonte(texto).map((i) => [i.nivel, i.rotulo, i.linha]),
    [[1, 'Um', 1], [1, 'Dois', 5], [2, 'Três código e forte', 9], [2, 'Quatro', 11]]);
});

test('closing the column saves the preference; a document without headings shows no panel', async () => {
  sumario.setOutlineOpen(false);
  assert.equal(localStorage.getItem('kl-outline-v2'), 'off');
  assert.equal(document.body.classList.contains('outline-on'), false);
  assert.equal(document.getElementById('outlineHandle').hidden, false);
  sumario.setOutlineOpen(true);
  assert.equal(localStorage.getItem('kl-outline-v2'), 'on');
  await abas.showFile('sem.md', 'só texto\n');
  assert.equal(sumario.outlineAvailable, false);
  assert.equal(document.body.classList.contains('outline-on'), false);
  assert.equal(document.getElementById('outlineHandle').hidden, true);
});

test('themes: the system theme is followed until a theme is chosen; the code sheet follows "auto"', () => {
  const link = document.getElementById('hljsTheme');
  tema.initTheme();
  tema.setTheme('sistema');
  tema.setCodeTheme('auto');
  assert.equal(document.documentElement.dataset.theme, 'dark');
  assert.equal(link.getAttribute('href'), 'vendor/highlight-github-dark.min.css');
  claro = true;
  ouvintes.forEach((fn) => fn());
  assert.equal(document.documentElement.dataset.theme, 'light');
  assert.equal(link.getAttribute('href'), 'vendor/highlight-github.min.css');
  assert.ok(document.body.classList.contains('code-light'));
  tema.toggleTheme();
  assert.equal(localStorage.getItem('kl-theme'), 'dark');
  claro = false;
  claro = true;
  ouvintes.forEach((fn) => fn());
  assert.equal(document.documentElement.dataset.theme, 'dark', 'no longer follows the system');
  tema.setCodeTheme('light');
  assert.equal(link.getAttribute('href'), 'vendor/highlight-github.min.css');
  tema.setTheme('nada');
  assert.equal(lerPref('kl-theme'), 'sistema');
});

test('the host’s word on the desktop’s scheme comes before the engine’s answer, only for the system theme', () => {
  tema.setTheme('sistema');
  claro = true;
  ouvintes.forEach((fn) => fn());
  assert.equal(document.documentElement.dataset.theme, 'light');
  tema.receberEsquemaDoSistema({ escuro: true });
  assert.equal(document.documentElement.dataset.theme, 'dark');
  // The engine goes on saying light; the host's word stands.
  ouvintes.forEach((fn) => fn());
  assert.equal(document.documentElement.dataset.theme, 'dark');
  for (const estranho of [null, 'escuro', {}, { escuro: 'false' }, [true]]) {
    tema.receberEsquemaDoSistema(estranho);
    assert.equal(document.documentElement.dataset.theme, 'dark', JSON.stringify(estranho));
  }
  tema.receberEsquemaDoSistema({ escuro: false });
  assert.equal(document.documentElement.dataset.theme, 'light');
  tema.setTheme('light');
  tema.receberEsquemaDoSistema({ escuro: true });
  assert.equal(document.documentElement.dataset.theme, 'light', 'a chosen theme stays');
  tema.setTheme('sistema');
  assert.equal(document.documentElement.dataset.theme, 'dark');
});

test('CSS tokens: first value wins, swatches only for colours the engine accepts', () => {
  const css = ':root { --a: #fff; --a: red; --b: url(https://x.org/i.png); --c: rgb(oops; --d: teal }';
  assert.deepEqual(Array.from(pv.extractCssTokens(css)), [['--a', '#fff'], ['--b', 'url(https://x.org/i.png)'],
    ['--c', 'rgb(oops'], ['--d', 'teal']]);
  window.CSS = { supports: (_, v) => v === '#fff' || v === 'teal' };
  globalThis.CSS = window.CSS;
  const caixa = pv.buildPreview({ preview: 'css', name: 'a.css', text: css });
  const chips = Array.from(caixa.querySelectorAll('.token'), (t) => [t.querySelector('.token-name').textContent,
    !!t.querySelector('.token-chip i')]);
  assert.deepEqual(chips, [['--a', true], ['--b', false], ['--c', false], ['--d', true]]);
  assert.equal(caixa.querySelector('.token-chip i').style.backgroundColor !== '', true);
  const frame = caixa.querySelector('iframe');
  assert.equal(frame.getAttribute('sandbox'), 'allow-scripts');
  assert.match(pv.cssSampleDocument('a{}</STYLE><script>x()</script>'), /a\{\}<\\\/STYLE><script>/);
});

test('preprocessor variables: sigils, local ones, comparisons and open values', () => {
  const scss = '$cor: #333;\n$mapa: (\n@mixin m {\n  $so-dentro: 1px;\n  $cor: blue;\n}\n:root {\n  --x: 2;\n}\n';
  assert.deepEqual(Array.from(pv.extractPreprocessorTokens(scss, 'scss', false)),
    [['$cor', '#333'], ['$mapa', '(…)'], ['$so-dentro', '1px'], ['--x', '2']]);
  assert.deepEqual(Array.from(pv.localPreprocessorTokens(scss, 'scss')), ['$so-dentro']);
  assert.deepEqual(Array.from(pv.extractPreprocessorTokens('a = 1\nif a == 2\n  b := 3\n$c ?= 4', 'styl', false)),
    [['a', '1'], ['b', '3'], ['$c', '4']]);
  assert.deepEqual(Array.from(pv.extractPreprocessorTokens('@base: 4px;', 'less', false)), [['@base', '4px']]);
  const caixa = pv.buildPreview({ preview: 'tokens', name: 'x.less', text: 'a { b: c }' });
  assert.equal(caixa.querySelector('.preview-empty').textContent, 'No Less variable declared in this file.');
  assert.match(caixa.lastElementChild.textContent, /^Less must be compiled/);
  const local = pv.buildPreview({ preview: 'tokens', name: 'y.scss', text: scss });
  assert.match(local.querySelector('.preview-note').textContent, /^4 variables found .* 1 is declared inside/);
  assert.equal(local.querySelector('.token.is-local .token-scope').textContent, 'local to a block');
});

test('an SVG is framed centred on a checkerboard, sandboxed', () => {
  const doc = pv.svgDocument('<svg/>');
  assert.match(doc, /repeating-conic-gradient\(#dfe4ec 0 25%,#fff 0 50%\) 0 0\/22px 22px/);
  assert.ok(doc.endsWith('<svg/>'));
  const caixa = pv.buildPreview({ preview: 'svg', name: 'l.svg', text: '<svg/>' });
  const frame = caixa.querySelector('iframe.preview-frame.svg');
  assert.equal(frame.title, 'Preview of l.svg');
  assert.equal(caixa.querySelector('.preview-note code').textContent, '<iframe sandbox>');
});
