// The preferences store on its own: defaults and stored texts that are no
// value, writing, listeners, and values that come from another window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'en' });
const GUARDADOS = {
  'kl-theme': 'azul',
  'kl-code-theme': 'dark',
  'kl-open-target': 'janela',
  'kl-zoom': '-2',
  'kl-tree-files': 'talvez',
  'kl-tree-open': 'off',
  'kl-outline-v2': '',
  'kl-print-margin': '20',
  'kl:shortcuts': '{"theme":"⌘⇧Y",',
};
for (const [chave, texto] of Object.entries(GUARDADOS)) localStorage.setItem(chave, texto);
let respostaDoHost = () => Promise.resolve(null);
const ponte = instalarPonte({ kl_set_editor_prefs: (a) => respostaDoHost(a) });
const enviados = [];
window.__VITRAL__.event.emit = (nome, payload) => {
  enviados.push({ nome, payload });
  return Promise.resolve();
};
const prefs = await import(urlDoModulo('nucleo/preferencias.js'));

test('stored texts read by their key: a text that is no value gives the default', () => {
  const casos = [
    ['kl-theme', 'sistema'],
    ['kl-code-theme', 'dark'],
    ['kl-open-target', 'tab'],
    ['kl-zoom', 1],
    ['kl-tree-files', false],
    ['kl-tree-open', false],
    ['kl-outline-v2', true],
    ['kl-wrap', true],
    ['kl-close-on-last-tab', false],
    ['kl-print-margin', '20'],
    ['kl-print-size', null],
  ];
  for (const [chave, esperado] of casos) assert.equal(prefs.lerPref(chave), esperado, chave);
  assert.equal(localStorage.getItem('kl-theme'), 'azul', 'reading stores nothing');
  assert.throws(() => prefs.lerPref('kl-desconhecida'), /kl-desconhecida/);
  assert.throws(() => prefs.gravarPref('kl-nada', true), /kl-nada/);
  assert.equal(prefs.lerPref('kl-dock'), true, 'a host switch before the host answers');
  assert.throws(() => prefs.aoMudarPref('kl-desconhecida', () => {}), /kl-desconhecida/);
});

test('a write is made valid, stored in the old text form and sent to the other windows', () => {
  const casos = [
    ['kl-theme', 'light', 'light', 'light'],
    ['kl-theme', 'nada', 'sistema', 'sistema'],
    ['kl-open-target', 'window', 'window', 'window'],
    ['kl-tree-files', 1, true, 'on'],
    ['kl-wrap', 0, false, 'off'],
    ['kl-zoom', 1.5, 1.5, '1.5'],
    ['kl-zoom', 'x', 1, '1'],
  ];
  for (const [chave, escrito, valor, texto] of casos) {
    enviados.length = 0;
    prefs.gravarPref(chave, escrito);
    assert.equal(prefs.lerPref(chave), valor, `${chave} ← ${escrito}`);
    assert.equal(localStorage.getItem(chave), texto);
    assert.deepEqual(enviados.map((e) => [e.nome, e.payload.chave, e.payload.valor]), [['kl://pref', chave, texto]]);
  }
  assert.equal(prefs.wrapOn, false, 'the live copy follows');
});

test('listeners run in subscription order; a failing one stops neither the others nor the writer from hearing', () => {
  const ouvidos = [];
  const erro = console.error;
  console.error = () => {};
  const fim = [
    prefs.aoMudarPref('kl-code-theme', (v, chave) => ouvidos.push(['a', v, chave])),
    prefs.aoMudarPref('kl-code-theme', () => {
      throw new Error('quebrou');
    }),
    prefs.aoMudarPref('kl-code-theme', (v) => ouvidos.push(['b', v])),
    prefs.aoMudarPref('kl-code-theme', () => {
      throw new Error('segunda');
    }),
  ];
  try {
    assert.throws(() => prefs.gravarPref('kl-code-theme', 'light'), /quebrou/);
    assert.deepEqual(ouvidos, [['a', 'light', 'kl-code-theme'], ['b', 'light']]);
    assert.equal(localStorage.getItem('kl-code-theme'), 'light', 'stored before the listeners ran');
    fim[1]();
    fim[3]();
    fim[0]();
    fim[0]();
    ouvidos.length = 0;
    prefs.gravarPref('kl-code-theme', 'auto');
    assert.deepEqual(ouvidos, [['b', 'auto']]);
  } finally {
    fim.forEach((f) => f());
    console.error = erro;
  }
});

test('a value from another window reaches the listeners once, and is neither stored nor sent again', () => {
  prefs.gravarPref('kl-images', true);
  const ouvidos = [];
  const fim = prefs.aoMudarPref('kl-images', (v) => {
    ouvidos.push(v);
    // A listener that writes back under the fence echoes nothing.
    prefs.gravarPref('kl-images', v);
  });
  try {
    enviados.length = 0;
    localStorage.setItem('kl-images', 'off');
    assert.equal(prefs.receberPrefDeFora('kl-images', 'off'), true);
    assert.equal(prefs.receberPrefDeFora('kl-images', 'off'), false, 'already held');
    assert.deepEqual(ouvidos, [false], 'its own write back is not heard again');
    assert.equal(prefs.imagesOn, false);
    assert.equal(prefs.sincronizandoPrefs, false);
    assert.equal(prefs.receberPrefDeFora('kl-theme', 'azul'), false, 'no value of the key');
    assert.equal(prefs.receberPrefDeFora('kl-login', 'on'), false, 'the host\'s, not the page storage\'s');
    // A removed key reads as the default.
    assert.equal(prefs.receberPrefDeFora('kl-images', null), true);
    assert.equal(prefs.lerPref('kl-images'), true);
    assert.deepEqual(ouvidos, [false, true]);
    assert.deepEqual(enviados, []);
    assert.equal(localStorage.getItem('kl-images'), 'off', 'the other window stored it');
  } finally {
    fim();
  }
});

test('the bus and the storage event of another window reach the store listeners', async () => {
  const settings = await import(urlDoModulo('funcionalidades/settings/settings.js'));
  settings.setupPrefsDoArmazenamento();
  const ouvidos = [];
  const fim = prefs.aoMudarPref('kl-open-target', (v) => ouvidos.push(v));
  try {
    prefs.gravarPref('kl-open-target', 'tab');
    ouvidos.length = 0;
    settings.receberPrefDoBarramento({ chave: 'kl-open-target', valor: 'window', origem: 'B', seq: 1 });
    window.dispatchEvent(new window.StorageEvent('storage', { key: 'kl-open-target', newValue: 'tab' }));
    assert.deepEqual(ouvidos, ['window', 'tab']);
  } finally {
    fim();
  }
});

test('the editor preference is the host\'s: applied at once, sent as an id, put back and noted when refused', async () => {
  const CODE = { id: 'code', nome: 'Code', familia: 'vscode', caminho: '/usr/bin/code', abre_na_linha: 1, versao: '1.9' };
  const ouvidos = [];
  const fim = prefs.aoMudarPref(prefs.EDITOR_KEY, (v) => ouvidos.push(v.editor && v.editor.id));
  try {
    assert.deepEqual(prefs.lerPref(prefs.EDITOR_KEY), { editor: null, perguntar: false, projeto: false });
    prefs.espelharEditorPrefs({ editor: CODE, editor_perguntar: 1, abrir_projeto: false });
    const lido = prefs.lerPref(prefs.EDITOR_KEY);
    assert.deepEqual(lido.editor, {
      id: 'code', nome: 'Code', familia: 'vscode', caminho: '/usr/bin/code', abre_na_linha: true, url_scheme: null,
    });
    assert.equal(lido.perguntar, true);

    let recusar;
    respostaDoHost = () => new Promise((_, rej) => (recusar = rej));
    ponte.chamadas.length = 0;
    const escrita = prefs.gravarPref(prefs.EDITOR_KEY, { editor: { id: 'kate', nome: 'Kate' }, perguntar: false, projeto: true });
    assert.equal(prefs.lerPref(prefs.EDITOR_KEY).editor.id, 'kate', 'before the host answers');
    assert.deepEqual(ponte.chamadas.map((c) => c.args), [{ editor_id: 'kate', editor_perguntar: false, abrir_projeto: true }]);
    recusar('Editor desconhecido: kate');
    await assert.rejects(escrita);
    assert.deepEqual(prefs.lerPref(prefs.EDITOR_KEY), lido);
    assert.deepEqual(ouvidos, ['code', 'kate', 'code']);
    const nota = document.getElementById('klNote');
    assert.equal(nota.textContent, 'Editor desconhecido: kate');
    assert.ok(nota.classList.contains('is-erro'));

    respostaDoHost = () => Promise.resolve(null);
    await prefs.gravarPref(prefs.EDITOR_KEY, { ...lido, editor: null });
    assert.equal(prefs.lerPref(prefs.EDITOR_KEY).editor, null);
    assert.equal(localStorage.getItem(prefs.EDITOR_KEY), null, 'never in the page storage');
    assert.equal(prefs.receberPrefDeFora(prefs.EDITOR_KEY, '{}'), false);
  } finally {
    fim();
  }
});

test('a host switch refused goes back, and the quit switch says what failed', async () => {
  const escrita = prefs.gravarPref('kl-quit-on-last-close', true);
  assert.equal(prefs.lerPref('kl-quit-on-last-close'), true, 'at once');
  await assert.rejects(escrita);
  assert.equal(prefs.lerPref('kl-quit-on-last-close'), false);
  const { tr } = await import(urlDoModulo('nucleo/i18n.js'));
  assert.equal(
    document.getElementById('klNote').textContent,
    tr('settings.quitOnLastClose.failed', { erro: 'Command kl_set_quit_on_last_close not found' }),
  );
  assert.throws(() => prefs.espelharPrefDoHost('kl-wrap', true), /kl-wrap/);
});

test('the custom shortcuts: a JSON map of combinations, stored as before; what is no map falls back, what is no combination is dropped', () => {
  const CHAVE = prefs.SHORTCUTS_KEY;
  assert.equal(CHAVE, 'kl:shortcuts');
  assert.deepEqual(prefs.lerPref(CHAVE), {}, 'a stored text cut short reads as none set');
  assert.equal(localStorage.getItem(CHAVE), '{"theme":"⌘⇧Y",', 'reading stores nothing');

  enviados.length = 0;
  prefs.gravarPref(CHAVE, { theme: '⌘1', wrap: '⌘⇧W', lixo: 3, vazio: '' });
  assert.deepEqual(prefs.lerPref(CHAVE), { theme: '⌘1', wrap: '⌘⇧W' });
  assert.equal(localStorage.getItem(CHAVE), '{"theme":"⌘1","wrap":"⌘⇧W"}');
  assert.deepEqual(enviados.map((e) => [e.payload.chave, e.payload.valor]), [[CHAVE, '{"theme":"⌘1","wrap":"⌘⇧W"}']]);
  prefs.gravarPref(CHAVE, 'nada');
  assert.deepEqual(prefs.lerPref(CHAVE), {});
  assert.equal(localStorage.getItem(CHAVE), '{}');

  const ouvidos = [];
  const fim = prefs.aoMudarPref(CHAVE, (v) => ouvidos.push(v));
  try {
    enviados.length = 0;
    for (const lixo of ['{"theme":', '[1,2]', 'null', '"⌘J"', '7']) {
      assert.equal(prefs.receberPrefDeFora(CHAVE, lixo), false, lixo);
    }
    assert.deepEqual(ouvidos, [], 'another window\'s text that is no map changes nothing');
    // The bus and the storage event bring the same write: heard once.
    assert.equal(prefs.receberPrefDeFora(CHAVE, '{"theme":"⌘J","lixo":3}'), true);
    assert.equal(prefs.receberPrefDeFora(CHAVE, '{"theme":"⌘J"}'), false);
    assert.deepEqual(ouvidos, [{ theme: '⌘J' }]);
    assert.deepEqual(prefs.lerPref(CHAVE), { theme: '⌘J' });
    assert.deepEqual(enviados, [], 'neither stored nor sent again');
    assert.ok(Object.isFrozen(prefs.lerPref(CHAVE)), 'the map held is no one\'s to change in place');
  } finally {
    fim();
  }
});

test('the update switches are the host\'s: mirrored from each newer state, never stored, put back when refused', async () => {
  const atualizacoes = await import(urlDoModulo('funcionalidades/settings/settings-atualizacoes.js'));
  const CHAVES = ['kl-update-check', 'kl-update-auto', 'kl-update-notify'];
  const ler = () => CHAVES.map((c) => prefs.lerPref(c));
  // A fresh profile checks, installs and tells: what the host does before
  // it says so.
  assert.deepEqual(ler(), [true, true, true], 'the host\'s defaults before its first state');
  ponte.chamadas.length = 0;
  await atualizacoes.setUpdatePref('kl-update-check', false);
  assert.deepEqual(ponte.chamadas, [], 'nothing to switch before the host\'s first state');
  assert.deepEqual(ler(), [true, true, true]);

  const ouvidos = [];
  const fins = CHAVES.map((c) => prefs.aoMudarPref(c, (v, chave) => ouvidos.push([chave, v])));
  try {
    // The check is on unless the host says off; the others only when true.
    assert.equal(atualizacoes.aplicarEstadoAtualizacao({ seq: 2, automatico: 1, avisar: true }), true);
    assert.deepEqual(ler(), [true, false, true]);
    assert.deepEqual(ouvidos, [['kl-update-check', true], ['kl-update-auto', false], ['kl-update-notify', true]], 'each once');
    ouvidos.length = 0;
    assert.equal(atualizacoes.aplicarEstadoAtualizacao({ seq: 1, verificar: false }), false, 'older news');
    assert.deepEqual(ler(), [true, false, true]);
    assert.deepEqual(ouvidos, []);
    // Another window switched the check off: the host's next state says so.
    atualizacoes.aplicarEstadoAtualizacao({ seq: 3, verificar: false, automatico: true, avisar: 'sim' });
    assert.deepEqual(ler(), [false, true, false]);
    assert.equal(prefs.receberPrefDeFora('kl-update-check', 'on'), false, 'not the page storage\'s');

    ouvidos.length = 0;
    ponte.chamadas.length = 0;
    const escrita = atualizacoes.setUpdatePref('kl-update-notify', true);
    assert.equal(prefs.lerPref('kl-update-notify'), true, 'at once');
    assert.deepEqual(ponte.chamadas.map((c) => [c.cmd, c.args]), [['kl_set_update_notify', { valor: true }]]);
    await escrita;
    assert.equal(prefs.lerPref('kl-update-notify'), false, 'refused: back as it was');
    assert.deepEqual(ouvidos, [['kl-update-notify', true], ['kl-update-notify', false]]);
    assert.match(document.getElementById('klNote').textContent, /kl_set_update_notify/);
    for (const c of CHAVES) assert.equal(localStorage.getItem(c), null, 'never in the page storage');
  } finally {
    fins.forEach((f) => f());
  }
});
