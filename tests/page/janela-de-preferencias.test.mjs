// The preferences window's page: categories, the panel painted from the
// preference table, optimistic host switches, the updates section and
// values arriving from other windows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR', url: 'http://localhost/index.html?prefs=1&cat=sistema' });
Object.defineProperty(document, 'hidden', { value: true, configurable: true });
document.documentElement.classList.add('prefs-carregando');

// A host write that the test answers by hand.
function pendente() {
  let resolver;
  let rejeitar;
  const promessa = new Promise((s, r) => {
    resolver = s;
    rejeitar = r;
  });
  return { promessa, resolver, rejeitar };
}
const escritas = [];
const escrever = (args) => {
  const p = pendente();
  escritas.push({ args, ...p });
  return p.promessa;
};

const ponte = instalarPonte({
  kl_set_recent_files: null,
  kl_get_quit_on_last_close: false,
  kl_get_system_prefs: {
    dock: true, barra: true, login: false, login_minimizado: true, editor: null,
    editor_perguntar: true, abrir_projeto: false, editar_habilitado: false, edicao_disponivel: true,
    escrita_negados: [], pasta_backup: '/dados/backup',
  },
  kl_version: '9.8.7',
  kl_editor_list: [{ id: 'code', nome: 'Code', versao: '1.90', abre_na_linha: true }],
  kl_update_state: {
    versao_atual: '9.8.7', status: { tipo: 'atualizado' }, ultima_verificacao_ms: null, verificar: true,
    automatico: false, avisar: true, pode_instalar: false, aviso: null, site: 'https://kelvaro.app', seq: 5,
  },
  kl_set_login: escrever,
  kl_set_login_minimizado: escrever,
  kl_set_update_check: escrever,
  kl_open_prefs_window: null,
});
const enviados = [];
window.__VITRAL__.event.emit = (nome, payload) => {
  enviados.push({ nome, payload });
  return Promise.resolve();
};
const settings = await import(urlDoModulo('funcionalidades/settings/settings.js'));
const atualizacoes = await import(urlDoModulo('funcionalidades/settings/settings-atualizacoes.js'));
const preferencias = await import(urlDoModulo('nucleo/preferencias.js'));
await ligarFuncionalidades([
  'folding', 'tema', 'sumario', 'settings', 'marcas', 'doc-view', 'abas', 'editor-externo', 'edicao',
]);
// As the boot does in every window with the host: the editor launcher
// fills the editor section.
settings.setupPrefsDoHost();
(await import(urlDoModulo('funcionalidades/editor-externo/editor-externo.js'))).setupAbrirNoEditor();
await assentar();

const $ = (id) => document.getElementById(id);
const marcado = (id) => $(id).getAttribute('aria-checked');
const itemMarcado = (pref) =>
  [...document.querySelectorAll(`[data-pref="${pref}"] .seg-item`)].filter((b) => b.classList.contains('is-on')).map((b) => b.dataset.value);

test('the window takes over the page at the asked category; an unknown one gives Appearance', () => {
  assert.ok(document.body.classList.contains('modo-prefs'));
  assert.ok(!document.documentElement.classList.contains('prefs-carregando'));
  assert.equal($('settingsPanel').hidden, false);
  assert.equal(document.title, 'Configurações');
  assert.equal($('prefsSistema').hidden, false);
  assert.equal($('prefsAparencia').hidden, true);
  assert.equal(document.querySelector('.prefs-cat[data-cat="sistema"]').getAttribute('aria-selected'), 'true');
  assert.equal(settings.categoriaPedida('xyz'), 'aparencia');
  assert.equal(settings.categoriaPedida(null), 'aparencia');
  assert.equal(settings.categoriaPedida('impressao'), 'impressao');
  // The host's kl://prefs-cat, heard by this window only.
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://prefs-cat');
  assert.deepEqual(ouvinte.options, { target: 'main' });
  ouvinte.handler({ payload: 'atualizacoes' });
  assert.equal($('prefsAtualizacoes').hidden, false);
  ouvinte.handler({ payload: 'nada' });
  assert.equal($('prefsAparencia').hidden, false);
  assert.equal([...document.querySelectorAll('.prefs-pane')].filter((p) => !p.hidden).length, 1);
});

test('rows of this system: macOS-only rows hidden, the Linux login tooltips, the version shown', () => {
  assert.equal($('setSystemSec').hidden, false);
  assert.equal($('setLogin').hidden, false);
  for (const id of ['setDock', 'setMenubar', 'setQuitOnLastClose']) assert.equal($(id).hidden, true, id);
  assert.equal($('setLogin').title, 'Abre o Kelvaro automaticamente ao entrar na sessão.');
  assert.match($('setLogin').getAttribute('data-i18n-attr'), /settings\.login\.title\.linux/);
  assert.equal($('appVersion').textContent, '9.8.7');
  assert.equal($('setVersionRow').hidden, false);
  assert.equal(document.querySelector('.prefs-cat[data-cat="atualizacoes"]').hidden, false);
});

test('the host switches are drawn from their table, in its order, each under its section with its texts', async () => {
  const { PREFS_DO_HOST } = await import(urlDoModulo('nucleo/keys.js'));
  const { tr } = await import(urlDoModulo('nucleo/i18n.js'));
  const linhas = PREFS_DO_HOST.filter((p) => p.linha);
  for (const p of linhas) {
    const l = p.linha;
    const el = $(l.id);
    assert.equal(el.parentElement.id, l.secao, l.id);
    assert.equal(el.dataset.pref, p.chave);
    assert.equal(el.getAttribute('role'), 'switch');
    assert.equal(el.classList.contains('set-sub'), !!l.sub, l.id);
    assert.ok(el.querySelector('.switch-track[aria-hidden="true"] > .switch-thumb'), l.id);
    assert.equal(el.lastElementChild.textContent, tr(l.rotulo));
    if (l.nota) {
      assert.equal(el.nextElementSibling.id, l.nota.id);
      if (l.nota.texto) assert.equal(el.nextElementSibling.textContent, tr(l.nota.texto));
    }
  }
  assert.equal($('setDock').title, 'Mostra o ícone do Kelvaro no Dock enquanto ele está aberto.');
  assert.deepEqual([...$('setSystemSec').children].map((b) => b.id), ['setLogin', 'setLoginMin', 'setDock', 'setMenubar']);
  assert.deepEqual([...$('setQuitSec').children].map((b) => b.id), ['setCloseOnLastTab', 'setQuitOnLastClose']);
  assert.deepEqual(
    [...$('setUpdatePrefsSec').children].map((b) => b.id),
    ['setUpdateCheck', 'updCheckHint', 'setUpdateAuto', 'updAutoHint', 'setUpdateNotify', 'updNotifyHint'],
  );
  assert.deepEqual([...$('setEditorSec').children].slice(-2).map((b) => b.id), ['setEditorAsk', 'setEditorProject']);
});

test('the column moves with the arrow keys, without wrapping', () => {
  const cats = [...document.querySelectorAll('.prefs-cat')];
  settings.irParaCategoria('aparencia');
  const tecla = (key) => document.activeElement.dispatchEvent(new window.KeyboardEvent('keydown', { key, bubbles: true }));
  cats[0].focus();
  tecla('ArrowUp');
  assert.equal(settings.categoriaSelecionada(), 'aparencia');
  tecla('ArrowDown');
  assert.equal(settings.categoriaSelecionada(), 'leitura');
  tecla('End');
  assert.equal(settings.categoriaSelecionada(), 'ajuda');
  assert.equal(document.activeElement, cats.at(-1));
  assert.deepEqual(cats.map((b) => b.tabIndex).filter((t) => t === 0).length, 1);
});

test('page rows write through their owners, store and broadcast; the panel mirrors every value', () => {
  enviados.length = 0;
  $('setWrap').click();
  assert.equal(preferencias.wrapOn, false);
  assert.equal(marcado('setWrap'), 'false');
  document.querySelector('[data-pref="kl-theme"] [data-value="light"]').click();
  assert.deepEqual(itemMarcado('kl-theme'), ['light']);
  assert.equal(document.documentElement.getAttribute('data-theme'), 'light');
  document.querySelector('[data-pref="kl-print-size"] [data-value="A4"]').click();
  assert.deepEqual(
    enviados.map((e) => [e.payload.chave, e.payload.valor]),
    [['kl-wrap', 'off'], ['kl-theme', 'light'], ['kl-print-size', 'A4']],
  );
  assert.equal(localStorage.getItem('kl-print-size'), 'A4');
  // ArrowRight on the last item goes round to the first.
  const ultimo = document.querySelector('[data-pref="kl-print-size"] [data-value="letter"]');
  ultimo.click();
  ultimo.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
  assert.deepEqual(itemMarcado('kl-print-size'), ['auto']);
  // The margin: clamped, and written only on change.
  const margem = $('setPrintMargin');
  margem.value = '80';
  margem.dispatchEvent(new window.Event('input', { bubbles: true }));
  assert.equal(localStorage.getItem('kl-print-margin'), null);
  margem.dispatchEvent(new window.Event('change', { bubbles: true }));
  assert.equal(localStorage.getItem('kl-print-margin'), '50');
  assert.equal(margem.value, '50');
  margem.value = '';
  margem.dispatchEvent(new window.Event('change', { bubbles: true }));
  assert.equal(localStorage.getItem('kl-print-margin'), '12');
});

test('thumbnails: built once under their control, the current value highlighted, switches captioned', () => {
  settings.syncSettings();
  settings.syncSettings();
  assert.equal(document.querySelectorAll('.thumbs[data-thumbs="kl-wrap"]').length, 1);
  assert.equal($('setWrap').nextElementSibling.dataset.thumbs, 'kl-wrap');
  const faixa = document.querySelector('.thumbs[data-thumbs="kl-wrap"]');
  assert.equal(faixa.getAttribute('aria-hidden'), 'true');
  assert.deepEqual([...faixa.children].map((c) => [c.dataset.value, c.classList.contains('is-on')]), [['off', true], ['on', false]]);
  assert.deepEqual([...faixa.querySelectorAll('.thumb-leg')].map((l) => l.textContent), ['Desligado', 'Ligado']);
  // A choice group's strip sits after its row; its pictures have no caption.
  const tema = document.querySelector('.thumbs[data-thumbs="kl-theme"]');
  assert.equal(tema.previousElementSibling.querySelector('[data-pref]').dataset.pref, 'kl-theme');
  assert.equal(tema.querySelectorAll('.thumb-leg').length, 0);
  assert.equal(tema.querySelector('.thumb.is-on').dataset.value, 'light');
  // A click on a picture changes nothing.
  faixa.querySelector('[data-value="on"]').click();
  assert.equal(preferencias.wrapOn, false);
});

test('host switches: start at login moves at once, and greys or frees the minimised row', async () => {
  assert.equal(marcado('setLogin'), 'false');
  assert.equal(marcado('setLoginMin'), 'true', 'greyed out but showing its value');
  assert.equal($('setLoginMin').disabled, true);
  $('setLoginMin').click();
  assert.equal(escritas.length, 0, 'a greyed row sends nothing');
  $('setLogin').click();
  assert.equal(marcado('setLogin'), 'true');
  assert.equal($('setLoginMin').disabled, false);
  assert.equal(marcado('setLoginMin'), 'true');
  assert.deepEqual(escritas.map((e) => e.args), [{ valor: true }]);
  escritas.shift().resolver(null);
  await assentar();
  assert.equal(marcado('setLogin'), 'true');
});

test('a refused host switch puts back only its own key and says why', async () => {
  $('klNote') && ($('klNote').textContent = '');
  // Minimised off (sent), then login off (sent); the host refuses the
  // first after accepting the second.
  $('setLoginMin').click();
  $('setLogin').click();
  assert.deepEqual(escritas.map((e) => e.args), [{ valor: false }, { valor: false }]);
  const [minimizado, login] = escritas.splice(0);
  login.resolver(null);
  await assentar();
  minimizado.rejeitar('O sistema recusou: disco cheio');
  await assentar();
  assert.equal(marcado('setLogin'), 'false', 'the accepted change stays');
  assert.equal(marcado('setLoginMin'), 'true', 'the refused one is back');
  assert.match($('klNote').textContent, /disco cheio/);
});

test('updates section: hints, status and action from the state; a late state is dropped; a refused switch rolls back', async () => {
  assert.equal($('setUpdatePrefsSec').hidden, false);
  assert.equal($('updStatus').textContent, 'Você está na versão mais recente (9.8.7).');
  assert.equal($('updAutoHint').textContent, 'Nesta instalação, a versão nova é baixada pelo site.');
  assert.equal($('setUpdateAuto').disabled, true, 'this copy cannot install');
  assert.equal($('updLastCheck').textContent, 'Ainda não verificado');
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://update');
  ouvinte.handler({ payload: { versao_atual: '9.8.7', status: { tipo: 'disponivel', versao: '10.0' }, verificar: true, pode_instalar: false, seq: 7 } });
  assert.equal($('updStatus').textContent, 'Versão 10.0 disponível');
  assert.equal($('updAction').hidden, false);
  assert.equal($('updAction').textContent, 'Baixar no site');
  ouvinte.handler({ payload: { versao_atual: '9.8.7', status: { tipo: 'verificando' }, verificar: true, seq: 6 } });
  assert.equal($('updStatus').textContent, 'Versão 10.0 disponível', 'seq 6 came after 7');
  ouvinte.handler({ payload: { versao_atual: '9.8.7', status: { tipo: 'verificando' }, verificar: true, avisar: true, seq: 8 } });
  assert.equal($('updCheckNow').disabled, true);

  $('setUpdateCheck').click();
  assert.equal(marcado('setUpdateCheck'), 'false');
  assert.equal($('setUpdateNotify').disabled, true);
  assert.equal($('updNotifyHint').textContent, 'Depende de “Verificar atualizações”, que está desligado.');
  escritas.shift().rejeitar('gravação recusada');
  await assentar();
  assert.equal(marcado('setUpdateCheck'), 'true');
  assert.equal($('setUpdateNotify').disabled, false);
  assert.equal(atualizacoes.estadoDaAtualizacao().verificar, true);
});

test('values from other windows: appliers repaint without writing back; print keys are read again', () => {
  enviados.length = 0;
  localStorage.setItem('kl-print-margin', '20');
  assert.equal(settings.receberPrefDoBarramento({ chave: 'kl-print-margin', valor: '20', origem: 'B', seq: 1 }), true);
  assert.equal($('setPrintMargin').value, '20');
  assert.equal(settings.receberPrefDoBarramento({ chave: 'kl-theme', valor: 'dark', origem: 'B', seq: 1 }), true);
  assert.deepEqual(itemMarcado('kl-theme'), ['dark']);
  settings.receberPrefDoBarramento({ chave: 'kl-theme', valor: 'azul', origem: 'B', seq: 2 });
  assert.deepEqual(itemMarcado('kl-theme'), ['dark']);
  settings.receberPrefDoBarramento({ chave: 'kl-wrap', valor: 'on', origem: 'B', seq: 1 });
  assert.equal(marcado('setWrap'), 'true');
  settings.receberPrefDoBarramento({ chave: 'kl-login', valor: 'off', origem: 'B', seq: 1 });
  assert.equal(marcado('setLogin'), 'false');
  assert.deepEqual(enviados, [], 'nothing stored again or sent');
});

test('the editor section lists what the host found, and the stored switches', () => {
  const itens = [...document.querySelectorAll('#setEditorList .editor-item')];
  assert.deepEqual(itens.map((b) => b.dataset.id), ['code']);
  assert.equal(itens[0].querySelector('.editor-item-det').textContent, '1.90 · Abre na linha: sim');
  assert.equal($('setEditorEmpty').hidden, true);
  assert.equal(marcado('setEditorAsk'), 'true');
  assert.equal(marcado('setEditorProject'), 'false');
});

test('the gear does nothing in the preferences window itself', async () => {
  ponte.chamadas.length = 0;
  await settings.toggleSettings();
  assert.deepEqual(ponte.comandos(), []);
});

test('the last check: a time far past what a date holds reads as never checked', () => {
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://update');
  const enviar = (ultima_verificacao_ms, seq) =>
    ouvinte.handler({ payload: { versao_atual: '9.8.7', status: { tipo: 'atualizado' }, verificar: true, ultima_verificacao_ms, seq } });
  const ms = Date.UTC(2026, 0, 2, 15, 30);
  enviar(ms, 1000);
  assert.equal(
    $('updLastCheck').textContent,
    'Última verificação: ' + new Intl.DateTimeFormat('pt-BR', { dateStyle: 'medium', timeStyle: 'short' }).format(ms),
  );
  // The host saturates at the largest unsigned 64-bit value.
  enviar(18446744073709551615, 1001);
  assert.equal($('updLastCheck').textContent, 'Ainda não verificado');
});
