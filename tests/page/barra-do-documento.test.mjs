// The document bar's buttons: the registry alone (order, refusals), then the
// wired page's bar, which must read exactly as it always did.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, ligarFuncionalidades, assentar } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });

// A copy of a module of its own, with nothing registered.
const novo = (nome, vez) => import(urlDoModulo(nome, 'isolado=' + vez));

test('bar buttons: joined by ascending order whatever the registration order; a repeated order or name is refused', async () => {
  const { registrarBotaoDaBarra, htmlDosBotoes, botoesDaBarra } = await novo('nucleo/barra-do-documento.js', 1);
  const botao = (nome, ordem) => ({ nome, ordem, html: (d) => `[${nome}:${d.n}]` });
  registrarBotaoDaBarra(botao('c', 30));
  const tirarA = registrarBotaoDaBarra(botao('a', 10));
  registrarBotaoDaBarra({ nome: 'vazio', ordem: 15, html: () => '' });
  registrarBotaoDaBarra(botao('b', 20));
  assert.deepEqual(botoesDaBarra(), ['a', 'vazio', 'b', 'c']);
  assert.equal(htmlDosBotoes({ n: 1 }), '[a:1][b:1][c:1]');

  const recusas = [
    [botao('d', 30), /botão da barra d \(ordem 30\) repete c \(ordem 30\)/],
    [botao('a', 40), /botão da barra a \(ordem 40\) repete a \(ordem 10\)/],
    [{ nome: 'e', ordem: '50', html: () => '' }, /ordem inválida/],
    [{ nome: 'e', ordem: Infinity, html: () => '' }, /ordem inválida/],
    [{ nome: '', ordem: 50, html: () => '' }, /sem nome/],
    [{ nome: 'e', ordem: 50, html: '<b>' }, /html não é uma função/],
  ];
  for (const [dados, erro] of recusas) assert.throws(() => registrarBotaoDaBarra(dados), erro, JSON.stringify(dados));
  assert.throws(() => registrarBotaoDaBarra(), /sem nome/);
  assert.deepEqual(botoesDaBarra(), ['a', 'vazio', 'b', 'c'], 'a refusal registers nothing');

  // A page wired again puts each button back in its own place, once.
  registrarBotaoDaBarra(botao('c', 30));
  assert.equal(htmlDosBotoes({ n: 2 }), '[a:2][b:2][c:2]');
  tirarA();
  registrarBotaoDaBarra(botao('a2', 10));
  assert.equal(htmlDosBotoes({ n: 3 }), '[a2:3][b:3][c:3]');
});

// The bar's buttons as the page drew them before they had a registry,
// recorded once from that page.
const MARCAR = '<button type="button" class="btn" id="markBtn">Marcar</button>';
const abrir = (r) =>
  `<button class="btn" id="openInEditorBtn" type="button" aria-label="${r}" title="Ctrl+E">` +
  `<span class="oie-rot">${r}</span> <span aria-hidden="true">↗</span></button>`;
const ABRIR = abrir('Abrir no editor…');
const EDITAR = '<button type="button" id="editBtn" class="btn">Editar</button>';
const DICA = 'Arquivo protegido — o Kelvaro não edita este arquivo';
const NEGADO =
  `<span id="editNegado" class="edit-negado" title="${DICA}"><button type="button" id="editBtn" class="btn" ` +
  `disabled aria-disabled="true" title="${DICA}">Editar</button><span class="edit-negado-dica">${DICA}</span></span>`;
const CONCLUIR =
  '<button type="button" id="editBtn" class="btn" aria-keyshortcuts="Escape" title="Sair da edição (Esc)">Concluir</button>';
const CANCELAR_E_SALVAR =
  '<button type="button" id="editCancelBtn" class="btn btn-edit-cancelar" title="Descartar as alterações e sair da edição">' +
  'Cancelar</button><button type="button" id="editSaveBtn" class="btn btn-edit-salvar" aria-keyshortcuts="Control+S" ' +
  'title="Salvar as alterações e continuar editando (Ctrl+S)">Salvar</button>';

test('the wired bar: edit, mark, open in editor, in that order, each as it always read', async () => {
  instalarPonte({ kl_get_system_prefs: { edicao_disponivel: true } });
  await ligarFuncionalidades(['atalhos', 'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag',
    'menu-de-contexto', 'doc-view', 'leitura', 'abas', 'editor-externo', 'edicao', 'menu-nativo']);
  const barra = await import(urlDoModulo('nucleo/barra-do-documento.js'));
  const estado = await import(urlDoModulo('nucleo/estado.js'));
  const edicao = await import(urlDoModulo('funcionalidades/edicao/edicao.js'));
  const prefs = await import(urlDoModulo('nucleo/preferencias.js'));
  const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
  const ordem = Object.entries(barra.ORDEM_DA_BARRA).sort((a, b) => a[1] - b[1]).map(([nome]) => nome);
  assert.deepEqual(barra.botoesDaBarra(), ordem);
  assert.deepEqual(ordem, ['editar', 'marcar', 'abrirNoEditor']);

  const doc = (extra) =>
    Object.assign(estado.novaAba({ name: 'a.py', text: 'x\n', kind: 'code', lang: 'python', badge: 'py' }), extra);
  const casos = [
    ['the host has not said edit mode exists', {}, { path: '/p/a.py' }, MARCAR + ABRIR],
    ['a file', { edicao: true }, { path: '/p/a.py' }, EDITAR + MARCAR + ABRIR],
    ['a file without a path', { edicao: true }, {}, MARCAR],
    ['a protected file', { edicao: true }, { path: '/p/a.py', escritaNegada: true }, NEGADO + MARCAR + ABRIR],
    ['editing', { edicao: true }, { path: '/p/a.py', editor: { dirty: false } }, CONCLUIR + MARCAR + ABRIR],
    ['unsaved', { edicao: true }, { path: '/p/a.py', editor: { dirty: true } }, CANCELAR_E_SALVAR + MARCAR + ABRIR],
    ['an editor chosen', { edicao: true, editor: 'Kate <b>' }, { path: '/p/a.py' }, EDITAR + MARCAR + abrir('Abrir no Kate &lt;b&gt;')],
  ];
  for (const [nome, host, campos, esperado] of casos) {
    if (host.edicao) edicao.espelharEdicao({ edicao_disponivel: true });
    if (host.editor) prefs.espelharEditorPrefs({ editor: { id: 'kate', nome: host.editor, abre_na_linha: true } });
    assert.equal(barra.htmlDosBotoes(doc(campos)), esperado, nome);
  }

  // On screen, the buttons stand in the bar's actions in that order.
  await abas.showFile('b.md', '# B\n', { path: '/p/b.md' });
  await assentar();
  const acoes = document.querySelector('#shell .doc-meta .doc-actions');
  assert.deepEqual([...acoes.children].map((el) => el.id), ['editBtn', 'markBtn', 'openInEditorBtn', 'viewToggle']);
});
