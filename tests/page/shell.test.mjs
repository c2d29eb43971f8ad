import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';
import { lerApp, APP, urlDoModulo } from './ambiente.mjs';

const html = lerApp('index.html');
const { document } = new JSDOM(html).window;
const porId = (id) => document.getElementById(id);

// The policy is written once, in package.json; the build keeps the meta tag
// in step with it.
const POLITICA = JSON.parse(readFileSync(new URL('../../package.json', import.meta.url), 'utf8'))
  .contentSecurityPolicy.join('; ');

// Every static element that a module or the style sheet looks up.
const CONTRATO = `
  hljsTheme
  docFile zoomOut zoomValue zoomIn findBtn printBtn settingsBtn btnOpenFolder btnOpen
  settingsPanel prefsAparencia prefsLeitura prefsArquivos prefsSistema prefsAtualizacoes prefsImpressao
  prefsAtalhos prefsAjuda setThemeLabel setCodeLabel setWrap setImages setUrlLinks setFileLinks setOutline
  setTreeFiles setTreeOpen setOpenSec setOpenLabel setMarksSec setMarksClearAll setEditorSec setEditorTitle
  setEditorList setEditorEmpty setEditorOther setEditorRefresh setEditorTest
  setEditSec setEditEnable negadosLista setEditBackups setQuitSec setCloseOnLastTab
  setSystemSec setAssocSec assocList setUpdatePrefsSec setUpdateStatusSec updStatus updAction
  updLastCheck updCheckNow setPrintSec setPrintMargin setPrintMarginLabel setPrintSizeLabel setPrintOrientLabel
  setPrintName setPrintPath setPrintStamp setPrintPage shortcutsList shortcutsReset setVersionRow appVersion
  manualLink
  tabbar printHead printFoot tree treeSort treeClose treeBody treeResizer scroller shell dropzone formatsLink
  recents recentsClear recentsList outline outlineTabs outlineTabToc outlineTabMarks outlineClose outlineToc
  outlineList marksPanel marksAviso marksList marksEmpty marksOrphans marksOrphansTitle marksOrphansHint
  marksOrphansList marksTodos outlineResizer
  findbar findInput findCount findImgWarn findPrev findNext findClose findResults findSecFiles findFilesCount
  findFilesList findSecTabs findTabsCount findTabsList findSecDoc findDocCount findDocList outlineScrim
  treeHandle outlineHandle dropOverlay formatsDialog formatsCount formatsClose formatsList treeFindDialog
  treeFindCount treeFindClose treeFindSort treeFindOnlyDirs treeFindClear klNote fileInput
`.split(/\s+/).filter(Boolean);

const ESCONDIDOS = `
  docFile printBtn btnOpenFolder settingsPanel prefsLeitura prefsArquivos prefsSistema prefsAtualizacoes
  prefsImpressao prefsAtalhos prefsAjuda setOpenSec setMarksSec setEditorSec setEditorEmpty setEditSec
  setEditBackups setQuitSec setSystemSec setAssocSec setUpdatePrefsSec setUpdateStatusSec updAction
  setVersionRow tabbar printHead printFoot tree recents outlineTabs outlineTabMarks marksPanel marksAviso
  marksEmpty marksOrphans findbar findImgWarn findResults findSecFiles findSecTabs findSecDoc treeHandle
  outlineHandle fileInput
`.split(/\s+/).filter(Boolean);

const VISIVEIS = `
  btnOpen zoomOut zoomValue zoomIn findBtn settingsBtn prefsAparencia setPrintSec scroller shell dropzone
  outline outlineToc outlineScrim dropOverlay klNote
`.split(/\s+/).filter(Boolean);

// The two classic scripts that must run before any module, then the page's
// modules, boot.js last. Importing a module does nothing, so the order is for
// the reader: the bridge and the core first, then the features. The
// renderers' libraries are not among them: the page loads them when a
// document first needs them.
const SCRIPTS = `
  boot-errors.js boot-prefs.js
  nucleo/i18n.js nucleo/dom.js nucleo/keys.js nucleo/ganchos.js ponte/ponte.js nucleo/estado.js nucleo/preferencias.js nucleo/notas.js bibliotecas/catalog.js bibliotecas/caminhos.js bibliotecas/render-md.js bibliotecas/render-source.js
  funcionalidades/abas/abas.js funcionalidades/tabs-drag/tabs-drag.js funcionalidades/doc-view/doc-view.js funcionalidades/menu-nativo/menu-nativo.js funcionalidades/fila-de-abertura/fila-de-abertura.js funcionalidades/leitura/leitura.js funcionalidades/soltar/soltar.js funcionalidades/seletores/seletores.js funcionalidades/tree/tree.js funcionalidades/links/links.js funcionalidades/copiar/copiar.js funcionalidades/area-do-documento/area-do-documento.js
  funcionalidades/arrasto-da-pagina/arrasto-da-pagina.js funcionalidades/menu-de-contexto/menu-de-contexto.js funcionalidades/find/find.js funcionalidades/sumario/sumario.js funcionalidades/tema/tema.js bibliotecas/miniaturas.js funcionalidades/settings/settings-atualizacoes.js
  funcionalidades/settings/settings-editor.js funcionalidades/settings/settings.js funcionalidades/chrome/chrome.js funcionalidades/folding/folding.js bibliotecas/abrir-editor.js funcionalidades/editor-externo/editor-externo.js bibliotecas/impressao.js funcionalidades/imprimir/imprimir.js bibliotecas/line-diff.js funcionalidades/marcas/marcas.js
  funcionalidades/edicao/edicao.js bibliotecas/atualizacao-regras.js funcionalidades/atualizacao-aviso/atualizacao-aviso.js topo/montar-pagina.js topo/boot.js
`.split(/\s+/).filter(Boolean);

test('every id of the element contract exists exactly once, and no id repeats', () => {
  for (const id of CONTRATO) {
    assert.equal(document.querySelectorAll(`[id="${id}"]`).length, 1, id);
  }
  const todos = [...document.querySelectorAll('[id]')].map((el) => el.id);
  assert.equal(new Set(todos).size, todos.length, 'repeated id');
});

// The host's switches are drawn from their table into sections the shell
// holds; the shell has no markup of its own for them.
test('every host switch has its section in the shell, and no markup there', async () => {
  const { PREFS_DO_HOST } = await import(urlDoModulo('nucleo/keys.js'));
  const linhas = PREFS_DO_HOST.filter((p) => p.linha).map((p) => p.linha);
  assert.ok(linhas.length > 0);
  for (const l of linhas) {
    assert.ok(porId(l.secao)?.classList.contains('set-sec'), l.secao);
    for (const id of [l.id, l.nota?.id].filter(Boolean)) assert.equal(porId(id), null, id);
  }
});

test('the shell carries no inline script, style or handler', () => {
  for (const s of document.querySelectorAll('script')) {
    assert.ok(s.getAttribute('src'), 'script without src');
    assert.equal(s.textContent.trim(), '', s.getAttribute('src'));
  }
  assert.equal(document.querySelectorAll('style, [style]').length, 0);
  for (const el of document.querySelectorAll('*')) {
    for (const { name, value } of el.attributes) {
      assert.ok(!/^on/i.test(name), `${el.tagName}#${el.id} ${name}`);
      assert.ok(!/^\s*javascript:/i.test(value), `${el.tagName}#${el.id} ${name}`);
    }
  }
});

test('the head: policy first, icons, the two classic boot scripts, the sheets, then the scripts', () => {
  const head = [...document.head.children];
  const resumo = head.map((el) => {
    if (el.tagName === 'META') {
      if (el.hasAttribute('charset')) return 'charset';
      return el.getAttribute('name') || el.getAttribute('http-equiv');
    }
    if (el.tagName === 'LINK') return `${el.getAttribute('rel')} ${el.getAttribute('href')}${el.media ? ' ' + el.media : ''}`;
    if (el.tagName === 'SCRIPT') return 'script';
    return el.tagName.toLowerCase();
  });
  const scripts = resumo.filter((r) => r === 'script').length;
  assert.deepEqual(resumo.slice(0, 8), [
    'charset',
    'viewport',
    'Content-Security-Policy',
    'title',
    'icon icons/favicon.ico',
    'apple-touch-icon icons/apple-touch-icon.png',
    'manifest icons/site.webmanifest',
    'theme-color',
  ]);
  assert.deepEqual(resumo.slice(8, 13), [
    'script',
    'script',
    'stylesheet vendor/highlight-github-dark.min.css',
    'stylesheet vendor/highlight-github.min.css print',
    'stylesheet styles.css',
  ]);
  assert.deepEqual(resumo.slice(13), Array(scripts - 2).fill('script'));

  assert.equal(document.documentElement.lang, 'pt-BR');
  assert.equal(document.querySelector('meta[http-equiv]').getAttribute('content'), POLITICA);
  assert.equal(
    document.querySelector('meta[name=viewport]').getAttribute('content'),
    'width=device-width, initial-scale=1.0, viewport-fit=cover',
  );
  assert.equal(document.title, 'Kelvaro');
  assert.equal(document.querySelector('link[rel=icon]').getAttribute('sizes'), '16x16 32x32 48x48');
  assert.equal(document.querySelector('meta[name=theme-color]').getAttribute('content'), '#4152b6');
  assert.equal(porId('hljsTheme').getAttribute('href'), 'vendor/highlight-github-dark.min.css');
});

test('the classic boot scripts come first, then the one module the page starts from', () => {
  const scripts = [...document.querySelectorAll('script')];
  assert.deepEqual(scripts.map((s) => s.getAttribute('src')), SCRIPTS);
  for (const s of scripts) {
    const src = s.getAttribute('src');
    if (src.startsWith('boot-errors') || src.startsWith('boot-prefs')) {
      assert.ok(!s.hasAttribute('type') && !s.defer && !s.async, src);
    } else {
      assert.equal(s.type, 'module', src);
    }
    assert.ok(existsSync(fileURLToPath(new URL(src, APP))), src);
  }
});

test('the body regions, in order, with the ones the preferences mode hides as direct children', () => {
  const filhos = [...document.body.children].map((el) => el.id || '.' + el.classList[0]);
  assert.deepEqual(filhos, [
    '.glow', '.header', 'settingsPanel', 'tabbar', 'printHead', '.workspace', 'printFoot', 'findbar',
    'outlineScrim', 'treeHandle', 'outlineHandle', 'dropOverlay', 'formatsDialog', 'treeFindDialog',
    'klNote', 'fileInput',
  ]);
  const workspace = document.querySelector('body > .workspace');
  assert.deepEqual([...workspace.children].map((el) => el.id), ['tree', 'scroller', 'outline']);
  assert.equal(porId('shell').parentElement, porId('scroller'));
  assert.deepEqual([...porId('shell').children].map((el) => el.id), ['dropzone', 'recents']);
  assert.equal(porId('formatsLink').closest('#dropzone'), porId('dropzone'));
});

test('initial visibility of the contract elements', () => {
  for (const id of ESCONDIDOS) assert.ok(porId(id).hidden, `${id} should start hidden`);
  for (const id of VISIVEIS) assert.ok(!porId(id).hidden, `${id} should start visible`);
});

test('panel: categories pair with their panes and every control names its preference', () => {
  const categorias = [...document.querySelectorAll('.prefs-nav .prefs-cat')];
  assert.deepEqual(
    categorias.map((c) => c.dataset.cat),
    ['aparencia', 'leitura', 'arquivos', 'sistema', 'atualizacoes', 'impressao', 'atalhos', 'ajuda'],
  );
  categorias.forEach((c, i) => {
    const painel = porId(c.getAttribute('aria-controls'));
    assert.equal(painel.dataset.cat, c.dataset.cat);
    assert.equal(painel.getAttribute('role'), 'tabpanel');
    assert.equal(painel.firstElementChild.className, 'prefs-title');
    assert.equal(c.getAttribute('role'), 'tab');
    assert.equal(c.getAttribute('aria-selected'), String(i === 0));
    assert.equal(c.getAttribute('tabindex'), i === 0 ? '0' : '-1');
    assert.equal(painel.classList.contains('is-on'), i === 0);
    assert.ok(c.querySelector('.prefs-cat-ico[aria-hidden="true"]'));
  });

  for (const s of document.querySelectorAll('#settingsPanel .set-switch')) {
    assert.equal(s.getAttribute('role'), 'switch', s.id);
    assert.equal(s.getAttribute('type'), 'button', s.id);
    assert.ok(s.querySelector('.switch-track[aria-hidden="true"] > .switch-thumb'), s.id);
    assert.equal(s.hasAttribute('data-pref'), s.id !== 'setEditEnable', s.id);
  }
  assert.equal(porId('setEditEnable').getAttribute('aria-checked'), 'false');

  const escolhas = {
    'kl-theme': ['sistema', 'light', 'dark'],
    'kl-code-theme': ['auto', 'light', 'dark'],
    'kl-open-target': ['tab', 'window'],
    'kl-print-size': ['auto', 'A4', 'letter'],
    'kl-print-orient': ['auto', 'portrait', 'landscape'],
  };
  const grupos = [...document.querySelectorAll('#settingsPanel .seg')];
  assert.deepEqual(grupos.map((g) => g.dataset.pref).sort(), Object.keys(escolhas).sort());
  for (const g of grupos) {
    assert.equal(g.getAttribute('role'), 'radiogroup');
    assert.ok(porId(g.getAttribute('aria-labelledby')), g.dataset.pref);
    const itens = [...g.children];
    assert.deepEqual(itens.map((b) => b.dataset.value), escolhas[g.dataset.pref]);
    for (const b of itens) assert.ok(b.classList.contains('seg-item') && b.getAttribute('role') === 'radio');
  }
  const margem = porId('setPrintMargin');
  assert.deepEqual(
    ['type', 'min', 'max', 'step', 'data-pref'].map((a) => margem.getAttribute(a)),
    ['number', '0', '50', '1', 'kl-print-margin'],
  );
  assert.equal(porId(margem.getAttribute('aria-labelledby')), porId('setPrintMarginLabel'));
});

test('the logo is decorative and its ids cannot clash with a document\'s SVG', () => {
  const svg = document.querySelector('.logo .logo-mark');
  assert.equal(svg.getAttribute('aria-hidden'), 'true');
  assert.equal(svg.getAttribute('focusable'), 'false');
  assert.equal(svg.getAttribute('viewBox'), '0 0 1024 1024');
  const ids = [...svg.querySelectorAll('[id]')].map((el) => el.id);
  assert.ok(ids.length >= 2);
  for (const id of ids) assert.match(id, /^kl[A-Z]/);
  assert.equal(svg.nextElementSibling.textContent, 'Kelvaro');
});

test('a few attributes that modules and assistive technology rely on', () => {
  const zoom = porId('zoomValue');
  assert.deepEqual(
    ['type', 'inputmode', 'autocomplete', 'spellcheck', 'value'].map((a) => zoom.getAttribute(a)),
    ['text', 'numeric', 'off', 'false', '100%'],
  );
  assert.ok(zoom.classList.contains('icon-btn') && zoom.classList.contains('zoom-val'));
  assert.equal(zoom.closest('.zoom').getAttribute('role'), 'group');
  for (const id of ['findBtn', 'settingsBtn']) {
    assert.equal(porId(id).getAttribute('aria-haspopup'), 'dialog');
    assert.equal(porId(id).getAttribute('aria-expanded'), 'false');
  }
  assert.equal(porId('settingsPanel').getAttribute('role'), 'dialog');
  assert.equal(porId('klNote').getAttribute('role'), 'status');
  assert.equal(porId('findbar').getAttribute('role'), 'search');
  assert.equal(porId('findCount').getAttribute('aria-live'), 'polite');
  assert.equal(porId('scroller').getAttribute('tabindex'), '-1');
  assert.equal(porId('dropzone').getAttribute('role'), 'button');
  assert.equal(porId('dropzone').getAttribute('tabindex'), '0');
  assert.equal(porId('fileInput').type, 'file');
  assert.ok(porId('fileInput').multiple);
  assert.equal(porId('outlineTabToc').getAttribute('aria-controls'), 'outlineToc');
  assert.equal(porId('outlineTabMarks').getAttribute('aria-controls'), 'marksPanel');
  assert.equal(porId('outlineTabMarks').getAttribute('tabindex'), '-1');
  for (const id of ['findFilesList', 'findTabsList', 'findDocList']) {
    assert.equal(porId(id).getAttribute('role'), 'listbox');
  }
  assert.deepEqual(
    [...porId('treeFindSort').options].map((o) => o.value),
    ['name', 'name-desc', 'ext'],
  );
  assert.equal(porId('formatsDialog').tagName, 'DIALOG');
  assert.equal(porId('treeFindDialog').className, 'formats tree-find');
  for (const id of ['printHead', 'printFoot', 'treeResizer', 'outlineResizer']) {
    assert.equal(porId(id).getAttribute('aria-hidden'), 'true', id);
  }
});
