// The preferences window from its first frame, with an update state the host
// is slow to give, and the keys that close it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'en-US', url: 'http://localhost/index.html?prefs=1' });
document.documentElement.classList.add('prefs-carregando');

let entregarEstado;
const ponte = instalarPonte({
  kl_set_recent_files: null,
  kl_get_quit_on_last_close: false,
  kl_get_system_prefs: {},
  kl_version: '9.8.7',
  kl_editor_list: [],
  kl_update_state: () => new Promise((resolver) => {
    entregarEstado = resolver;
  }),
  kl_close_window: null,
});
const settings = await import(urlDoModulo('funcionalidades/settings/settings.js'));
await ligarFuncionalidades([
  'folding', 'find', 'tema', 'sumario', 'settings', 'marcas', 'atalhos', 'menu-de-contexto', 'doc-view', 'abas',
  'editor-externo', 'edicao',
]);
settings.setupPrefsDoHost();
await assentar();

const $ = (id) => document.getElementById(id);
const coluna = () => [...document.querySelectorAll('.prefs-cat')].filter((b) => !b.hidden).map((b) => b.dataset.cat);
const TODAS = ['aparencia', 'leitura', 'arquivos', 'sistema', 'atualizacoes', 'impressao', 'atalhos', 'ajuda'];
const fechamentos = () => ponte.comandos().filter((c) => c === 'kl_close_window').length;
const tecla = (key, extra = {}, alvo = document.body) => {
  const e = new window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...extra });
  alvo.dispatchEvent(e);
  return e.defaultPrevented;
};

test('every category is in the column before the update state comes, its section waiting greyed', async () => {
  assert.equal(typeof entregarEstado, 'function', 'the state was asked for');
  assert.deepEqual(coluna(), TODAS);
  assert.equal($('setUpdatePrefsSec').hidden, false);
  assert.equal($('setUpdateCheck').disabled, true);
  assert.equal($('setUpdateNotify').disabled, true);
  assert.equal($('updCheckNow').disabled, true);
  // Greyed, they show what the host does for a fresh profile.
  for (const id of ['setUpdateCheck', 'setUpdateAuto', 'setUpdateNotify']) {
    assert.equal($(id).getAttribute('aria-checked'), 'true', id);
  }
  entregarEstado({
    versao_atual: '9.8.7', status: { tipo: 'atualizado' }, ultima_verificacao_ms: null, verificar: true,
    automatico: false, avisar: true, pode_instalar: false, aviso: null, site: 'https://kelvaro.app', seq: 1,
  });
  await assentar();
  assert.deepEqual(coluna(), TODAS);
  assert.equal($('setUpdateCheck').disabled, false);
  assert.equal($('setUpdateCheck').getAttribute('aria-checked'), 'true');
  assert.equal($('updCheckNow').disabled, false);
  assert.equal($('updStatus').textContent, 'You are on the latest version (9.8.7).');
});

test('Escape and Ctrl+W close the window once nothing in it is open', async () => {
  const antes = fechamentos();
  assert.equal(tecla('Escape'), true);
  await assentar();
  assert.equal(fechamentos(), antes + 1);
  assert.equal(tecla('w', { ctrlKey: true, code: 'KeyW' }), true);
  await assentar();
  assert.equal(fechamentos(), antes + 2);

  // A question of the page takes Escape first.
  const caixa = document.createElement('div');
  caixa.setAttribute('role', 'dialog');
  caixa.setAttribute('aria-modal', 'true');
  document.body.appendChild(caixa);
  tecla('Escape');
  tecla('w', { ctrlKey: true, code: 'KeyW' });
  await assentar();
  caixa.remove();
  assert.equal(fechamentos(), antes + 2);

  // Escape while a shortcut is captured ends the capture, nothing more.
  settings.irParaCategoria('atalhos');
  const editar = document.querySelector('#shortcutsList li[data-id="wrap"] .sc-edit');
  editar.click();
  assert.ok(document.querySelector('#shortcutsList .sc-capturing'));
  assert.equal(tecla('Escape', {}, document.activeElement), true);
  await assentar();
  assert.equal(document.querySelector('#shortcutsList .sc-capturing'), null);
  assert.equal(fechamentos(), antes + 2);
});
