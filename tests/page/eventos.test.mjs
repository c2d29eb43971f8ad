// The core's events and the one ordered list of render passes: the two
// mechanisms alone, then a real render of the wired page through them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, ligarPagina } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
carregarBibliotecas();

// A copy of a module of its own, with nothing subscribed or registered.
const novo = (nome, vez) => import(urlDoModulo(nome, 'isolado=' + vez));

test('events: listeners run in subscription order, each subscription ends alone, a fault stops no one', async (t) => {
  const { ouvir, publicar, EVENTOS } = await novo('nucleo/estado.js', 1);
  const erros = [];
  t.mock.method(console, 'error', (...args) => erros.push(args));
  const ouvidos = [];
  const anotar = (quem) => (dados) => ouvidos.push([quem, dados.n]);
  const fimA = ouvir(EVENTOS.abaAtivada, anotar('a'));
  ouvir(EVENTOS.abaAtivada, () => {
    throw new Error('falha do ouvinte');
  });
  const b = anotar('b');
  const fimB1 = ouvir(EVENTOS.abaAtivada, b);
  ouvir(EVENTOS.abaAtivada, b);
  ouvir(EVENTOS.abaFechada, anotar('outro evento'));

  publicar(EVENTOS.abaAtivada, { n: 1 });
  assert.deepEqual(ouvidos, [['a', 1], ['b', 1], ['b', 1]]);
  assert.equal(erros.length, 1);
  assert.match(String(erros[0].slice(1)), /falha do ouvinte/);

  // The same function subscribed twice is two subscriptions.
  fimA();
  fimB1();
  fimA();
  ouvidos.length = 0;
  publicar(EVENTOS.abaAtivada, { n: 2 });
  assert.deepEqual(ouvidos, [['b', 2]]);
  assert.equal(erros.length, 2);

  // An event with nobody subscribed is no fault; a name not declared is.
  publicar(EVENTOS.caminhoAberto, { n: 3 });
  assert.throws(() => ouvir('abaAtivda', () => {}), /evento desconhecido: abaAtivda/);
  assert.throws(() => publicar('abaAtivda', {}), /evento desconhecido/);
  assert.throws(() => ouvir(EVENTOS.abaAtivada, null), /não é uma função/);
  assert.ok(Object.isFrozen(EVENTOS));
});

test('events: a listener added while one is being published waits for the next one', async () => {
  const { ouvir, publicar, EVENTOS } = await novo('nucleo/estado.js', 2);
  const ouvidos = [];
  ouvir(EVENTOS.abaAberta, () => {
    ouvidos.push('primeiro');
    ouvir(EVENTOS.abaAberta, () => ouvidos.push('tardio'));
  });
  publicar(EVENTOS.abaAberta, {});
  assert.deepEqual(ouvidos, ['primeiro']);
});

test('requests: one owner, asked before pedir returns; none or a second one is a wiring fault', async (t) => {
  const { atender, pedir, ouvir, publicar, EVENTOS, donoDoEvento, esquecerAtendentes } = await novo('nucleo/estado.js', 3);
  const erros = [];
  t.mock.method(console, 'error', (...args) => erros.push(args));
  assert.throws(() => pedir(EVENTOS.disporDocumento, {}), /pedido sem dono: disporDocumento \(de doc-view\)/);
  assert.equal(donoDoEvento(EVENTOS.disporDocumento), 'doc-view');
  assert.equal(donoDoEvento(EVENTOS.abaAberta), null);

  const pedidos = [];
  const largar = atender(EVENTOS.disporDocumento, (dados) => pedidos.push(dados.n));
  assert.throws(() => atender(EVENTOS.disporDocumento, () => {}), /pedido atendido duas vezes: disporDocumento/);
  pedir(EVENTOS.disporDocumento, { n: 1 });
  assert.deepEqual(pedidos, [1]);

  // Each kind has its own pair of calls, so a request is never published
  // to nobody and a notification never needs an owner.
  const recusas = [
    () => publicar(EVENTOS.disporDocumento, {}),
    () => ouvir(EVENTOS.disporDocumento, () => {}),
    () => pedir(EVENTOS.abaAberta, {}),
    () => atender(EVENTOS.abaAberta, () => {}),
  ];
  for (const recusa of recusas) assert.throws(recusa, /é um (pedido|aviso)/);
  assert.throws(() => pedir('disporDocumentos', {}), /evento desconhecido/);
  assert.throws(() => atender(EVENTOS.mostrarErroDeAbertura, 'x'), /não é uma função/);

  // The owner's fault is reported, as a listener's is.
  largar();
  atender(EVENTOS.disporDocumento, () => {
    throw new Error('falha do dono');
  });
  pedir(EVENTOS.disporDocumento, {});
  assert.equal(erros.length, 1);
  assert.match(String(erros[0].slice(1)), /falha do dono/);

  // Wiring the page again gives the request its owner anew.
  esquecerAtendentes();
  assert.throws(() => pedir(EVENTOS.disporDocumento, {}), /pedido sem dono/);
  atender(EVENTOS.disporDocumento, (dados) => pedidos.push(dados.n));
  pedir(EVENTOS.disporDocumento, { n: 2 });
  assert.deepEqual(pedidos, [1, 2]);
});

test('render passes: run by ascending order whatever the registration order; a repeated order or name is refused', async () => {
  const { registrarPasso, rodarPassos, passosRegistrados } = await novo('nucleo/passos-de-render.js', 1);
  const rodados = [];
  const passo = (nome, ordem) => ({ nome, ordem, rodar: (c) => rodados.push([nome, c.momento]) });
  registrarPasso(passo('c', 30));
  const tirarA = registrarPasso(passo('a', 10));
  registrarPasso(passo('b', 20.5));
  assert.deepEqual(passosRegistrados(), ['a', 'b', 'c']);

  rodarPassos({ momento: 'novo', doc: null, raiz: null });
  assert.deepEqual(rodados, [['a', 'novo'], ['b', 'novo'], ['c', 'novo']]);

  const recusas = [
    [passo('d', 30), /passo d \(ordem 30\) repete o passo c \(ordem 30\)/],
    [passo('a', 40), /repete o passo a/],
    [{ nome: 'e', ordem: '50', rodar() {} }, /ordem inválida/],
    [{ nome: 'e', ordem: NaN, rodar() {} }, /ordem inválida/],
    [{ nome: '', ordem: 50, rodar() {} }, /sem nome/],
    [{ nome: 'e', ordem: 50 }, /rodar não é uma função/],
  ];
  for (const [dados, erro] of recusas) assert.throws(() => registrarPasso(dados), erro, JSON.stringify(dados));
  assert.deepEqual(passosRegistrados(), ['a', 'b', 'c']);

  // The same pass registered again takes its own place: it runs once.
  registrarPasso(passo('c', 30));
  rodados.length = 0;
  rodarPassos({ momento: 'previa' });
  assert.deepEqual(rodados.map(([n]) => n), ['a', 'b', 'c']);

  // A pass taken out leaves its order free.
  tirarA();
  registrarPasso(passo('a2', 10));
  rodados.length = 0;
  rodarPassos({ momento: 'cache' });
  assert.deepEqual(rodados.map(([n]) => n), ['a2', 'b', 'c']);
  assert.throws(() => rodarPassos({ momento: 'depois' }), /momento de render desconhecido: depois/);
  assert.throws(() => rodarPassos(), /momento de render desconhecido/);
});

test('a real render runs every feature pass in the declared order, and a kept document only its own', async () => {
  const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
  const estado = await import(urlDoModulo('nucleo/estado.js'));
  const passos = await import(urlDoModulo('nucleo/passos-de-render.js'));
  // The whole page: every feature's pass must be there to be in order.
  await ligarPagina();
  const { ORDEM_DOS_PASSOS, registrarPasso, passosRegistrados } = passos;

  // Every declared order has its feature's pass, and nothing else runs.
  const declarados = Object.entries(ORDEM_DOS_PASSOS)
    .sort((a, b) => a[1] - b[1])
    .map(([nome]) => nome);
  assert.deepEqual(passosRegistrados(), declarados);

  // A witness just before each pass, and one after the last, sees what the
  // passes before it left in the page.
  const shell = document.getElementById('shell');
  const outline = document.getElementById('outlineList');
  const vistos = [];
  const olhar = (antes) => ({ momento }) =>
    vistos.push({
      antes,
      momento,
      copia: shell.querySelectorAll('.code-wrap .copy-actions').length,
      sumario: outline.children.length,
    });
  const ultima = Math.max(...Object.values(ORDEM_DOS_PASSOS));
  for (const nome of declarados) registrarPasso({ nome: 'antes-' + nome, ordem: ORDEM_DOS_PASSOS[nome] - 0.5, rodar: olhar(nome) });
  registrarPasso({ nome: 'depois', ordem: ultima + 1, rodar: olhar('fim') });

  await abas.showFile('a.md', '# Um\n\n## Dois\n\n```js\nconst x = 1;\n```\n', { path: '/tmp/a.md' });
  const ordem = vistos.map((v) => v.antes);
  assert.deepEqual(ordem, [...declarados, 'fim']);
  assert.ok(vistos.every((v) => v.momento === 'novo'));
  const em = (nome) => vistos.find((v) => v.antes === nome);
  // The copy buttons come from their pass and from nothing before it; the
  // outline of the new document from its pass, at the end.
  assert.equal(em('botoesDeCopiar').copia, 0);
  assert.equal(em('dobras').copia, 1);
  assert.equal(em('sumario').sumario, 0);
  assert.ok(em('fim').sumario >= 2);

  // Leaving the tab and coming back re-attaches its kept elements: only the
  // passes that apply to a document already laid out do any work, and they
  // get the moment that says so.
  await abas.showFile('b.txt', 'b\n', { path: '/tmp/b.txt' });
  vistos.length = 0;
  const primeira = estado.tabs.find((t) => t.path === '/tmp/a.md');
  assert.ok(primeira.domCache, 'the first tab kept its document');
  abas.activateTabById(primeira.id);
  assert.deepEqual(vistos.map((v) => v.antes), [...declarados, 'fim']);
  assert.ok(vistos.every((v) => v.momento === 'cache'));
  assert.equal(em('fim').copia, 1, 'the kept copy buttons are not added twice');
});

test('the screen change tells the features: the bar is drawn before the paint, the find bar closes after it', async () => {
  const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
  const estado = await import(urlDoModulo('nucleo/estado.js'));
  const findbar = document.getElementById('findbar');
  const tabbar = document.getElementById('tabbar');
  for (const t of [...estado.tabs]) await abas.closeTab(t.id);
  await abas.showFile('c.txt', 'c\n', { path: '/tmp/c.txt' });

  const vistos = [];
  const fim = estado.ouvir(estado.EVENTOS.documentoNaTela, ({ doc }) => vistos.push(['na tela', doc, findbar.hidden]));
  findbar.hidden = false;
  estado.mostrarNaTela({
    aba: null,
    doc: null,
    abas: true,
    pintar() {
      estado.setTabs([]);
      vistos.push(['pintar', tabbar.hidden]);
    },
  });
  fim();
  // The bar was drawn for the list as it was, before the paint emptied it;
  // the find bar closed before the late listener saw the new screen.
  assert.deepEqual(vistos, [['pintar', false], ['na tela', null, true]]);
});
