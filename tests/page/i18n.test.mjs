import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';
import { APP, lerApp, montarPagina, usarIdioma, urlDoModulo } from './ambiente.mjs';

// Each language gets a module instance of its own: the language, the number
// locale and the platform are fixed when the module loads.
async function carregar(idioma, { platform, userAgent, vez = 0 } = {}) {
  montarPagina({ idioma });
  if (platform !== undefined) {
    globalThis.navigator = { ...globalThis.navigator, platform, userAgent };
  }
  const variante = `idioma=${encodeURIComponent(idioma || 'vazio')}&plat=${encodeURIComponent(platform ?? 'linux')}&vez=${vez}`;
  return import(urlDoModulo('nucleo/i18n.js', variante));
}

const PT = await carregar('pt-BR');
const EN = await carregar('en-US');
const { I18N } = PT;

const placeholders = (texto) => [...texto.matchAll(/\{([A-Za-z]+)\}/g)].map((m) => m[1]).sort();

test('both catalogs hold the same keys, each named area.word', () => {
  const pt = Object.keys(I18N.pt).sort();
  assert.deepEqual(pt, Object.keys(I18N.en).sort());
  for (const chave of pt) assert.match(chave, /^[a-z][A-Za-z]*(\.[a-z][A-Za-z0-9]*)+$/, chave);
});

// The keys the page asks for: the shell's data-i18n attributes and the key
// literals of the page's scripts (keys are chosen by name in the scripts, so
// a literal of the key form whose area the catalog knows is a key in use).
function chavesUsadasPelaPagina() {
  const areas = new Set(Object.keys(I18N.en).map((chave) => chave.split('.')[0]));
  const usadas = new Set();
  const documento = new JSDOM(lerApp('index.html')).window.document;
  for (const el of documento.querySelectorAll('[data-i18n]')) usadas.add(el.getAttribute('data-i18n'));
  for (const el of documento.querySelectorAll('[data-i18n-html]')) usadas.add(el.getAttribute('data-i18n-html'));
  for (const el of documento.querySelectorAll('[data-i18n-attr]')) {
    for (const par of el.getAttribute('data-i18n-attr').split(';')) usadas.add(par.split(':')[1]);
  }
  const scripts = readdirSync(fileURLToPath(APP)).filter((nome) => nome.endsWith('.js') && nome !== 'nucleo/i18n.js');
  for (const nome of scripts) {
    for (const m of lerApp(nome).matchAll(/['"`]([a-z][A-Za-z]*(?:\.[a-z][A-Za-z0-9]*)+)['"`]/g)) {
      if (areas.has(m[1].split('.')[0])) usadas.add(m[1]);
    }
  }
  return [...usadas].sort();
}

test('every key the page uses exists in both languages', () => {
  const usadas = chavesUsadasPelaPagina();
  assert.ok(usadas.length > 100, `only ${usadas.length} keys found: the search is broken`);
  for (const chave of usadas) {
    assert.ok(Object.hasOwn(I18N.pt, chave), `pt lacks ${chave}`);
    assert.ok(Object.hasOwn(I18N.en, chave), `en lacks ${chave}`);
  }
});

test('every placeholder of a text is in both languages, and no text is empty', () => {
  for (const chave of Object.keys(I18N.pt)) {
    assert.deepEqual(placeholders(I18N.pt[chave]), placeholders(I18N.en[chave]), chave);
    assert.notEqual(I18N.pt[chave].trim(), '', chave);
    assert.notEqual(I18N.en[chave].trim(), '', chave);
  }
});

test('tr fills placeholders in both languages', () => {
  const casos = [
    [PT, 'tabs.limit', { n: 3, teto: 30 }, '3 arquivo(s) não aberto(s) — limite de 30 abas. Feche abas para abrir mais.'],
    [EN, 'tabs.limit', { n: 3, teto: 30 }, '3 file(s) not opened — 30-tab limit. Close tabs to open more.'],
    [PT, 'doc.encoding', { enc: 'windows-1252' }, 'codificação windows-1252'],
    [EN, 'doc.encoding', { enc: 'windows-1252' }, 'windows-1252 encoding'],
    [PT, 'marks.partialOne', { n: 4, bIni: 2, bFim: 9 }, 'Linha 4 marcada neste bloco (linhas 2–9)'],
    [EN, 'editor.openHereLine', { nome: 'Kate' }, 'Open in Kate at This Line'],
    [PT, 'err.openMore', { nomes: 'a.md, b.md', k: 2 }, 'a.md, b.md e mais 2'],
    // A value is inserted as it comes: no number formatting, no key names.
    [EN, 'find.ofTotal', { n: 50, total: '1000+' }, '50 of 1000+'],
    // A placeholder without a value stays as written.
    [PT, 'err.openMissingMany', { n: 2 }, 'Não foi possível abrir 2 arquivos: não encontrados ({nomes}).'],
    [EN, 'print.page', undefined, 'Page {n} of {total}'],
  ];
  for (const [m, chave, params, esperado] of casos) assert.equal(m.tr(chave, params), esperado, chave);
});

test('tr never rewrites an inserted value', () => {
  const casos = [
    ['err.openMore', { nomes: '{k}.md, b.md', k: 2 }, '{k}.md, b.md e mais 2'],
    ['err.openMissing', { nome: '⌘{nome}.md' }, 'Não foi possível abrir “⌘{nome}.md”: arquivo não encontrado.'],
    ['marks.tab', { n: '$& $1 $$' }, 'Marcações ($& $1 $$)'],
  ];
  for (const [chave, params, esperado] of casos) assert.equal(PT.tr(chave, params), esperado, chave);
  I18N.pt['teste.repetido'] = '{n} e {n} (⌘K)';
  try {
    assert.equal(PT.tr('teste.repetido', { n: '⇧' }), '⇧ e ⇧ (Ctrl+K)');
  } finally {
    delete I18N.pt['teste.repetido'];
  }
});

test('a key in neither catalog shows its own name, whatever values come with it', () => {
  assert.equal(PT.tr('nao.existe'), 'nao.existe');
  assert.equal(EN.tr('nao.existe', { nao: 'x', existe: 'y' }), 'nao.existe');
  assert.equal(PT.temChaveI18n('nao.existe'), false);
  assert.equal(PT.temChaveI18n('head.find'), true);
});

test('nf groups numbers the way each language writes them', () => {
  const casos = [
    [PT, 1234.5, '1.234,5'],
    [PT, 20000, '20.000'],
    [EN, 1234.5, '1,234.5'],
    [EN, 20000, '20,000'],
    [EN, 7, '7'],
  ];
  for (const [m, n, esperado] of casos) assert.equal(m.nf(n), esperado, `${m.I18N_NUM} ${n}`);
});

test('modifier symbols are spelled out off macOS, left alone on it', async () => {
  const casos = [
    ['⌘⇧L', 'Ctrl+Shift+L'],
    ['(⌘F)', '(Ctrl+F)'],
    ['⌘0 volta', 'Ctrl+0 volta'],
    ['(⇧ para a anterior)', '(Shift para a anterior)'],
    ['⌥⌃x e ⌘.', 'Alt+Ctrl+x e Ctrl.'],
    ['⌘, ⌃ ou ⌥ junto', 'Ctrl, Ctrl ou Alt junto'],
    ['⌘+ e ⌘−', 'Ctrl++ e Ctrl+−'],
    ['⌥←', 'Alt+←'],
    ['sem símbolos', 'sem símbolos'],
  ];
  for (const [entrada, esperado] of casos) assert.equal(PT.teclasDaPlataforma(entrada), esperado, entrada);
  assert.equal(PT.PLATAFORMA_MAC, false);
  assert.equal(PT.PLATAFORMA_WINDOWS, false);

  const mac = await carregar('pt-BR', { platform: 'MacIntel', userAgent: 'Mozilla/5.0 (Macintosh)' });
  assert.equal(mac.PLATAFORMA_MAC, true);
  assert.equal(mac.teclasDaPlataforma('⌘⇧L'), '⌘⇧L');
  assert.equal(mac.tr('head.find'), 'Buscar (⌘F)');
  const win = await carregar('en-US', { platform: 'Win32', userAgent: 'Mozilla/5.0 (Windows NT 10.0)' });
  assert.equal(win.PLATAFORMA_WINDOWS, true);
  assert.equal(win.PLATAFORMA_MAC, false);
});

test('texts with shortcuts read with the key names on Linux', () => {
  const casos = [
    [PT, 'head.find', 'Buscar (Ctrl+F)'],
    [EN, 'head.find', 'Search (Ctrl+F)'],
    [PT, 'head.print', 'Imprimir (Ctrl+P)'],
    [EN, 'head.zoom.hint', 'Type a value from 60 to 200. Ctrl+0 returns to 100%.'],
    [PT, 'shortcuts.findNext', 'Próxima ocorrência (Shift para a anterior)'],
    [EN, 'shortcuts.findNext', 'Next match (Shift for previous)'],
  ];
  for (const [m, chave, esperado] of casos) assert.equal(m.tr(chave), esperado, chave);
});

test('the texts the program depends on are the exact ones', () => {
  const esperado = {
    'doc.title': ['{nome} — Kelvaro', '{nome} — Kelvaro'],
    'doc.stats.l1c1': ['1 linha · 1 caractere', '1 line · 1 character'],
    'tabs.full.title': [
      'Limite de {teto} abas atingido. Feche uma aba para abrir outro arquivo — nenhuma aba aberta é fechada sozinha.',
      '{teto}-tab limit reached. Close a tab to open another file — no open tab is ever closed for you.',
    ],
    'print.stamp': ['Impresso com Kelvaro em {data}', 'Printed with Kelvaro on {data}'],
    'ctx.searchWeb': ['Pesquisar na Web por "{trecho}"', 'Search the Web for "{trecho}"'],
    'preview.sandbox.native': [
      ' Sob a política de segurança do app, script embutido no arquivo também não executa.',
      ' Under the app security policy, script embedded in the file does not run either.',
    ],
    'marks.tooBig': [
      'Marcações não estão disponíveis em arquivos com mais de 20 000 linhas.',
      'Marks are not available in files with more than 20,000 lines.',
    ],
    'edit.cm.foldedCode': ['código dobrado', 'folded code'],
    'manual.fileName': ['Manual do Kelvaro.md', 'Kelvaro Manual.md'],
    'manual.failed': ['Não deu para abrir o manual.', 'Could not open the manual.'],
    'settings.open': ['Configurações', 'Settings'],
    'err.openMissing': ['Não foi possível abrir “{nome}”: arquivo não encontrado.', 'Couldn’t open “{nome}”: file not found.'],
    'err.openWith': ['Falha ao abrir o arquivo enviado pelo sistema: {erro}', 'Failed to open the file sent by the system: {erro}'],
  };
  for (const [chave, [pt, en]] of Object.entries(esperado)) {
    assert.equal(I18N.pt[chave], pt, chave);
    assert.equal(I18N.en[chave], en, chave);
  }
});

test('what Linux shows names no Windows or macOS thing', () => {
  // Platform variants are picked by the caller; the rest is shown everywhere.
  const soDeOutroSistema = /\.win$|\.pc$|^settings\.(dock|menubar|quitOnLastClose)(\.title)?$|^settings\.(login|loginMinimized)\.title$|^ctx\.(reveal|dictionary)$|^shortcuts\.needModifier$/;
  for (const lingua of ['pt', 'en']) {
    for (const [chave, texto] of Object.entries(I18N[lingua])) {
      if (soDeOutroSistema.test(chave)) continue;
      assert.doesNotMatch(texto, /Windows|Explorador|Explorer|Finder|\bDock\b|menu Iniciar|Start menu|barra de tarefas|taskbar/, `${lingua} ${chave}`);
    }
  }
  assert.equal(EN.tr('ctx.reveal.linux'), 'Show in file manager');
});

test('only the five markup texts hold markup, and the start screen keeps its formats button', () => {
  const MARCACAO = ['css.sampleBody', 'drop.body', 'preview.sandbox', 'shortcuts.hint', 'shortcuts.nativeNote'];
  for (const lingua of ['pt', 'en']) {
    const comMarcacao = Object.keys(I18N[lingua]).filter((k) => /<[a-z]/i.test(I18N[lingua][k])).sort();
    assert.deepEqual(comMarcacao, MARCACAO, lingua);
    const div = document.createElement('div');
    div.innerHTML = I18N[lingua]['drop.body'];
    const botao = div.querySelector('button#formatsLink.link-in-text');
    assert.ok(botao, lingua);
    assert.equal(botao.getAttribute('type'), 'button');
    assert.equal(botao.getAttribute('aria-haspopup'), 'dialog');
    assert.deepEqual([...div.querySelectorAll('code')].map((c) => c.textContent), ['.md', '.json', '.txt', '.js']);
    div.innerHTML = I18N[lingua]['css.sampleBody'];
    assert.equal(div.querySelectorAll('.kls-sec').length, 4, lingua);
    for (const seletor of ['h1', 'h2', 'h3', 'a', 'strong', 'em', 'code', 'button.btn.btn-primary', 'input[placeholder]', 'select', 'ul', 'ol', 'blockquote', 'table th', 'pre code', 'div.card h3']) {
      assert.ok(div.querySelector(seletor), `${lingua} ${seletor}`);
    }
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
    const m = await carregar(idioma, { vez: 1 });
    assert.equal(m.I18N_LOCALE, locale, idioma);
    assert.equal(m.I18N_NUM, locale === 'pt' ? 'pt-BR' : 'en-US', idioma);
    assert.equal(m.nf(1234.5), numero, idioma);
    // The boot's translation pass.
    m.applyI18n();
    assert.equal(document.documentElement.lang, lang, idioma);
    assert.equal(document.getElementById('findBtn').getAttribute('title'), busca, idioma);
    assert.equal(document.querySelector('[data-i18n="drop.title"]').textContent, m.tr('drop.title'), idioma);
  }
  usarIdioma('pt-BR');
});

test('applyI18n on a shell fragment: texts, markup, attributes and the document language', () => {
  montarPagina({ idioma: 'en-US' });
  const raiz = document.querySelector('.head-actions').cloneNode(true);
  raiz.insertAdjacentHTML(
    'beforeend',
    `<p id="a" data-i18n-html="nao.existe">x</p>
     <p id="b" data-i18n-html="shortcuts.hint"></p>
     <button id="c" data-i18n-attr="semdoispontos; aria-label : head.zoom.in ;title:head.print;:head.find"></button>
     <span id="d" data-i18n="nao.existe"></span>`,
  );
  document.documentElement.lang = 'pt-BR';
  EN.applyI18n(raiz);
  assert.equal(raiz.querySelector('#btnOpen .btn-label').textContent, 'Open file');
  assert.equal(raiz.querySelector('#btnOpen').getAttribute('aria-label'), 'Open file');
  assert.equal(raiz.querySelector('#findBtn').getAttribute('title'), 'Search (Ctrl+F)');
  assert.equal(raiz.querySelector('#zoomValue').getAttribute('aria-label'), 'Zoom level in percent');
  assert.equal(raiz.querySelector('#settingsBtn').getAttribute('aria-label'), 'Settings');
  const a = raiz.querySelector('#a');
  assert.equal(a.textContent, 'nao.existe');
  assert.equal(a.children.length, 0);
  assert.equal(raiz.querySelector('#b code').textContent, ':123');
  const c = raiz.querySelector('#c');
  assert.equal(c.getAttribute('aria-label'), 'Zoom in');
  assert.equal(c.getAttribute('title'), 'Print (Ctrl+P)');
  assert.equal(c.hasAttribute('semdoispontos'), false);
  assert.equal(raiz.querySelector('#d').textContent, 'nao.existe');
  assert.equal(document.documentElement.lang, 'en');
  // The root itself is translated too.
  const so = document.createElement('span');
  so.setAttribute('data-i18n', 'tree.more');
  EN.applyI18n(so);
  assert.equal(so.textContent, 'show more ({n})');
});

test('the shell names only keys both catalogs hold, and its defaults are the Portuguese texts', () => {
  montarPagina({ idioma: 'pt-BR' });
  const chaves = new Set();
  for (const el of document.querySelectorAll('[data-i18n]')) {
    const chave = el.getAttribute('data-i18n');
    chaves.add(chave);
    assert.equal(el.textContent, PT.tr(chave), chave);
  }
  for (const el of document.querySelectorAll('[data-i18n-html]')) {
    const chave = el.getAttribute('data-i18n-html');
    chaves.add(chave);
    const modelo = document.createElement('div');
    modelo.innerHTML = PT.tr(chave);
    assert.equal(el.innerHTML, modelo.innerHTML, chave);
  }
  for (const el of document.querySelectorAll('[data-i18n-attr]')) {
    for (const par of el.getAttribute('data-i18n-attr').split(';')) {
      const [atributo, chave] = par.split(':').map((s) => s.trim());
      chaves.add(chave);
      assert.equal(el.getAttribute(atributo), PT.tr(chave), `${el.id || el.className} ${atributo}`);
    }
  }
  for (const chave of chaves) {
    assert.ok(Object.hasOwn(I18N.pt, chave) && Object.hasOwn(I18N.en, chave), chave);
  }
});
