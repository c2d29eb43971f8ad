import { test } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { lerApp, montarPagina, instalarPonte, urlDoModulo, assentar } from './ambiente.mjs';

const RECORDER = lerApp('boot-errors.js');
const FLAG = lerApp('boot-prefs.js');

// A window of its own, where the classic head scripts run as they would in
// the page, with a framework stand-in whose kl_log does what `invoke` says.
function janelaComRecorder(invoke) {
  const { window } = new JSDOM('<!DOCTYPE html><script src="vendor/x.js"></script><img src="a.png">', {
    url: 'http://localhost/index.html',
    runScripts: 'outside-only',
  });
  const logs = [];
  if (invoke) {
    window.__VITRAL__ = {
      core: {
        invoke(cmd, args) {
          // Copied out of the window's realm so that deepEqual compares values.
          logs.push(JSON.parse(JSON.stringify({ cmd, args })));
          return invoke(cmd, args);
        },
      },
    };
  }
  window.eval(RECORDER);
  return { window, logs };
}

const erro = (window, init) => window.dispatchEvent(new window.ErrorEvent('error', init));

function rejeicao(window, ...motivo) {
  const ev = new window.Event('unhandledrejection');
  if (motivo.length) Object.defineProperty(ev, 'reason', { value: motivo[0] });
  window.dispatchEvent(ev);
}

test('the recorder writes origin and text and forwards the same record to the host log', () => {
  const { window, logs } = janelaComRecorder(() => Promise.resolve(null));
  erro(window, { message: 'x is not defined', filename: 'kl://localhost/tabs.js', lineno: 12 });
  erro(window, {});
  rejeicao(window, new Error('falhou'));
  rejeicao(window, 'texto simples');
  rejeicao(window);
  rejeicao(window, null);
  const esperado = [
    'erro: x is not defined @ kl://localhost/tabs.js:12',
    'erro: sem mensagem @ ?:0',
    'promessa: falhou',
    'promessa: texto simples',
    'promessa: sem motivo',
    'promessa: sem motivo',
  ];
  assert.deepEqual([...window.__klErros], esperado);
  assert.deepEqual(logs, esperado.map((message) => ({ cmd: 'kl_log', args: { level: 'error', message } })));
});

test('a script that fails to load is recorded; a document image that fails is not', () => {
  const { window } = janelaComRecorder();
  window.document.querySelector('img').dispatchEvent(new window.Event('error'));
  window.document.querySelector('script').dispatchEvent(new window.Event('error'));
  assert.deepEqual([...window.__klErros], ['erro: sem mensagem @ http://localhost/vendor/x.js:0']);
});

test('past 200 records the list stops growing but every error still reaches the host log', () => {
  const { window, logs } = janelaComRecorder(() => Promise.resolve(null));
  for (let i = 1; i <= 205; i++) erro(window, { message: 'e' + i, filename: 'a.js', lineno: i });
  assert.equal(window.__klErros.length, 200);
  assert.equal(window.__klErros[199], 'erro: e200 @ a.js:200');
  assert.equal(logs.length, 205);
  assert.equal(logs[204].args.message, 'erro: e205 @ a.js:205');
});

test('a failing kl_log, rejected or thrown, produces no further record', async (t) => {
  const soltas = [];
  const ouvir = (motivo) => soltas.push(motivo);
  process.on('unhandledRejection', ouvir);
  t.after(() => process.off('unhandledRejection', ouvir));
  for (const falha of [() => Promise.reject(new Error('host fora')), () => { throw new Error('sync'); }]) {
    const { window, logs } = janelaComRecorder(falha);
    erro(window, { message: 'boom', filename: 'a.js', lineno: 1 });
    await assentar();
    assert.deepEqual([...window.__klErros], ['erro: boom @ a.js:1']);
    assert.equal(logs.length, 1);
  }
  assert.deepEqual(soltas, []);
});

test('without the framework the recorder only records', () => {
  const { window } = janelaComRecorder();
  rejeicao(window, 'x');
  assert.deepEqual([...window.__klErros], ['promessa: x']);
});

test('the preferences flag marks the root only when the address has a prefs parameter', () => {
  const casos = [
    ['index.html?prefs=1', true],
    ['index.html?prefs=1&cat=impressao', true],
    ['index.html?prefs', true],
    ['index.html?cat=x&prefs=', true],
    ['index.html', false],
    ['index.html?x=prefs', false],
    ['index.html?preferencias=1', false],
  ];
  for (const [endereco, marcado] of casos) {
    const { window } = new JSDOM('<!DOCTYPE html>', { url: 'http://localhost/' + endereco, runScripts: 'outside-only' });
    window.eval(FLAG);
    assert.equal(window.document.documentElement.classList.contains('prefs-carregando'), marcado, endereco);
  }
});

test('boot with the bridge: recent menu, pending action, window shown, mark set and "boot ok" logged', async (t) => {
  montarPagina();
  const ponte = instalarPonte({
    kl_show_window: null, kl_log: null, kl_take_pending_action: null,
    kl_take_pending_files: [], kl_take_open_refusals: [], kl_set_recent_files: null,
  });
  const scripts = () => [...document.head.querySelectorAll('script[src^="vendor/"]')].map((s) => s.getAttribute('src'));
  let scriptsAoMostrar = null;
  const invoke = window.__VITRAL__.core.invoke;
  window.__VITRAL__.core.invoke = (cmd, args) => {
    if (cmd === 'kl_show_window') scriptsAoMostrar = scripts();
    return invoke(cmd, args);
  };
  // The boot wires the whole page, as it does for a reader: what it does
  // before and after is the subject here.
  const boot = await import(urlDoModulo('topo/boot.js'));
  t.after(boot.pararSondagens);
  await assentar();
  assert.deepEqual(window.__klBoot, { fim: true, vitral: true, core: true, event: true });
  // An empty window asks for the renderers' libraries only once it is on
  // screen and the reader acts on it (the move its appearance under a
  // resting pointer sends is not an act), in the order they depend on each
  // other.
  assert.deepEqual(scriptsAoMostrar, []);
  const mover = (x) => window.dispatchEvent(new window.MouseEvent('pointermove', { clientX: x, clientY: 5 }));
  mover(10);
  mover(10);
  await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(scripts(), []);
  assert.ok(!document.documentElement.classList.contains('interagiu'));
  mover(40);
  assert.ok(document.documentElement.classList.contains('interagiu'));
  for (let i = 0; i < 50 && scripts().length < 4; i++) await new Promise((r) => setTimeout(r, 10));
  assert.deepEqual(scripts(), [
    'vendor/marked.min.js', 'vendor/purify.min.js', 'vendor/highlight.min.js', 'vendor/highlight-languages.min.js',
  ]);
  assert.deepEqual(Object.keys(window.__klBoot), ['fim', 'vitral', 'core', 'event']);
  const comandos = ponte.comandos();
  // The host's Recent menu starts empty at every process start. The edit
  // mode's read of the host's switches, which changes nothing, may go first.
  const semLeitura = ponte.chamadas.filter((c) => c.cmd !== 'kl_get_system_prefs');
  assert.deepEqual(semLeitura.slice(0, 2).map((c) => c.cmd), ['kl_set_recent_files', 'kl_take_pending_action']);
  assert.deepEqual(semLeitura[0].args, { paths: [] });
  assert.equal(comandos.filter((c) => c === 'kl_show_window').length, 1);
  assert.ok(comandos.indexOf('kl_take_open_refusals') < comandos.indexOf('kl_show_window'));
  const log = ponte.chamadas.find((c) => c.cmd === 'kl_log');
  assert.deepEqual(log.args, {
    level: 'info',
    message: 'boot ok · {"fim":true,"vitral":true,"core":true,"event":true}',
  });
});

test('boot survives a host that refuses or throws, and a page without the framework', async (t) => {
  montarPagina();
  const ponte = instalarPonte({});
  window.__VITRAL__.core.invoke = (cmd) => {
    ponte.chamadas.push({ cmd });
    if (cmd === 'kl_log') throw new Error('sync');
    return Promise.reject('recusado');
  };
  t.after((await import(urlDoModulo('topo/boot.js', 'recusas'))).pararSondagens);
  await assentar();
  assert.equal(window.__klBoot.fim, true);
  assert.ok(ponte.comandos().includes('kl_show_window'));

  montarPagina();
  window.__VITRAL__ = undefined;
  t.after((await import(urlDoModulo('topo/boot.js', 'sem-ponte'))).pararSondagens);
  assert.deepEqual(window.__klBoot, { fim: true, vitral: false, core: false, event: false });
});
