// Finding one's way: the folder tree, the find panel's pure parts, the
// shortcut catalogue with custom combinations, and the context-menu tables.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
Object.defineProperty(document, 'hidden', { value: true, configurable: true });
// The layout engine's scrolling is not part of the page's logic.
if (typeof window.Element.prototype.scrollIntoView !== 'function') window.Element.prototype.scrollIntoView = () => {};
localStorage.setItem('kl:shortcuts', JSON.stringify({ theme: '⌘⇧Y', lixo: 3 }));

const listagens = new Map();
let ponte = instalarPonte({
  kl_read_dir: ({ path }) => (listagens.has(path) ? Promise.resolve(listagens.get(path)) : Promise.reject('sumiu')),
  kl_set_recent_files: null,
});
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const arvore = await import(urlDoModulo('funcionalidades/tree/tree.js'));
const busca = await import(urlDoModulo('funcionalidades/find/find.js'));
const nos = await import(urlDoModulo('bibliotecas/nos-da-arvore.js'));
const { closeFile } = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const dobras = await import(urlDoModulo('funcionalidades/folding/folding.js'));
const textos = await import(urlDoModulo('bibliotecas/busca-texto.js'));
const atalhos = await import(urlDoModulo('funcionalidades/atalhos/atalhos.js'));
const menuDeContexto = await import(urlDoModulo('funcionalidades/menu-de-contexto/menu-de-contexto.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
await ligarFuncionalidades([
  'folding', 'find', 'tema', 'sumario', 'settings', 'marcas', 'atalhos', 'chrome', 'tree', 'copiar',
  'menu-de-contexto', 'doc-view', 'abas', 'editor-externo', 'edicao',
]);

const entrada = (path, isDir = false) => ({ name: path.split('/').pop(), path, is_dir: isDir });
const limparArvore = () => arvore.treeRoots().forEach((r) => arvore.fecharPasta(r));
const nomesNaArvore = () => [...document.querySelectorAll('#treeBody .tree-item .tree-name')].map((e) => e.textContent);

test('accent folding: the filter and the find text ignore accents and case, and map hits back to raw offsets', () => {
  assert.equal(arvore.normalizar('Ação.MD'), 'acao.md');
  const casos = [
    ['plain ASCII', 'Hello World', 'hello world', null],
    ['one accent per letter keeps the length', 'Ação', 'acao', null],
    ['decomposed accents vanish', 'A\u0327\u0303o', 'ao', [[1, 3]]],
    ['a syllable that decomposes grows', '한a', '\u1112\u1161\u11abA'.toLowerCase(), [[0, 0], [1, 0], [2, 0]]],
  ];
  for (const [nome, texto, dobrado, pares] of casos) {
    const f = textos.foldText(texto);
    assert.equal(f.text, dobrado, nome);
    assert.deepEqual(f.map && [...f.map.fs].map((fs, i) => [fs, f.map.rs[i]]), pares, nome);
  }
  assert.equal(textos.posicaoBruta(textos.foldText('한a').map, 3), 1, 'past the syllable: back in step');
  // "café" written with a combining accent: the hit "cafe x" ends on the raw
  // "x", past the mark the fold removed.
  const texto = 'um cafe\u0301 x';
  const f = textos.foldText(texto);
  const p = f.text.indexOf('cafe x');
  assert.equal(texto.slice(textos.posicaoBruta(f.map, p), textos.posicaoBruta(f.map, p + 6)), 'cafe\u0301 x');
  assert.equal(textos.contarOcorrencias(textos.foldText('Ação, acao e AÇÃO; aaa').text, 'acao'), 3);
  assert.equal(textos.contarOcorrencias('aaaa', 'aa'), 2, 'occurrences never overlap');
});

test('the tree: first folder expanded and read, later ones collapsed; filter keeps matches and their folders', async () => {
  limparArvore();
  listagens.set('/p', [entrada('/p/docs', true), entrada('/p/imagens.png', true), entrada('/p/src', true),
    entrada('/p/Ação.md'), entrada('/p/b.txt'), entrada('/p/foto.png'), entrada('/p/.DS_Store')]);
  listagens.set('/p/docs', [entrada('/p/docs/acao-2.txt'), entrada('/p/docs/z.txt')]);
  listagens.set('/q', [entrada('/q/x.md')]);
  await arvore.abrirPasta('/p');
  await arvore.abrirPasta('/q');
  assert.deepEqual(arvore.treeRoots(), ['/p', '/q']);
  assert.deepEqual(nomesNaArvore(), ['p', 'docs', 'imagens.png', 'src', 'Ação.md', 'b.txt', 'q']);
  assert.ok(!ponte.chamadas.some((c) => c.cmd === 'kl_read_dir' && c.args.path === '/q'), 'a collapsed root is not read');
  assert.ok(document.body.classList.contains('tree-on'));

  await arvore.alternarNo(arvore.acharNo('/p/docs'));
  arvore.setTreeBusca('ACAO');
  arvore.renderTree();
  // docs stays for its read child; src, never read, goes; roots always show.
  assert.deepEqual(nomesNaArvore(), ['p', 'docs', 'acao-2.txt', 'Ação.md', 'q']);
  assert.deepEqual(arvore.buscarArquivos('acao').itens.map((n) => n.path), ['/p/docs/acao-2.txt', '/p/Ação.md']);
  arvore.setTreeBusca('');
  await arvore.alternarNo(arvore.acharNo('/p/docs'));

  // A folder whose read fails keeps its place with the warning icon.
  await arvore.alternarNo(arvore.acharNo('/p/src'));
  const src = [...document.querySelectorAll('#treeBody .tree-item')].find((e) => e.dataset.path === '/p/src');
  assert.equal(src.querySelector('.tree-ico').textContent, '⚠️');
  assert.equal(src.title, 'sumiu');
  arvore.fecharPasta('/q');
});

test('the tree: the poll redraws only a changed listing, and collapsed folders cost no read', async () => {
  const corpo = document.getElementById('treeBody');
  const antes = corpo.firstChild;
  ponte.chamadas.length = 0;
  await arvore.sondarArvore();
  assert.deepEqual(ponte.chamadas.map((c) => c.args.path), []);
  Object.defineProperty(document, 'hidden', { value: false, configurable: true });
  await arvore.sondarArvore();
  assert.deepEqual(ponte.chamadas.map((c) => c.args.path), ['/p', '/p/src']);
  assert.equal(corpo.firstChild, antes, 'same listing: no redraw');
  listagens.set('/p', [...listagens.get('/p'), entrada('/p/novo.md')]);
  await arvore.sondarArvore();
  assert.ok(nomesNaArvore().includes('novo.md'));
  Object.defineProperty(document, 'hidden', { value: true, configurable: true });
});

test('the tree: names that are not UTF-8 are entries of their own that say why they cannot be opened', async () => {
  limparArvore();
  const ilegivel = (path, name, isDir = false) => ({ name, path, is_dir: isDir, nome_ilegivel: true });
  listagens.set('/u', [
    ilegivel('/u/velha\uFFFD\\xe9', 'velha\uFFFD', true),
    ilegivel('/u/bad\uFFFD\\xfe.txt', 'bad\uFFFD.txt'),
    ilegivel('/u/bad\uFFFD\\xff.txt', 'bad\uFFFD.txt'),
    entrada('/u/ok.md'),
  ]);
  await arvore.abrirPasta('/u');
  const linhas = [...document.querySelectorAll('#treeBody .tree-item')].slice(1);
  assert.deepEqual(
    linhas.map((l) => [l.dataset.path, l.querySelector('.tree-name').textContent, l.classList.contains('ilegivel')]),
    [
      ['/u/velha\uFFFD\\xe9', 'velha\uFFFD', true],
      ['/u/bad\uFFFD\\xfe.txt', 'bad\uFFFD.txt', true],
      ['/u/bad\uFFFD\\xff.txt', 'bad\uFFFD.txt', true],
      ['/u/ok.md', 'ok.md', false],
    ],
  );
  for (const l of linhas.slice(0, 3)) {
    assert.equal(l.getAttribute('aria-disabled'), 'true');
    assert.equal(l.title, 'Este nome não é UTF-8 válido: o Kelvaro não consegue abri-lo.');
  }
  // A click asks the host nothing and tells why; the folder stays closed.
  ponte.chamadas.length = 0;
  const nota = document.getElementById('klNote');
  for (const i of [1, 0]) {
    nota.textContent = '';
    linhas[i].querySelector('.tree-name').click();
    await assentar();
    assert.equal(nota.textContent, `O nome “${i ? 'bad\uFFFD.txt' : 'velha\uFFFD'}” não é UTF-8 válido: o Kelvaro não consegue abri-lo.`);
  }
  await arvore.alternarNo(arvore.acharNo('/u/velha\uFFFD\\xe9'));
  assert.equal(arvore.acharNo('/u/velha\uFFFD\\xe9').expanded, false);
  assert.deepEqual(ponte.comandos(), []);
  arvore.fecharPasta('/u');
});

test('pagination: the first batch follows the height; two presses add 20 each, the third shows all', async () => {
  const casos = [
    [600, 0, 20],
    [1000, 0, 35],
    [0, 1000, 35],
    [0, 0, 20],
  ];
  for (const [arvoreH, janelaH, esperado] of casos) assert.equal(arvore.primeiroLote(arvoreH, janelaH), esperado);

  listagens.set('/grande', Array.from({ length: 100 }, (_, i) => entrada(`/grande/f${String(i).padStart(3, '0')}.txt`)));
  Object.defineProperty(window, 'innerHeight', { value: 600, configurable: true });
  limparArvore();
  await arvore.abrirPasta('/grande');
  const mais = () => document.querySelector('#treeBody .tree-more');
  const linhas = () => document.querySelectorAll('#treeBody .tree-item').length - 1;
  assert.equal(linhas(), 20);
  assert.equal(mais().textContent, 'mostrar mais (80)');
  document.getElementById('treeSort').click();
  assert.equal(document.getElementById('treeFindCount').textContent, '20 de 100 em exibição');
  document.getElementById('treeFindClose').click();
  mais().click();
  assert.equal(linhas(), 40);
  mais().click();
  assert.equal(linhas(), 60);
  mais().click();
  assert.equal(linhas(), 100);
  assert.equal(mais(), null);
  arvore.fecharPasta('/grande');
  assert.ok(!document.body.classList.contains('tree-on'), 'the last root closed hides the sidebar');
});

test('sort orders: folders first, then by name either way or by extension', () => {
  const no = nos.noVazio('/r', 'r', true);
  no.children = ['b.md', 'a.txt', 'Zeta', 'c.js', 'Á.md'].map((n) => nos.noVazio('/r/' + n, n, n === 'Zeta'));
  const ordem = (qual) => arvore.visiveisDe(no, { termo: '', ordem: qual, soPastas: false }).map((n) => n.name);
  assert.deepEqual(ordem('name'), ['b.md', 'a.txt', 'Zeta', 'c.js', 'Á.md'], 'as the host listed them');
  assert.deepEqual(ordem('name-desc'), ['Zeta', 'c.js', 'b.md', 'a.txt', 'Á.md']);
  assert.deepEqual(ordem('ext'), ['Zeta', 'c.js', 'Á.md', 'b.md', 'a.txt']);
  assert.deepEqual(arvore.visiveisDe(no, { termo: '', ordem: 'name', soPastas: true }).map((n) => n.name), ['Zeta']);
});

test('snippets: 90 characters around the hit, with ellipses where cut', () => {
  const longo = 'x'.repeat(100) + 'ALVO' + 'y'.repeat(100);
  const casos = [
    ['curto alvo', 'alvo', 'curto alvo'],
    [longo, 'alvo', '…' + 'x'.repeat(43) + 'ALVO' + 'y'.repeat(43) + '…'],
    ['alvo' + 'z'.repeat(100), 'alvo', 'alvo' + 'z'.repeat(86) + '…'],
    // Centred on the hit even at the end: the window runs short there.
    ['z'.repeat(100) + 'alvo', 'alvo', '…' + 'z'.repeat(43) + 'alvo'],
    ['q'.repeat(100), 'nada', 'q'.repeat(90) + '…'],
  ];
  for (const [texto, hit, esperado] of casos) assert.equal(textos.janelaDoTrecho(texto, hit), esperado);
  assert.equal(textos.caminhoCurto('/home/ana/proj/src/a.js'), 'proj/src');
  assert.equal(textos.caminhoCurto('/a.js'), '');
});

test('the ":N" parser: a colon, optional blanks, digits, nothing else', () => {
  const casos = [
    [':120', 120],
    [': 7 ', 7],
    [':0', 0],
    [':', null],
    ['120', null],
    [':12a', null],
    ['x:12', null],
    [':-3', null],
  ];
  for (const [valor, esperado] of casos) assert.equal(textos.linhaPedida(valor), esperado, valor);
});

test('find over a document: hits counted past the cap, rows capped, a line jump flashes its line', async () => {
  const linhas = Array.from({ length: 1500 }, (_, i) => `<span class="code-line" data-ln="${i + 1}">item ${i + 1} Ação\n</span>`);
  document.getElementById('shell').innerHTML = '<div class="render code"><pre class="numbered"><code>' + linhas.join('') + '</code></pre></div>';
  busca.setSearchIndex(null);
  busca.openFind();
  const campo = document.getElementById('findInput');
  campo.value = 'acao';
  busca.runSearch('acao');
  assert.equal(busca.findTotal, 1500);
  assert.equal(busca.findRanges.length, 1000);
  assert.equal(document.getElementById('findCount').textContent, '1/1000+');
  assert.equal(document.querySelectorAll('#findDocList .find-hit').length, 50);
  assert.equal(document.getElementById('findDocCount').textContent, '50 de 1000+');
  assert.equal(document.querySelector('#findDocList .find-hit-sub').textContent, 'linha 1');
  assert.equal(busca.findRanges[0].toString(), 'Ação');
  busca.gotoMatch(1000);
  assert.equal(busca.findIndex, 0, 'after the last kept hit comes the first');
  busca.moverSelecao(-1);
  assert.equal(document.querySelector('#findDocList .find-hit.sel').dataset.i, '49', 'up from nothing: the last row');

  campo.value = ':120';
  campo.dispatchEvent(new window.Event('input'));
  assert.equal(busca.findTotal, 0);
  assert.equal(document.getElementById('findCount').textContent, '');
  campo.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  assert.ok(document.querySelector('.code-line[data-ln="120"]').classList.contains('line-target'));
  assert.equal(dobras.irParaLinha(99999), false);
  busca.closeFind();
  assert.ok(document.getElementById('findbar').hidden);
  assert.equal(campo.value, '');
});

test('find over rendered Markdown: hits stay inside a block, across its inline elements', () => {
  // Rendered Markdown has no whitespace between its blocks.
  document.getElementById('shell').innerHTML =
    '<article class="render md"><h1>Intro</h1><p>duction and <em>more</em> text</p>' +
    '<table><tbody><tr><td>ab</td><td>cd</td></tr></tbody></table><ul><li>lista<ul><li>funda</li></ul></li></ul></article>';
  busca.setSearchIndex(null);
  busca.openFind();
  for (const [consulta, total] of [['introduction', 0], ['intro', 1], ['abcd', 0], ['and more text', 1], ['listafunda', 0], ['funda', 1]]) {
    document.getElementById('findInput').value = consulta;
    busca.runSearch(consulta);
    assert.equal(busca.findTotal, total, consulta);
  }
  assert.equal(busca.findRanges[0].toString(), 'funda');
  busca.runSearch('lista');
  assert.equal(busca.findRanges[0].toString(), 'lista');
  assert.equal(document.querySelector('#findDocList .find-hit-text').textContent, 'lista funda', 'the item\'s snippet keeps its blocks apart');
  busca.closeFind();
});

test('find in one long text (a log in plain mode): each row shows the text around its own hit', () => {
  const linhas = Array.from({ length: 3000 }, (_, i) => `registro ${i + 1}: erro no passo ${i + 1}`);
  document.getElementById('shell').innerHTML = '<div class="render plain"><pre><code></code></pre></div>';
  document.querySelector('#shell code').textContent = 'início\n' + linhas.join('\n') + '\nfim';
  busca.setSearchIndex(null);
  busca.openFind();
  document.getElementById('findInput').value = 'erro';
  busca.runSearch('erro');
  assert.equal(busca.findTotal, 3000);
  const trechos = [...document.querySelectorAll('#findDocList .find-hit-text')].map((e) => e.textContent);
  assert.equal(trechos.length, 50);
  for (const [i, t] of trechos.entries()) {
    assert.ok(t.includes(`registro ${i + 1}: erro no passo ${i + 1}`), t);
    assert.ok(t.length <= textos.JANELA + 2 && t.startsWith('…') === i > 0 && t.endsWith('…'), t);
  }
  busca.closeFind();
});

test('disk results merge after the instant ones, skipping folders, repeats and never-read formats', async () => {
  limparArvore();
  listagens.set('/d', [entrada('/d/a-acao.md')]);
  await arvore.abrirPasta('/d');
  busca.openFind();
  document.getElementById('findInput').value = 'acao';
  busca.runSearch('acao');
  const linhas = () => [...document.querySelectorAll('#findFilesList .find-hit')].map((e) => [
    e.querySelector('.find-hit-text').textContent,
    e.querySelector('.find-hit-sub').textContent,
  ]);
  assert.deepEqual(linhas(), [['a-acao.md', 'd']]);
  busca.juntarDoDisco({
    itens: [entrada('/d/a-acao.md'), entrada('/d/sub-acao', true), entrada('/d/x/acao.png'), entrada('/d/x/b-acao.txt')],
    total: 7,
    truncado: true,
  });
  assert.deepEqual(linhas(), [['a-acao.md', 'd'], ['b-acao.txt', 'd/x']]);
  const conta = document.getElementById('findFilesCount');
  assert.equal(conta.textContent, '2 de 7+');
  assert.match(conta.title, /^A varredura do disco parou no limite/);
  busca.closeFind();
  arvore.fecharPasta('/d');
});

test('the find term filters the tree while folders are open; closing the bar shows every row again', async () => {
  limparArvore();
  listagens.set('/f', [entrada('/f/acao.md'), entrada('/f/outro.md')]);
  await arvore.abrirPasta('/f');
  const daPasta = () => [...document.querySelectorAll('#treeBody .tree-item')]
    .filter((e) => e.dataset.path.startsWith('/f')).map((e) => e.dataset.path);
  assert.deepEqual(daPasta(), ['/f', '/f/acao.md', '/f/outro.md']);
  busca.openFind();
  document.getElementById('findInput').value = 'ACAO';
  busca.runSearch('ACAO');
  assert.deepEqual(daPasta(), ['/f', '/f/acao.md']);
  busca.closeFind();
  assert.deepEqual(daPasta(), ['/f', '/f/acao.md', '/f/outro.md']);
  arvore.fecharPasta('/f');
});

test('closing every file draws the tree again without the loose files', async () => {
  limparArvore();
  listagens.set('/g', [entrada('/g/a.md')]);
  await arvore.abrirPasta('/g');
  await abas.showFile('solto.md', '# solto', { path: '/fora/solto.md' });
  assert.ok(nomesNaArvore().includes('solto.md'));
  closeFile();
  assert.deepEqual(nomesNaArvore(), ['g', 'a.md']);
  arvore.fecharPasta('/g');
});

const tecla = (props, alvo = window) => {
  const ev = new window.KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...props });
  alvo.dispatchEvent(ev);
  return ev;
};

test('shortcuts: the stored map is read at load, conflicts and bare keys refused, changes stored and restored', () => {
  assert.equal(atalhos.comboDoAtalho('theme'), '⌘⇧Y', 'custom combination read at load');
  assert.equal(atalhos.comboDoAtalho('find'), '⌘F');
  assert.equal(atalhos.comboDoAtalho('nada'), '');
  assert.equal(atalhos.ATALHOS.length, 25);
  const casos = [
    ['theme', 'L', 'Use Ctrl ou Alt junto com a tecla.'],
    ['theme', '⇧A', 'Use Ctrl ou Alt junto com a tecla.'],
    ['theme', '⌘O', 'Essa combinação já é de: Abrir arquivo'],
    ['theme', '⌘G', 'Essa combinação já é de: Próxima ocorrência (Shift para a anterior)'],
    ['nextTab', '⌘⇧Y', 'Essa combinação já é de: Alternar claro e escuro'],
    ['theme', '⌘1', null],
  ];
  for (const [id, combo, esperado] of casos) assert.equal(atalhos.definirAtalho(id, combo), esperado, combo);
  assert.deepEqual(JSON.parse(localStorage.getItem('kl:shortcuts')), { theme: '⌘1' });
  atalhos.recarregarAtalhosCustom();
  assert.equal(atalhos.comboDoAtalho('theme'), '⌘1', 'restored from storage');
  atalhos.restaurarAtalhos();
  assert.equal(atalhos.comboDoAtalho('theme'), '⌘⇧L');
  assert.equal(localStorage.getItem('kl:shortcuts'), '{}');
});

test('shortcuts: event names, text fields, and the list with its capture', () => {
  const casos = [
    [{ key: 'l', code: 'KeyL', ctrlKey: true, shiftKey: true }, '⌘⇧L'],
    [{ key: 'ArrowRight', code: 'ArrowRight', altKey: true }, '⌥→'],
    [{ key: '=', code: 'Equal', ctrlKey: true }, '⌘+'],
    [{ key: '_', code: 'Minus', ctrlKey: true, shiftKey: true }, '⌘⇧−'],
    [{ key: '!', code: 'Digit1', ctrlKey: true, shiftKey: true }, '⌘⇧1'],
    [{ key: ' ', code: 'Space', metaKey: true }, '⌃Espaço'],
    [{ key: 'F5', code: 'F5' }, 'F5'],
  ];
  for (const [props, esperado] of casos) assert.equal(atalhos.assinaturaDoEvento(props), esperado);
  const campo = document.createElement('input');
  const caixa = document.createElement('input');
  caixa.type = 'Checkbox';
  assert.equal(atalhos.ehCampoDeTexto(campo), true);
  assert.equal(atalhos.ehCampoDeTexto(caixa), false);
  assert.equal(atalhos.ehCampoDeTexto(document.createElement('textarea')), true);
  assert.equal(atalhos.ehCampoDeTexto(null), false);

  atalhos.montarAtalhos();
  const lista = document.getElementById('shortcutsList');
  // Without the edit mode its two entries are not listed.
  assert.equal(lista.children.length, 23);
  const tema = lista.querySelector('li[data-id="theme"]');
  assert.deepEqual([...tema.querySelectorAll('kbd')].map((k) => k.textContent), ['Ctrl', 'Shift', 'L']);
  assert.ok(lista.querySelector('li[data-id="open"]').classList.contains('is-nativo'));
  tema.querySelector('.sc-edit').click();
  assert.equal(lista.querySelector('li[data-id="theme"] .sc-keys').textContent, 'Pressione a combinação…');
  const painel = document.getElementById('settingsPanel');
  tecla({ key: 'o', code: 'KeyO', ctrlKey: true }, painel);
  assert.equal(document.getElementById('klNote').textContent, 'Essa combinação já é de: Abrir arquivo');
  tecla({ key: 'j', code: 'KeyJ', ctrlKey: true }, painel);
  assert.equal(atalhos.comboDoAtalho('theme'), '⌘J');
  assert.equal(document.getElementById('klNote').textContent, 'Atalho alterado.');
  document.getElementById('shortcutsReset').click();
  assert.equal(atalhos.comboDoAtalho('theme'), '⌘⇧L');
});

test('a capture survives its repaint: the focus stays on its row, and keys the body gets reach it', () => {
  atalhos.montarAtalhos();
  const lista = document.getElementById('shortcutsList');
  const botaoDe = (id) => lista.querySelector(`li[data-id="${id}"] .sc-edit`);
  const capturando = () => lista.querySelector('.sc-capturing')?.dataset.id ?? null;
  botaoDe('wrap').focus();
  botaoDe('wrap').click();
  assert.equal(capturando(), 'wrap');
  assert.equal(document.activeElement, botaoDe('wrap'), 'the new button of the row has the focus');

  // A click on the panel's background leaves the focus on the body.
  document.activeElement.blur();
  assert.equal(document.activeElement, document.body);
  const esc = tecla({ key: 'Escape', code: 'Escape' }, document.body);
  assert.ok(esc.defaultPrevented);
  assert.equal(capturando(), null, 'Escape ends the capture');
  assert.equal(atalhos.comboDoAtalho('wrap'), '⌘⇧B');

  // A click on another row's button moves the capture there, focus and all.
  botaoDe('wrap').click();
  botaoDe('urls').click();
  assert.equal(capturando(), 'urls');
  assert.equal(document.activeElement, botaoDe('urls'));
  tecla({ key: 'Shift', code: 'ShiftLeft', shiftKey: true }, document.body);
  assert.equal(capturando(), 'urls', 'a modifier alone waits for the key');
  tecla({ key: 'y', code: 'KeyY', ctrlKey: true, altKey: true }, document.body);
  assert.equal(atalhos.comboDoAtalho('urls'), '⌘⌥Y');
  assert.equal(capturando(), null);
  assert.equal(document.activeElement, botaoDe('urls'));

  // Keys of a field outside the panel are its own.
  botaoDe('urls').click();
  const campo = document.getElementById('findInput');
  assert.ok(!tecla({ key: 'k', code: 'KeyK', ctrlKey: true }, campo).defaultPrevented);
  assert.equal(capturando(), 'urls');
  atalhos.montarAtalhos();
  atalhos.restaurarAtalhos();
});

test('the key handler: a custom Ctrl+1 wins over the tab digit, Alt arrows cycle tabs outside text fields', async () => {
  await abas.showFile('um.txt', 'um', { path: '/t/um.txt' });
  await abas.showFile('dois.txt', 'dois', { path: '/t/dois.txt' });
  assert.equal(estado.activeTab.name, 'dois.txt');
  assert.ok(tecla({ key: '1', code: 'Digit1', ctrlKey: true }).defaultPrevented);
  assert.equal(estado.activeTab.name, 'um.txt');
  assert.ok(tecla({ key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }).defaultPrevented);
  // Served at the next frame (a page without frames has a reserve timer),
  // where a later press would replace it.
  await new Promise((r) => setTimeout(r, 150));
  assert.equal(estado.activeTab.name, 'dois.txt', 'from the first tab back to the last');
  const campo = document.getElementById('findInput');
  assert.ok(!tecla({ key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }, campo).defaultPrevented);
  assert.equal(estado.activeTab.name, 'dois.txt');
  assert.ok(!tecla({ key: '3', code: 'Digit3', ctrlKey: true }).defaultPrevented, 'no third tab');

  const tema = document.documentElement.dataset.theme;
  atalhos.definirAtalho('theme', '⌘1');
  tecla({ key: '1', code: 'Digit1', ctrlKey: true });
  assert.equal(estado.activeTab.name, 'dois.txt', 'the custom shortcut took Ctrl+1');
  assert.notEqual(document.documentElement.dataset.theme, tema);
  atalhos.restaurarAtalhos();

  tecla({ key: 'w', code: 'KeyW', ctrlKey: true });
  await assentar();
  assert.deepEqual(estado.tabs.map((t) => t.name), ['um.txt']);
});

test('context menus: the tab, tree and document tables', async () => {
  const rotulos = (itens) => itens.map((i) => (i.rotulo ? [i.rotulo, i.desativado] : '—'));
  const tab = estado.tabs[0];
  assert.deepEqual(rotulos(menuDeContexto.itensDaAba(tab)), [
    ['Recarregar do disco', false],
    ['Copiar caminho', false],
    ['Mostrar no gerenciador de arquivos', false],
    '—',
    ['Fechar aba', false],
    ['Fechar as outras abas', true],
    '—',
    ['Mover aba para nova janela', false],
  ]);

  limparArvore();
  listagens.set('/m', [entrada('/m/sub', true), entrada('/m/um.txt')]);
  await arvore.abrirPasta('/m');
  assert.deepEqual(rotulos(menuDeContexto.itensDaArvore('/m')), [
    ['Copiar caminho', false],
    ['Mostrar no gerenciador de arquivos', false],
    '—',
    ['Recolher', false],
    '—',
    ['Fechar pasta', false],
    ['Abrir pasta em nova janela', false],
  ]);
  assert.deepEqual(rotulos(menuDeContexto.itensDaArvore('/m/sub')), [
    ['Copiar caminho', false],
    ['Mostrar no gerenciador de arquivos', false],
    '—',
    ['Expandir', false],
  ]);
  assert.deepEqual(rotulos(menuDeContexto.itensDaArvore('/t/um.txt')), [
    ['Recarregar do disco', false],
    ['Copiar caminho', false],
    ['Mostrar no gerenciador de arquivos', false],
    '—',
    ['Fechar aba', false],
    ['Fechar as outras abas', true],
    '—',
    ['Mover aba para nova janela', false],
    ['Abrir no editor…', false],
  ]);
  arvore.fecharPasta('/m');

  window.getSelection().removeAllRanges();
  assert.deepEqual(rotulos(menuDeContexto.itensDoDocumento()), [
    ['Pesquisar na Web', true],
    '—',
    ['Copiar', true],
    ['Selecionar tudo', false],
    '—',
    ['Buscar no arquivo…', false],
    ['Recarregar do disco', false],
    ['Copiar caminho', false],
    ['Mostrar no gerenciador de arquivos', false],
    ['Abrir no editor…', false],
    '—',
    ['Nova janela', false],
  ]);
  const longa = 'palavra '.repeat(40);
  assert.equal(menuDeContexto.resumoDaSelecao(longa), 'palavra palavra palavra palavr…');
  assert.equal(menuDeContexto.termoDeBusca('  a \n\t b ' + 'c'.repeat(300)).length, 200);
  assert.equal(menuDeContexto.enderecoDaBusca("ação & (x)!*'~"), menuDeContexto.BUSCA_NA_WEB + "a%C3%A7%C3%A3o%20%26%20(x)!*'~");

  const sel = window.getSelection();
  const r = document.createRange();
  r.selectNodeContents(document.querySelector('#shell .render code'));
  sel.removeAllRanges();
  sel.addRange(r);
  const itens = menuDeContexto.itensDoDocumento();
  assert.equal(itens[0].rotulo, 'Pesquisar na Web por "um"');
  const edicao = await import(urlDoModulo('funcionalidades/edicao/edicao.js'));
  const comEditar = () => menuDeContexto.itensDoDocumento().some((i) => i.rotulo === 'Editar');
  assert.ok(!comEditar(), 'editing not allowed: no edit entry');
  edicao.espelharEdicao({ edicao_disponivel: true });
  assert.ok(comEditar(), 'editing allowed, a file with a path, a selection: the edit entry');
  edicao.espelharEdicao({ edicao_disponivel: false });
  ponte = instalarPonte({ kl_open_external: null });
  itens[0].acao();
  await assentar();
  // The window's contents, changed just before, reach the host meanwhile.
  const chamadas = ponte.chamadas.filter((c) => c.cmd !== 'kl_set_window_contents');
  assert.deepEqual(chamadas.at(-1), { cmd: 'kl_open_external', args: { url: menuDeContexto.BUSCA_NA_WEB + 'um' } });
});

test('the page menu opens on a right click, inside the window, and closes with Escape', () => {
  const alvo = document.querySelector('#tabbar .tab');
  const ev = new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5000, clientY: -40 });
  alvo.dispatchEvent(ev);
  assert.ok(ev.defaultPrevented);
  assert.ok(!document.getElementById('ctxMenu').hidden);
  assert.equal(document.getElementById('ctxMenu').style.top, '8px');
  assert.equal(document.getElementById('ctxMenu').querySelectorAll('.ctx-item').length, 6);
  const campo = document.getElementById('findInput');
  const nativo = new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  campo.dispatchEvent(nativo);
  assert.ok(!nativo.defaultPrevented, 'text fields keep the native menu');
  assert.ok(tecla({ key: 'Escape', code: 'Escape' }).defaultPrevented);
  assert.ok(document.getElementById('ctxMenu').hidden);
});

test('the sidebar preferences: collapsing stores "off" and shows the handle; another window\'s change applies here', async () => {
  const { receberPrefDoBarramento } = await import(urlDoModulo('funcionalidades/settings/settings.js'));
  limparArvore();
  listagens.set('/v', []);
  await arvore.abrirPasta('/v');
  document.getElementById('treeClose').click();
  assert.equal(localStorage.getItem('kl-tree-open'), 'off');
  assert.ok(!document.getElementById('treeHandle').hidden);
  assert.ok(!document.body.classList.contains('tree-on'));
  assert.ok(receberPrefDoBarramento({ chave: 'kl-tree-open', valor: 'on', origem: 'outra', seq: 1 }));
  assert.ok(document.body.classList.contains('tree-on'));
  assert.ok(document.getElementById('treeHandle').hidden);
  limparArvore();
});

test('showing the shortcuts category of the preferences draws the list anew, ending a capture left open', async () => {
  const settings = await import(urlDoModulo('funcionalidades/settings/settings.js'));
  const lista = document.getElementById('shortcutsList');
  atalhos.montarAtalhos();
  lista.querySelector('li[data-id="wrap"] .sc-edit').click();
  assert.ok(lista.querySelector('li[data-id="wrap"].sc-capturing'));
  settings.irParaCategoria('aparencia');
  assert.ok(lista.querySelector('li[data-id="wrap"].sc-capturing'), 'another category leaves the list alone');
  settings.irParaCategoria('atalhos');
  assert.equal(lista.querySelector('.sc-capturing'), null);
  assert.equal(lista.querySelector('li[data-id="wrap"] kbd:last-child').textContent, 'B');
});
