import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
// Documents render for real: the page's libraries are loaded as the page loads them.
carregarBibliotecas();
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag', 'doc-view', 'leitura', 'abas',
  'editor-externo', 'edicao', 'menu-nativo', 'fila-de-abertura',
]);
const { textoDasRecusas, drainPendingFiles, setupOpenWith, NOMES_NA_NOTA } = await import(urlDoModulo('funcionalidades/fila-de-abertura/fila-de-abertura.js'));
const { drainPendingAction } = await import(urlDoModulo('funcionalidades/menu-nativo/menu-nativo.js'));
const { mensagemDeErro, erroDaPonte, ErroDaPonte, ouvirNativo, rotuloDaJanela, chamar, hasNativeBridge, buildInfo, canalDaBuild } =
  await import(urlDoModulo('ponte/ponte.js'));

const nota = () => document.getElementById('klNote');

function limparTela() {
  nota().className = 'kl-note';
  nota().textContent = '';
  document.getElementById('shell').replaceChildren();
}

test('refusal note: one sentence per group, not-found first, names cut after three', () => {
  assert.equal(NOMES_NA_NOTA, 3);
  const faltando = (p) => ({ path: p, reason: 'missing' });
  const casos = [
    [[faltando('/home/ana/notas.md')], 'Não foi possível abrir “notas.md”: arquivo não encontrado.'],
    [
      ['a', 'b', 'c', 'd', 'e'].map((l) => faltando(`/tmp/${l}.md`)),
      'Não foi possível abrir 5 arquivos: não encontrados (a.md, b.md, c.md e mais 2).',
    ],
    [
      ['a', 'b', 'c'].map((l) => faltando(`/tmp/${l}.md`)),
      'Não foi possível abrir 3 arquivos: não encontrados (a.md, b.md, c.md).',
    ],
    [
      [{ path: '/x/ruim.md', reason: 'badName' }, faltando('/x/a.md'), faltando('/x/b.md')],
      'Não foi possível abrir 2 arquivos: não encontrados (a.md, b.md). ' +
        'O nome “ruim.md” não é UTF-8 válido: o Kelvaro não consegue abri-lo.',
    ],
    [
      [{ path: '/x/1.md', reason: 'badName' }, { path: '/x/2.md', reason: 'badName' }],
      'Não foi possível abrir 2 arquivos: os nomes não estão em UTF-8 válido (1.md, 2.md).',
    ],
    // Any reason other than a bad name is reported as not found.
    [[{ path: '/x/q.md', reason: 'outra' }], 'Não foi possível abrir “q.md”: arquivo não encontrado.'],
    [[{ path: '/x/q.md' }], 'Não foi possível abrir “q.md”: arquivo não encontrado.'],
    // Entries without a text path are skipped.
    [[null, 'solto.md', { path: 7 }, faltando('/x/so.md')], 'Não foi possível abrir “so.md”: arquivo não encontrado.'],
    // A name that looks like a placeholder stays as written.
    [
      ['{k}', 'b', 'c', 'd'].map((l) => faltando(`/tmp/${l}.md`)),
      'Não foi possível abrir 4 arquivos: não encontrados ({k}.md, b.md, c.md e mais 1).',
    ],
    // "\\" is part of a name on this system, not a separator.
    [[faltando('/docs/a\\b.md')], 'Não foi possível abrir “a\\b.md”: arquivo não encontrado.'],
    [[], ''],
    [null, ''],
    [undefined, ''],
    [{ path: '/x/a.md', reason: 'missing' }, ''],
    ['/x/a.md', ''],
  ];
  for (const [recusas, esperado] of casos) {
    assert.equal(textoDasRecusas(recusas), esperado, JSON.stringify(recusas));
  }
});

test('error values: one kind, one text and the other fields, whatever form the refusal took', () => {
  const erro = new Error('quebrou');
  const argumento = 'invalid args `path` for command `kl_stat`: invalid type: integer `1`, expected a string';
  const casos = [
    [{ codigo: 'io', mensagem: 'M', pasta: null }, 'io', 'M', { pasta: null }],
    [{ codigo: 'io' }, 'io', 'io', {}],
    [{ codigo: 'cerca', mensagem: 'fora do alcance' }, 'cerca', 'fora do alcance', {}],
    ['Command kl_x not found', 'texto', 'Command kl_x not found', {}],
    [argumento, 'argumentos', argumento, { argumento: 'path' }],
    [{ tipo: 'Io', msg: 'disco cheio' }, 'Io', 'disco cheio', { msg: 'disco cheio' }],
    [{ tipo: 'teto', motivo: '9 marcas' }, 'teto', '9 marcas', { motivo: '9 marcas' }],
    [{ tipo: 'ja_em_edicao', label: 'w2' }, 'ja_em_edicao', 'ja_em_edicao', { label: 'w2' }],
    [erro, 'pagina', 'quebrou', {}],
    [{ codigo: 5, message: 'x' }, 'pagina', 'x', {}],
    [{ nada: 1 }, 'pagina', '{"nada":1}', {}],
    [42, 'pagina', '42', {}],
    [undefined, 'sem_resposta', 'undefined', {}],
  ];
  for (const [valor, tipo, mensagem, campos] of casos) {
    const e = erroDaPonte(valor);
    assert.ok(e instanceof ErroDaPonte);
    assert.deepEqual([e.tipo, e.mensagem, { ...e.campos }], [tipo, mensagem, campos], JSON.stringify(valor));
    assert.equal(mensagemDeErro(valor), mensagem, JSON.stringify(valor));
    assert.equal(erroDaPonte(e), e);
  }
});

test('the bridge is there only with a callable command part; a call without it rejects', async () => {
  window.__VITRAL__ = undefined;
  assert.equal(hasNativeBridge(), false);
  await assert.rejects(chamar('kl_log', {}), (e) => e instanceof ErroDaPonte && e.tipo === 'pagina');
  window.__VITRAL__ = { core: {} };
  assert.equal(hasNativeBridge(), false);
  const ponte = instalarPonte({ kl_version: '1.68.0' });
  assert.equal(hasNativeBridge(), true);
  return chamar('kl_version').then((v) => {
    assert.equal(v, '1.68.0');
    assert.deepEqual(ponte.comandos(), ['kl_version']);
  });
});

test('window label: web view first, then window, null when unreadable', () => {
  const casos = [
    [{ metadata: { currentWebview: { label: 'w2' }, currentWindow: { label: 'main' } } }, 'w2'],
    [{ metadata: { currentWindow: { label: 'prefs' } } }, 'prefs'],
    [{ metadata: { currentWebview: { label: 3 }, currentWindow: { label: 'w3' } } }, 'w3'],
    [{ metadata: {} }, null],
    [undefined, null],
    [{ get metadata() { throw new Error('x'); } }, null],
  ];
  for (const [internos, esperado] of casos) {
    window.__VITRAL_INTERNALS__ = internos;
    assert.equal(rotuloDaJanela(), esperado);
  }
});

test('ouvirNativo targets this window only when asked and the label is known', async () => {
  const ponte = instalarPonte({}, { rotulo: 'w2' });
  const fn = () => {};
  assert.equal(await ouvirNativo('kl://menu', fn, true), null);
  assert.equal(await ouvirNativo('kl://update', fn, false), null);
  window.__VITRAL_INTERNALS__ = undefined;
  assert.equal(await ouvirNativo('kl://files-pending', fn, true), null);
  assert.deepEqual(
    ponte.ouvintes.map((o) => [o.event, o.options, o.handler === fn]),
    [
      ['kl://menu', { target: 'w2' }, true],
      ['kl://update', undefined, true],
      ['kl://files-pending', undefined, true],
    ],
  );
});

test('ouvirNativo answers failures as values and never rejects', async (t) => {
  const aviso = t.mock.method(console, 'warn', () => {});
  window.__VITRAL__ = { core: { invoke: () => Promise.resolve() } };
  const semPonte = await ouvirNativo('kl://menu', () => {}, true);
  assert.ok(semPonte instanceof Error);
  assert.equal(semPonte.message, 'sem ponte de eventos');

  const casos = [
    [() => Promise.reject('negado'), (r) => r === 'negado'],
    [() => Promise.reject(), (r) => r instanceof Error && r.message === 'kl://pref'],
    [() => { throw new TypeError('sync'); }, (r) => r instanceof TypeError],
  ];
  for (const [listen, confere] of casos) {
    window.__VITRAL__ = { core: { invoke: () => Promise.resolve() }, event: { listen } };
    assert.ok(confere(await ouvirNativo('kl://pref', () => {}, false)));
  }
  assert.equal(aviso.mock.callCount(), 3);
  assert.match(String(aviso.mock.calls[0].arguments[0]), /^\[ponte\] sem kl:\/\/pref:/);
});

test('an empty first drain paints right after the two takes, logs nothing and shows no note', async () => {
  limparTela();
  const ponte = instalarPonte({ kl_take_pending_files: [], kl_take_open_refusals: [] });
  const ordem = [];
  const original = window.__VITRAL__.core.invoke;
  window.__VITRAL__.core.invoke = (cmd, args) => (ordem.push(cmd), original(cmd, args));
  await drainPendingFiles({ aoPintar: () => ordem.push('pintar') });
  assert.deepEqual(ordem, ['kl_take_pending_files', 'kl_take_open_refusals', 'pintar']);
  assert.equal(ponte.comandos().includes('kl_log'), false);
  assert.equal(nota().classList.contains('show'), false);
});

test('files are logged and opened even when the refusals cannot be taken', async () => {
  const falhas = [
    () => Promise.reject('Command kl_take_open_refusals not found'),
    () => { throw new Error('síncrono'); },
  ];
  for (const falha of falhas) {
    limparTela();
    const ponte = instalarPonte({
      kl_take_pending_files: ['/home/ana/a.md', '/home/ana/b.md'],
      kl_take_open_refusals: falha,
      kl_log: null,
      kl_are_dirs: [false, false],
      kl_read_file: ({ path }) =>
        Promise.resolve({ name: path.split('/').pop(), path, text: '# ' + path + '\n', modified: 1, size: 9 }),
    });
    let pinturas = 0;
    await drainPendingFiles({ aoPintar: () => pinturas++ });
    assert.equal(pinturas, 1);
    const log = ponte.chamadas.find((c) => c.cmd === 'kl_log');
    assert.deepEqual(log.args, { level: 'info', message: 'open-with drenado: 2' });
    assert.equal(nota().classList.contains('show'), false);
    assert.equal(document.querySelector('#shell .state'), null);
    assert.deepEqual(
      ponte.chamadas.filter((c) => c.cmd === 'kl_read_file').map((c) => c.args.path),
      ['/home/ana/a.md', '/home/ana/b.md'],
    );
    assert.equal(document.querySelector('#tabbar .tab.is-active .tab-name').textContent, 'b.md');
  }
});

test('a failing take of the files shows the error screen, still paints, and leaves the refusals queued', async () => {
  limparTela();
  const ponte = instalarPonte({ kl_take_open_refusals: [{ path: '/a.md', reason: 'missing' }] });
  let pinturas = 0;
  await drainPendingFiles({ aoPintar: () => pinturas++ });
  assert.equal(pinturas, 1);
  // The window's contents, reported as the screen changes, may go meanwhile.
  assert.deepEqual(ponte.comandos().filter((c) => c !== 'kl_set_window_contents'), ['kl_take_pending_files']);
  const tela = document.querySelector('#shell .state');
  assert.equal(tela.querySelector('h2').textContent, 'Não consegui abrir');
  assert.equal(
    tela.querySelector('p').textContent,
    'Falha ao abrir o arquivo enviado pelo sistema: Command kl_take_pending_files not found',
  );
  assert.equal(nota().classList.contains('show'), false);
});

test('the error screen shows the failure as text, never as markup', async () => {
  limparTela();
  instalarPonte({ kl_take_pending_files: () => Promise.reject({ codigo: 'io', mensagem: '<img src=x>' }) });
  await drainPendingFiles();
  const tela = document.querySelector('#shell .state');
  assert.equal(tela.querySelector('img'), null);
  assert.match(tela.querySelector('p').textContent, /<img src=x>$/);
});

test('refusals taken by a drain show as an error note for eight seconds, over what was painted', async (t) => {
  const relogio = t.mock.method(globalThis, 'setTimeout', () => 0);
  limparTela();
  instalarPonte({
    kl_take_pending_files: [],
    kl_take_open_refusals: [{ path: '/home/ana/notas.md', reason: 'missing' }],
  });
  await drainPendingFiles();
  assert.equal(nota().textContent, 'Não foi possível abrir “notas.md”: arquivo não encontrado.');
  assert.ok(nota().classList.contains('show'));
  assert.ok(nota().classList.contains('is-erro'));
  const [esconder, duracao] = relogio.mock.calls.at(-1).arguments;
  assert.equal(duracao, 8000);
  esconder();
  assert.equal(nota().classList.contains('show'), false);
});

test('notices that arrive during a drain collapse into exactly one more drain', async () => {
  limparTela();
  let liberar;
  let tomadas = 0;
  const ponte = instalarPonte(
    {
      kl_take_pending_files: () => {
        tomadas++;
        if (tomadas === 1) return new Promise((r) => { liberar = () => r(['/x/1.md']); });
        return Promise.resolve(['/x/2.md', '/x/3.md', '/x/4.md']);
      },
      kl_take_open_refusals: [],
      kl_log: null,
    },
    { rotulo: 'w3' },
  );
  const pinturas = [];
  const primeira = setupOpenWith({ aoPintar: () => pinturas.push('primeira') });
  await assentar();
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://files-pending');
  assert.deepEqual(ouvinte.options, { target: 'w3' });
  assert.equal(tomadas, 1);
  for (let id = 1; id <= 3; id++) ouvinte.handler({ event: 'kl://files-pending', payload: null, id });
  liberar();
  await primeira;
  await assentar();
  assert.equal(tomadas, 2);
  assert.deepEqual(pinturas, ['primeira']);
  assert.deepEqual(
    ponte.chamadas.filter((c) => c.cmd === 'kl_log').map((c) => c.args.message),
    ['open-with drenado: 1', 'open-with drenado: 3'],
  );
  // A later notice, with nothing running, drains once more.
  ouvinte.handler({ event: 'kl://files-pending', payload: null, id: 4 });
  await assentar();
  assert.equal(tomadas, 3);
});

test('without the bridge a drain only paints', async () => {
  window.__VITRAL__ = undefined;
  let pinturas = 0;
  await drainPendingFiles({ aoPintar: () => pinturas++ });
  await drainPendingFiles();
  assert.equal(pinturas, 1);
});

test('the pending menu action: unknown ids, empty answers and failures do nothing', async () => {
  const respostas = ['nao-existe', null, () => Promise.reject('falhou'), () => { throw new Error('x'); }];
  for (const resposta of respostas) {
    const ponte = instalarPonte({ kl_take_pending_action: resposta });
    assert.equal(await drainPendingAction(), undefined);
    assert.deepEqual(ponte.comandos(), ['kl_take_pending_action']);
  }
  window.__VITRAL__ = undefined;
  assert.equal(await drainPendingAction(), undefined);
});

test('build information is asked once and always reports the channel "site"', async () => {
  const ponte = instalarPonte({ kl_build_info: { canal: 'beta', versao: '1.68.0' } });
  assert.deepEqual(await buildInfo(), { canal: 'site', versao: '1.68.0' });
  assert.equal(await canalDaBuild(), 'site');
  assert.deepEqual(ponte.comandos(), ['kl_build_info']);
});

