import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, usarIdioma, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
const { I18N, tr, nf, applyI18n, teclasDaPlataforma, temChaveI18n, I18N_LOCALE } = await import(
  urlDoModulo('i18n.js')
);

const placeholders = (texto) => [...texto.matchAll(/\{([A-Za-z_][A-Za-z0-9_]*)\}/g)].map((m) => m[1]).sort();

test('tr fills every placeholder in one pass and never rewrites an inserted value', () => {
  assert.equal(I18N_LOCALE, 'pt');
  assert.equal(
    tr('err.openMore', { nomes: '{k}.md, b.md', k: 2 }),
    '{k}.md, b.md e mais 2',
  );
  assert.equal(
    tr('err.openMissing', { nome: '⌘{nome}.md' }),
    'Não foi possível abrir “⌘{nome}.md”: arquivo não encontrado.',
    'a value is inserted as it is, modifier symbols included',
  );
  assert.equal(tr('err.openMissingMany', { n: 2 }), 'Não foi possível abrir 2 arquivos: não encontrados ({nomes}).');
});

test('tr of an unknown key is the key itself, whatever values come with it', () => {
  assert.equal(tr('nao.existe'), 'nao.existe');
  assert.equal(tr('nao.existe', { nao: 'x' }), 'nao.existe');
  assert.equal(temChaveI18n('nao.existe'), false);
  assert.equal(temChaveI18n('head.find'), true);
});

test('modifier symbols are spelled out off macOS, before values go in', () => {
  const casos = [
    ['⌘⇧L', 'Ctrl+Shift+L'],
    ['(⌘F)', '(Ctrl+F)'],
    ['⌘0 volta', 'Ctrl+0 volta'],
    ['(⇧ para a anterior)', '(Shift para a anterior)'],
    ['⌥⌃x e ⌘.', 'Alt+Ctrl+x e Ctrl.'],
    ['sem símbolos', 'sem símbolos'],
  ];
  for (const [entrada, esperado] of casos) assert.equal(teclasDaPlataforma(entrada), esperado, entrada);
  assert.equal(tr('head.find'), 'Buscar (Ctrl+F)');
});

test('both catalogs hold the same keys with the same placeholders', () => {
  const pt = Object.keys(I18N.pt).sort();
  const en = Object.keys(I18N.en).sort();
  assert.deepEqual(pt, en);
  for (const chave of pt) {
    assert.deepEqual(placeholders(I18N.pt[chave]), placeholders(I18N.en[chave]), chave);
    assert.notEqual(I18N.pt[chave].trim(), '', chave);
  }
});

test('the refusal and open-with texts are the exact ones', () => {
  const esperado = {
    'err.openMissing': ['Não foi possível abrir “{nome}”: arquivo não encontrado.', 'Couldn’t open “{nome}”: file not found.'],
    'err.openBadName': [
      'Não foi possível abrir “{nome}”: o nome tem caracteres que o sistema não suporta.',
      'Couldn’t open “{nome}”: the name has characters the system doesn’t support.',
    ],
    'err.openMissingMany': [
      'Não foi possível abrir {n} arquivos: não encontrados ({nomes}).',
      'Couldn’t open {n} files: not found ({nomes}).',
    ],
    'err.openBadNameMany': [
      'Não foi possível abrir {n} arquivos: os nomes têm caracteres que o sistema não suporta ({nomes}).',
      'Couldn’t open {n} files: their names have characters the system doesn’t support ({nomes}).',
    ],
    'err.openMore': ['{nomes} e mais {k}', '{nomes} and {k} more'],
    'err.openWith': [
      'Falha ao abrir o arquivo enviado pelo sistema: {erro}',
      'Failed to open the file sent by the system: {erro}',
    ],
  };
  for (const [chave, [pt, en]] of Object.entries(esperado)) {
    assert.equal(I18N.pt[chave], pt);
    assert.equal(I18N.en[chave], en);
  }
});

test('the language follows the web view, and so do numbers and the document language', async () => {
  const casos = [
    ['pt-BR', 'pt', '1.234,5', 'pt-BR', 'Buscar (Ctrl+F)'],
    ['PT', 'pt', '1.234,5', 'pt-BR', 'Buscar (Ctrl+F)'],
    ['pt-PT', 'pt', '1.234,5', 'pt-BR', 'Buscar (Ctrl+F)'],
    ['en-US', 'en', '1,234.5', 'en', 'Search (Ctrl+F)'],
    ['es', 'en', '1,234.5', 'en', 'Search (Ctrl+F)'],
    ['', 'en', '1,234.5', 'en', 'Search (Ctrl+F)'],
  ];
  for (const [idioma, locale, numero, lang, busca] of casos) {
    montarPagina({ idioma });
    const m = await import(urlDoModulo('i18n.js', 'idioma=' + encodeURIComponent(idioma || 'vazio')));
    assert.equal(m.I18N_LOCALE, locale, idioma);
    assert.equal(m.nf(1234.5), numero, idioma);
    // The translation pass ran when the module was evaluated.
    assert.equal(document.documentElement.lang, lang, idioma);
    assert.equal(document.getElementById('findBtn').getAttribute('title'), busca, idioma);
    assert.equal(document.querySelector('[data-i18n="drop.title"]').textContent, m.tr('drop.title'), idioma);
  }
  usarIdioma('pt-BR');
  assert.equal(nf(20000), '20.000');
});

test('applyI18n keeps markup to known keys and skips malformed attribute pieces', () => {
  montarPagina({ idioma: 'pt-BR' });
  const raiz = document.createElement('div');
  raiz.innerHTML = `
    <p id="a" data-i18n-html="nao.existe"></p>
    <p id="b" data-i18n-html="shortcuts.hint"></p>
    <button id="c" data-i18n-attr="semdoispontos; aria-label : head.zoom.in ;title:head.print"></button>`;
  applyI18n(raiz);
  const a = raiz.querySelector('#a');
  assert.equal(a.textContent, 'nao.existe');
  assert.equal(a.children.length, 0);
  assert.equal(raiz.querySelector('#b code').textContent, ':123');
  const c = raiz.querySelector('#c');
  assert.equal(c.getAttribute('aria-label'), 'Aumentar o zoom');
  assert.equal(c.getAttribute('title'), 'Imprimir (Ctrl+P)');
  assert.equal(c.hasAttribute('semdoispontos'), false);
});

test('the shell names only keys both catalogs hold, and its defaults are the Portuguese texts', () => {
  montarPagina({ idioma: 'pt-BR' });
  const chaves = new Set();
  for (const el of document.querySelectorAll('[data-i18n]')) {
    const chave = el.getAttribute('data-i18n');
    chaves.add(chave);
    assert.equal(el.textContent, tr(chave), chave);
  }
  for (const el of document.querySelectorAll('[data-i18n-html]')) {
    const chave = el.getAttribute('data-i18n-html');
    chaves.add(chave);
    const modelo = document.createElement('div');
    modelo.innerHTML = tr(chave);
    assert.equal(el.innerHTML, modelo.innerHTML, chave);
  }
  for (const el of document.querySelectorAll('[data-i18n-attr]')) {
    for (const par of el.getAttribute('data-i18n-attr').split(';')) {
      const [atributo, chave] = par.split(':').map((s) => s.trim());
      chaves.add(chave);
      assert.equal(el.getAttribute(atributo), tr(chave), `${el.id || el.className} ${atributo}`);
    }
  }
  for (const chave of chaves) {
    assert.ok(Object.hasOwn(I18N.pt, chave) && Object.hasOwn(I18N.en, chave), chave);
  }
});
