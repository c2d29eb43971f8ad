// Opening the file in a code editor: the line the editor gets (source,
// Markdown, re-indented JSON), the project folder, and the decisions of the
// launcher against a fake host (first use, the popover, Open With, refusals).
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
for (const nome of ['MutationObserver', 'requestAnimationFrame', 'cancelAnimationFrame', 'getComputedStyle', 'Node']) {
  if (!(nome in globalThis)) globalThis[nome] = window[nome];
}
window.Range.prototype.getClientRects = () => [];
window.Range.prototype.getBoundingClientRect = () => ({ left: 0, right: 0, top: 0, bottom: 0, width: 0, height: 0 });
if (typeof window.Element.prototype.scrollIntoView !== 'function') window.Element.prototype.scrollIntoView = () => {};

const VSCODE = { id: 'vscode', nome: 'Code', versao: '1.90', familia: 'vs_code', caminho: '/usr/bin/code', abre_na_linha: true, url_scheme: null, flatpak: false };
const KATE = { id: 'kate', nome: 'Kate <script>x</script>', versao: null, familia: 'kate', caminho: '/usr/bin/kate', abre_na_linha: true, url_scheme: null, flatpak: true };

const host = {
  editores: [VSCODE],
  prefs: { editor: null, editor_perguntar: false, abrir_projeto: false },
  abrir: () => null,
  guardar: (a) => {
    const e = host.editores.find((x) => x.id === a.editor_id) || null;
    host.prefs = { editor: e, editor_perguntar: a.editor_perguntar, abrir_projeto: a.abrir_projeto };
    return null;
  },
  escolher: () => null,
};
const ponte = instalarPonte({
  kl_get_system_prefs: () => Promise.resolve({ edicao_disponivel: false, ...host.prefs }),
  kl_editor_list: () => Promise.resolve(host.editores),
  kl_open_in_editor: (a) => Promise.resolve().then(() => host.abrir(a)),
  kl_set_editor_prefs: (a) => Promise.resolve().then(() => host.guardar(a)),
  kl_editor_choose: () => Promise.resolve().then(() => host.escolher()),
  kl_open_prefs_window: null,
  kl_set_recent_files: null,
  kl_edit_end: null,
});

const ae = await import(urlDoModulo('bibliotecas/abrir-editor.js'));
const leitor = await import(urlDoModulo('nucleo/ganchos.js'));
const ext = await import(urlDoModulo('funcionalidades/editor-externo/editor-externo.js'));
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
const menu = await import(urlDoModulo('funcionalidades/menu-nativo/menu-nativo.js'));
const menuCtx = await import(urlDoModulo('funcionalidades/menu-de-contexto/menu-de-contexto.js'));
const notas = await import(urlDoModulo('nucleo/notas.js'));
const loja = await import(urlDoModulo('nucleo/preferencias.js'));
await ligarFuncionalidades(['atalhos', 
  'folding', 'find', 'tema', 'sumario', 'settings', 'marcas', 'chrome', 'tree', 'tabs-drag',
  'menu-de-contexto', 'doc-view', 'abas', 'editor-externo', 'edicao', 'menu-nativo',
]);

const chamadas = (cmd) => ponte.chamadas.filter((c) => c.cmd === cmd).map((c) => c.args);
const limpar = () => {
  ponte.chamadas.length = 0;
};
const nota = () => document.getElementById('klNote');
const popover = () => document.getElementById('editorPopover');

// The gesture guard reads the clock: each request starts well after the last.
mock.timers.enable({ apis: ['Date'], now: 1_000_000 });
const depois = () => mock.timers.tick(1000);

async function reiniciar({ editores = [VSCODE], prefs = {} } = {}) {
  host.editores = editores;
  host.prefs = { editor: null, editor_perguntar: false, abrir_projeto: false, ...prefs };
  host.abrir = () => null;
  host.guardar = (a) => {
    const e = host.editores.find((x) => x.id === a.editor_id) || null;
    host.prefs = { editor: e, editor_perguntar: a.editor_perguntar, abrir_projeto: a.abrir_projeto };
    return null;
  };
  host.escolher = () => null;
  loja.espelharEditorPrefs(host.prefs);
  await ext.atualizarEditores(false);
  if (popover()) popover().hidden = true;
  window.getSelection().removeAllRanges();
  limpar();
  depois();
}

async function abrir(path, texto, extra = {}) {
  for (const t of [...estado.tabs]) await abas.closeTab(t.id);
  const meta = { path, lastModified: 1, size: texto.length, hash: 'h', encoding: 'UTF-8', bom: false, eol: 'lf', ...extra };
  await abas.showFile(path.split('/').pop(), texto, meta);
  await assentar();
  return estado.activeTab;
}

function selecionar(noIni, dIni, noFim, dFim) {
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.setBaseAndExtent(noIni, dIni, noFim, dFim);
}

const linhaEl = (n) => document.querySelector(`#shell .code-line[data-ln="${n}"]`);
const numeradas = (n) => Array.from({ length: n }, (_, i) => 'linha ' + (i + 1)).join('\n') + '\n';

// ---------------------------------------------------------------------------
// Pure rules

test('the JSON view back to the file: signatures, the window round the proportional position, the nearest match', () => {
  const minificado = '{"a":1,"b":{"c":[1,2]},"d":{},"nome":"texto longo"}';
  const ref = ae.textoReformatado(minificado);
  const linhasRef = ref.split('\n');
  const na = (trecho) => linhasRef.findIndex((l) => l.includes(trecho)) + 1;
  assert.equal(ae.linhaDaFonteNoJson(minificado, ref, na('"a"')), 1);
  assert.equal(ae.linhaDaFonteNoJson(minificado, ref, na('"b"')), 1, 'an opening brace stays one character');
  assert.equal(ae.linhaDaFonteNoJson(minificado, ref, na('"d"')), 1, 'an empty object matches braces');
  assert.equal(ae.linhaDaFonteNoJson(minificado, ref, na('"nome"')), 1);
  assert.equal(ae.linhaDaFonteNoJson(minificado, ref, na('    1,')), null, 'a number alone has no signature');
  assert.equal(ae.linhaDaFonteNoJson(minificado, ref, linhasRef.length), null, 'a closing brace has none');
  assert.equal(ae.linhaDaFonteNoJson(minificado, ref, linhasRef.length + 5), null);

  // The file spells the pair apart, with CRLF and spaces round the colon.
  const solto = '{\r\n"x" :   [ ],\r\n\r\n  "y":\r\n "valor"\r\n}';
  const refSolto = ae.textoReformatado(solto);
  assert.equal(ae.linhaDaFonteNoJson(solto, refSolto, 2), 2);

  // A key repeated in every element: the neighbourhood of the expected line
  // decides; ties go to the earlier match.
  const linhas = [];
  for (let i = 0; i < 1000; i++) linhas.push(i === 500 ? '  "k": 1,' : '  "z": 0,');
  linhas[497] = '  "k": 1,';
  linhas[503] = '  "k": 1,';
  const fonte = linhas.join('\n');
  const refRep = Array.from({ length: 1000 }, () => 'x').join('\n');
  const comLinha = (n, texto) => refRep.split('\n').map((l, i) => (i === n - 1 ? texto : l)).join('\n');
  assert.equal(ae.linhaDaFonteNoJson(fonte, comLinha(501, '"k": 1,'), 501), 501, 'the exact one wins');
  linhas[500] = '  "z": 0,';
  assert.equal(ae.linhaDaFonteNoJson(linhas.join('\n'), comLinha(501, '"k": 1,'), 501), 498, 'tie: the earlier');
  const longe = Array.from({ length: 1000 }, (_, i) => (i === 10 ? '"so": 1' : '"z": 0')).join('\n');
  assert.equal(ae.linhaDaFonteNoJson(longe, comLinha(900, '"so": 1'), 900), null, 'more than 200 lines away');
});

test('the project folder: the innermost open folder or repository that holds the file', () => {
  const casos = [
    ['/w/proj/src/a.py', ['/w'], '/w/proj', '/w/proj'],
    ['/w/proj/src/a.py', ['/w/proj/src/'], '/w/proj', '/w/proj/src/'],
    ['/w/proj/a.py', ['/w/proj', '/w'], '/w/proj', '/w/proj'],
    ['C:\\project\\a.txt', ['C:\\proj'], null, null],
    ['C:\\proj\\a.txt', ['C:\\proj\\'], null, 'C:\\proj\\'],
    ['/outra/a.py', ['/w'], '/w/proj', null],
    ['/w/a.py', [], undefined, null],
  ];
  for (const [path, raizes, repo, esperado] of casos) {
    assert.equal(ae.raizDoProjetoCom(path, raizes, repo), esperado, path + ' in ' + raizes.join(','));
  }
});

test('the error notes by kind; a note with an action opens the preferences at Files', async () => {
  const casos = [
    [{ tipo: 'nao_encontrado', nome: 'Code' }, 'O Code não foi encontrado neste computador.', 'editor.choose'],
    [{ tipo: 'falha_ao_lancar', nome: 'Code', erro: 'No such file (os error 2)' }, 'Não foi possível abrir o Code (No such file (os error 2)).', 'editor.chooseOther'],
    [{ tipo: 'arquivo_sumiu', caminho: '/a.txt' }, 'O arquivo não está mais em /a.txt.'],
    [{ tipo: 'editor_invalido', motivo: 'extensão recusada' }, 'extensão recusada'],
    [{ tipo: 'editor_invalido', motivo: '' }, 'Não foi possível abrir no editor.'],
    [{ tipo: 'fora_da_cerca' }, 'Não foi possível abrir no editor.'],
    ['texto solto', 'Não foi possível abrir no editor.'],
  ];
  for (const [erro, texto, acao] of casos) {
    const r = ext.textoDoErro(erro);
    assert.equal(r.texto, texto);
    assert.equal(r.acao, acao);
  }

  await reiniciar({ prefs: { editor: VSCODE } });
  await abrir('/p/a.py', numeradas(5));
  host.abrir = () => Promise.reject({ tipo: 'nao_encontrado', nome: 'Code' });
  await ext.abrirNoEditor('botao');
  await assentar();
  assert.equal(nota().firstChild.textContent, 'O Code não foi encontrado neste computador.');
  assert.ok(nota().classList.contains('is-erro') && nota().classList.contains('tem-acao'));
  nota().querySelector('.kl-note-acao').click();
  await assentar();
  assert.deepEqual(chamadas('kl_open_prefs_window'), [{ cat: 'arquivos' }]);
  assert.ok(!nota().classList.contains('show'));
});

// ---------------------------------------------------------------------------
// The line

test('the line: the selection (smallest end), the cursor, a Markdown block, a fenced code block', async () => {
  await reiniciar({ prefs: { editor: VSCODE } });
  await abrir('/p/a.py', numeradas(60));
  selecionar(linhaEl(40).firstChild, 3, linhaEl(12).firstChild, 1);
  assert.deepEqual(ae.linhaParaOEditor(leitor), { linha: 12, aviso: null }, 'made backwards');
  selecionar(linhaEl(7).firstChild, 2, linhaEl(7).firstChild, 2);
  assert.deepEqual(ae.linhaParaOEditor(leitor), { linha: 7, aviso: null }, 'a click');

  const md = ['# Título', '', 'Um parágrafo', 'que segue', 'por três linhas', '', '```js', 'a()', 'b()', 'c()', '```', ''].join('\n');
  await abrir('/p/nota.md', md);
  const p = document.querySelector('#shell .render.md p[data-ln-ini]');
  assert.equal(p.getAttribute('data-ln-ini'), '3');
  selecionar(p.firstChild, 4, p.firstChild, 4);
  assert.equal(ae.linhaParaOEditor(leitor).linha, 3, 'a click in a paragraph gives its first line');
  const code = document.querySelector('#shell .render.md pre[data-ln-ini] code');
  // Highlighting splits the code into spans: the point is found by its
  // place in the block's text.
  let falta = code.textContent.indexOf('b()') + 1;
  const w = document.createTreeWalker(code, window.NodeFilter.SHOW_TEXT);
  let texto = w.nextNode();
  while (texto && falta > texto.textContent.length) {
    falta -= texto.textContent.length;
    texto = w.nextNode();
  }
  assert.ok(texto, 'the code block holds b()');
  selecionar(texto, falta, texto, falta);
  assert.equal(ae.linhaParaOEditor(leitor).linha, 9, 'fence line 7, code from 8: b() is 9');
  window.getSelection().removeAllRanges();
});

test('the reading edge in rendered Markdown: the block at the edge, lines scrolled past inside a code block', () => {
  const md = document.createElement('div');
  md.className = 'render md';
  const bloco = (tag, ini, fim, top, bottom) => {
    const el = document.createElement(tag);
    el.setAttribute('data-ln-ini', String(ini));
    el.setAttribute('data-ln-fim', String(fim));
    el.getBoundingClientRect = () => ({ top, bottom });
    md.appendChild(el);
    return el;
  };
  assert.equal(ae.linhaDaTelaNoMarkdown(md, 100), 1, 'no block: line 1');
  bloco('p', 1, 4, -300, -200);
  const pre = bloco('pre', 30, 50, -50, 400);
  const code = document.createElement('code');
  code.style.paddingTop = '4px';
  code.style.lineHeight = '20px';
  code.getBoundingClientRect = () => ({ top: -50, bottom: 400 });
  pre.appendChild(code);
  bloco('p', 52, 53, 400, 420);
  estado.activeTab.text = Array.from({ length: 60 }, (_, i) => (i === 29 ? '```python' : 'x')).join('\n');
  // Text from -46; the edge at 100 has 146 px above it: 7.25 lines → 8
  // with the 1 px tolerance taken off: ceil(145/20) = 8 → 30 + 1 + 8.
  assert.equal(ae.linhaDaTelaNoMarkdown(md, 100), 39);
  assert.equal(ae.linhaDaTelaNoMarkdown(md, 136), 41, 'ceil((136+46-1)/20) = 10');
  assert.equal(ae.linhaDaTelaNoMarkdown(md, -250), 30, 'a paragraph crossing the edge is passed over');
  assert.equal(ae.linhaDaTelaNoMarkdown(md, 410), 52);
  assert.equal(ae.linhaDaTelaNoMarkdown(md, 900), 52, 'past the end: the last block');
});

test('the line for a large file and for re-indented JSON, with their notes after the launch', async () => {
  await reiniciar({ prefs: { editor: VSCODE } });
  await abrir('/p/grande.txt', numeradas(20001));
  await ext.abrirNoEditor('menu');
  await assentar();
  assert.deepEqual(chamadas('kl_open_in_editor').map((a) => a.linha), [1]);
  assert.equal(nota().textContent, 'Arquivo grande: aberto no início');

  await reiniciar({ prefs: { editor: VSCODE } });
  const json = '{"lista":[1,2,3],"nome":"um nome qualquer"}';
  await abrir('/p/d.json', json);
  const linhaDoNome = [...document.querySelectorAll('#shell .code-line')].find((l) => l.textContent.includes('"nome"'));
  assert.ok(linhaDoNome, 'the view is re-indented');
  selecionar(linhaDoNome.firstChild, 0, linhaDoNome.lastChild, 1);
  notas.esconderNota();
  await ext.abrirNoEditor('menu');
  await assentar();
  assert.deepEqual(chamadas('kl_open_in_editor').map((a) => a.linha), [1]);
  assert.ok(!nota().classList.contains('show'), 'found: no note');

  depois();
  limpar();
  const numero = [...document.querySelectorAll('#shell .code-line')].find((l) => l.textContent.trim() === '2,');
  selecionar(numero.firstChild, 0, numero.lastChild, 1);
  await ext.abrirNoEditor('menu');
  await assentar();
  assert.deepEqual(chamadas('kl_open_in_editor').map((a) => a.linha), [1]);
  assert.equal(nota().textContent, 'JSON é exibido reformatado; o editor abre no início');
  window.getSelection().removeAllRanges();
});

// ---------------------------------------------------------------------------
// Decisions

test('first use: one editor found is stored without asking and named in the note; the gesture guard', async () => {
  await reiniciar({ editores: [VSCODE] });
  await abrir('/p/a.py', numeradas(10));
  selecionar(linhaEl(4).firstChild, 1, linhaEl(4).firstChild, 1);
  await menu.rodarAcaoDoMenu('open-in-editor');
  await assentar();
  assert.deepEqual(chamadas('kl_set_editor_prefs'), [{ editor_id: 'vscode', editor_perguntar: false, abrir_projeto: false }]);
  assert.deepEqual(chamadas('kl_open_in_editor'), [{ path: '/p/a.py', linha: 4, com: null, raiz: null }]);
  assert.equal(nota().textContent, 'Aberto no Code · Trocar em Preferências › Arquivos');
  assert.equal(popover(), null, 'no popover');
  assert.equal(document.querySelector('#openInEditorBtn .oie-rot').textContent, 'Abrir no Code');

  // The menu item and its key are one gesture; the button is another.
  depois();
  limpar();
  await Promise.all([ext.abrirNoEditor('menu'), ext.abrirNoEditor('menu'), ext.abrirNoEditor('botao')]);
  await assentar();
  assert.equal(chamadas('kl_open_in_editor').length, 2);
});

test('the popover: always ask, several editors, a forced choice on nao_configurado; names stay text', async () => {
  await reiniciar({ editores: [VSCODE], prefs: { editor: VSCODE, editor_perguntar: true } });
  await abrir('/p/a.py', numeradas(10));
  await ext.abrirNoEditor('botao');
  await assentar();
  assert.ok(!popover().hidden, 'always ask opens it even with one editor');
  assert.equal(popover().querySelector('.editor-pop-ask-box').checked, true);
  assert.equal(popover().querySelector('input:checked').value, 'vscode');
  assert.equal(chamadas('kl_open_in_editor').length, 0);
  popover().querySelector('.btn-cancelar').click();
  assert.ok(popover().hidden);

  await reiniciar({ editores: [VSCODE, KATE] });
  await abrir('/p/a.py', numeradas(10));
  await ext.abrirNoEditor('botao');
  await assentar();
  const rotulos = [...popover().querySelectorAll('.editor-pop-list label')].map((l) => l.textContent.trim());
  assert.deepEqual(rotulos, ['Code', 'Kate <script>x</script>', 'Escolher outro app…']);
  assert.equal(popover().querySelector('script'), null);
  popover().querySelector('input[value="kate"]').checked = true;
  popover().querySelector('.btn-abrir').click();
  await assentar();
  assert.ok(popover().hidden);
  assert.deepEqual(chamadas('kl_set_editor_prefs'), [{ editor_id: 'kate', editor_perguntar: false, abrir_projeto: false }]);
  assert.equal(chamadas('kl_open_in_editor').length, 1);
  assert.equal(nota().textContent, 'Editor em Flatpak: pode não ter acesso a esta pasta');
  const botao = document.getElementById('openInEditorBtn');
  assert.equal(botao.querySelector('.oie-rot').textContent, 'Abrir no Kate <script>x</script>');
  assert.equal(botao.querySelector('script'), null);
  assert.match(ext.botaoAbrirNoEditor({ path: '/p/a.py' }), /Abrir no Kate &lt;script&gt;x&lt;\/script&gt;/);

  // The host knows no editor any more: the popover even with one detected.
  await reiniciar({ editores: [VSCODE], prefs: { editor: VSCODE } });
  host.abrir = () => Promise.reject({ tipo: 'nao_configurado' });
  await ext.abrirNoEditor('botao');
  await assentar();
  assert.ok(!popover().hidden);
  assert.equal(chamadas('kl_set_editor_prefs').length, 0);

  // None detected: only "another app", preselected, and the hint.
  await reiniciar({ editores: [] });
  await ext.abrirNoEditor('botao');
  await assentar();
  assert.equal(popover().querySelector('input:checked').value, '__outro__');
  assert.equal(popover().querySelector('.editor-pop-none').hidden, false);
  // Cancelling the file dialog stores and launches nothing.
  popover().querySelector('.btn-abrir').click();
  await assentar();
  assert.equal(chamadas('kl_editor_choose').length, 1);
  assert.equal(chamadas('kl_set_editor_prefs').length + chamadas('kl_open_in_editor').length, 0);
});

test('Open With: a slot launches once without storing; an empty slot and the other app', async () => {
  await reiniciar({ editores: [VSCODE, KATE], prefs: { editor: VSCODE } });
  await abrir('/p/a.py', numeradas(10));
  await menu.rodarAcaoDoMenu('open-with-1');
  await menu.rodarAcaoDoMenu('open-with-3');
  await assentar();
  assert.deepEqual(chamadas('kl_open_in_editor').map((a) => a.com), ['kate']);
  assert.equal(chamadas('kl_set_editor_prefs').length, 0);
  assert.equal(loja.lerPref(loja.EDITOR_KEY).editor.id, 'vscode');
  assert.equal(document.querySelector('#openInEditorBtn .oie-rot').textContent, 'Abrir no Code');

  depois();
  limpar();
  host.escolher = () => ({ id: 'custom:1234abcd', nome: 'Meu', familia: 'sem_linha', caminho: '/opt/meu' });
  await menu.rodarAcaoDoMenu('open-with-other');
  await assentar();
  assert.deepEqual(chamadas('kl_open_in_editor').map((a) => a.com), ['custom:1234abcd']);
  assert.equal(chamadas('kl_set_editor_prefs').length, 0);
});

test('a refused store puts the previous editor back and says why; the project folder follows its switch', async () => {
  await reiniciar({ editores: [VSCODE, KATE], prefs: { editor: VSCODE } });
  await abrir('/w/proj/src/a.py', numeradas(10), { repoRoot: '/w/proj' });
  host.guardar = () => Promise.reject('Editor desconhecido: kate');
  await assert.rejects(ext.setEditorPrefs(KATE, false, false));
  assert.equal(document.querySelector('#openInEditorBtn .oie-rot').textContent, 'Abrir no Code');
  assert.equal(nota().textContent, 'Editor desconhecido: kate');
  assert.equal(nota().classList.contains('is-erro'), true);

  depois();
  limpar();
  loja.espelharEditorPrefs({ editor: VSCODE, abrir_projeto: true });
  await ext.abrirNoEditor('botao');
  loja.espelharEditorPrefs({ editor: VSCODE, abrir_projeto: false });
  depois();
  await ext.abrirNoEditor('botao');
  await assentar();
  assert.deepEqual(chamadas('kl_open_in_editor').map((a) => a.raiz), ['/w/proj', null]);
});

test('the context menus: the tree offers the file at line 1, the document the line under the pointer', async () => {
  await reiniciar({ prefs: { editor: VSCODE } });
  await abrir('/p/a.py', numeradas(30));
  const itens = menuCtx.itensDoDocumento({ target: linhaEl(17), clientY: 0 });
  const doEditor = itens.find((i) => i.rotulo === 'Abrir no Code nesta linha');
  assert.ok(doEditor && !doEditor.desativado);
  await doEditor.acao();
  await assentar();
  const daArvore = menuCtx.itensDaArvore('/p/outro.md').find((i) => i.rotulo === 'Abrir no Code');
  assert.ok(daArvore && !daArvore.desativado);
  await daArvore.acao();
  await assentar();
  assert.deepEqual(
    chamadas('kl_open_in_editor').map((a) => [a.path, a.linha]),
    [['/p/a.py', 17], ['/p/outro.md', 1]],
  );
});

test('every editor label follows the choice and whether the editor opens at a line', async () => {
  // A program picked by hand that no family knows is started with the file
  // alone: nothing may promise it a line.
  const SEM_LINHA = { id: 'custom:0a1b2c3d', nome: 'Mousepad', familia: 'sem_linha', caminho: '/usr/bin/mousepad', abre_na_linha: false, url_scheme: null };
  const marcas = await import(urlDoModulo('funcionalidades/marcas/marcas-painel.js'));
  await reiniciar({ editores: [VSCODE, KATE, SEM_LINHA], prefs: { editor: SEM_LINHA } });
  for (const t of [...estado.tabs]) await abas.closeTab(t.id);
  const meta = (path) => ({ path, lastModified: 1, size: 10, hash: 'h', encoding: 'UTF-8', bom: false, eol: 'lf' });
  await abas.showFile('a.py', numeradas(10), meta('/p/a.py'));
  await assentar();
  const primeira = estado.activeTab;
  await abas.showFile('b.py', numeradas(10), meta('/p/b.py'));
  await assentar();
  assert.ok(primeira.domCache && primeira.domCache.querySelector('#openInEditorBtn'), 'the first tab is kept rendered');
  marcas.renderizarPainel(estado.activeTab);
  const doPainel = () => document.querySelector('#marksPanel .marks-actions button[data-acao="editor"]').textContent;
  const doDocumento = () => menuCtx.itensDoDocumento({ target: linhaEl(3), clientY: 0 }).map((i) => i.rotulo);
  const doBotao = () => {
    const b = document.getElementById('openInEditorBtn');
    return [b.querySelector('.oie-rot').textContent, b.getAttribute('aria-label')];
  };

  assert.equal(doPainel(), 'Abrir no Mousepad');
  assert.ok(doDocumento().includes('Abrir no Mousepad'));
  assert.ok(!doDocumento().some((r) => String(r).includes('nesta linha')));

  // Another choice, from this window or another one: every label follows,
  // the tab kept off screen included, without a new render.
  const casos = [
    ['this window', KATE.nome, () => ext.setEditorPrefs(KATE, false, false)],
    ['another window', VSCODE.nome, async () => {
      loja.espelharEditorPrefs({ editor: VSCODE });
      await ext.atualizarEditores(false);
    }],
  ];
  for (const [onde, nome, trocar] of casos) {
    await trocar();
    await assentar();
    assert.equal(doPainel(), `Abrir no ${nome} nesta linha`, onde);
    assert.ok(doDocumento().includes(`Abrir no ${nome} nesta linha`), onde);
    assert.deepEqual(doBotao(), [`Abrir no ${nome}`, `Abrir no ${nome}`], onde);
  }
  await abas.activateTab(primeira);
  await assentar();
  assert.deepEqual(doBotao(), ['Abrir no Code', 'Abrir no Code'], 'the tab that came back from its kept render');
});
