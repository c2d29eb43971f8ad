import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, assentar } from './ambiente.mjs';

montarPagina();
const dom = await import(urlDoModulo('nucleo/dom.js'));
const { KL_KEYS } = await import(urlDoModulo('nucleo/keys.js'));
const {
  ancorarAbaixoDaBarra,
  ligarAlcaDeLargura,
  perguntarNoApp,
  perguntaAberta,
  prenderTab,
  ehTeclaDeIme,
  SIDEBAR_W_MIN,
  SIDEBAR_W_MAX,
} = dom;

const raiz = () => document.documentElement;

function definirAltura(h) {
  Object.defineProperty(window, 'innerHeight', { value: h, configurable: true, writable: true });
}

function porBarra(retangulo, { filhaDoShell = true } = {}) {
  document.querySelectorAll('.doc-meta').forEach((b) => b.remove());
  if (!retangulo) return null;
  const barra = document.createElement('div');
  barra.className = 'doc-meta';
  barra.getBoundingClientRect = () => ({ top: retangulo.bottom - retangulo.height, left: 0, right: 0, width: 0, ...retangulo });
  const pai = filhaDoShell ? dom.shell : document.body;
  pai.prepend(barra);
  return barra;
}

beforeEach(() => {
  document.querySelectorAll('.popover-confirma').forEach((c) => c.remove());
  raiz().style.removeProperty('--tree-w');
  raiz().style.removeProperty('--outline-w');
  localStorage.clear();
});

test('the shared elements are the shell\'s own', () => {
  for (const nome of ['shell', 'scroller', 'docFile', 'tabbar', 'printBtn']) {
    assert.equal(dom[nome], document.getElementById(nome), nome);
  }
  assert.equal(SIDEBAR_W_MIN, 180);
  assert.equal(SIDEBAR_W_MAX, 640);
});

test('a box is anchored under the document bar, or at a fifth of the window without one', () => {
  const casos = [
    // window height, bar (or none), expected top and maximum height
    [800, { bottom: 300, height: 40 }, '308px', '484px'],
    [800, null, '160px', '632px'],
    [800, { bottom: 120.2, height: 40 }, '160px', '632px'],
    [800, { bottom: 300, height: 0 }, '160px', '632px'],
    [800, { bottom: -5, height: 40 }, '160px', '632px'],
    [100, null, '20px', '120px'],
    [100, { bottom: 90, height: 30 }, '98px', '120px'],
  ];
  for (const [altura, barra, topo, maximo] of casos) {
    definirAltura(altura);
    porBarra(barra);
    const caixa = document.body.appendChild(document.createElement('div'));
    const soltar = ancorarAbaixoDaBarra(caixa);
    assert.equal(caixa.style.top, topo, JSON.stringify([altura, barra]));
    assert.equal(caixa.style.maxHeight, maximo, JSON.stringify([altura, barra]));
    soltar();
    caixa.remove();
  }
  definirAltura(800);
  porBarra({ bottom: 300, height: 40 }, { filhaDoShell: false });
  const caixa = document.body.appendChild(document.createElement('div'));
  ancorarAbaixoDaBarra(caixa)();
  assert.equal(caixa.style.top, '160px', 'only a bar that is a child of the document area counts');
  caixa.remove();
  porBarra(null);
});

test('the anchoring follows resizes and scrolls until detached or until the box leaves', () => {
  definirAltura(800);
  porBarra(null);
  const caixa = document.body.appendChild(document.createElement('div'));
  const soltar = ancorarAbaixoDaBarra(caixa);
  assert.equal(caixa.style.top, '160px');

  definirAltura(500);
  window.dispatchEvent(new window.Event('resize'));
  assert.equal(caixa.style.top, '100px');

  porBarra({ bottom: 200, height: 30 });
  dom.scroller.dispatchEvent(new window.Event('scroll'));
  assert.equal(caixa.style.top, '208px');

  soltar();
  definirAltura(800);
  window.dispatchEvent(new window.Event('resize'));
  assert.equal(caixa.style.top, '208px');

  const outra = document.body.appendChild(document.createElement('div'));
  ancorarAbaixoDaBarra(outra);
  outra.remove();
  window.dispatchEvent(new window.Event('resize'));
  definirAltura(300);
  window.dispatchEvent(new window.Event('resize'));
  assert.equal(outra.style.top, '208px', 'a box gone from the document is no longer moved');
  caixa.remove();
  porBarra(null);
});

test('a stored sidebar width is applied only within the limits', () => {
  const casos = [
    ['300', '300px'],
    ['180', '180px'],
    ['640', '640px'],
    ['179', ''],
    ['641', ''],
    ['largo', ''],
    [null, ''],
  ];
  for (const [guardada, esperado] of casos) {
    raiz().style.removeProperty('--tree-w');
    if (guardada === null) localStorage.removeItem('kl-tree-w');
    else localStorage.setItem('kl-tree-w', guardada);
    ligarAlcaDeLargura({ alca: null, painel: null, chave: 'kl-tree-w', prop: '--tree-w', min: 180, max: 640, lado: 'direita' });
    assert.equal(raiz().style.getPropertyValue('--tree-w'), esperado, String(guardada));
  }
});

function alcaEPainel(retangulo) {
  const alca = document.createElement('div');
  const painel = document.createElement('nav');
  painel.getBoundingClientRect = () => retangulo;
  document.body.append(alca, painel);
  return { alca, painel };
}

const ponteiro = (tipo, x = 0) => new window.MouseEvent(tipo, { clientX: x, bubbles: true, cancelable: true });

test('dragging the handle clamps the width and stores it when the drag ends', () => {
  const casos = [
    // side, panel rectangle, pointer x, expected width
    ['direita', { left: 100, right: 356 }, 400, 300],
    ['direita', { left: 100, right: 356 }, 150, 180],
    ['direita', { left: 100, right: 356 }, 1000, 640],
    ['esquerda', { left: 700, right: 1000 }, 650.4, 350],
    ['esquerda', { left: 700, right: 1000 }, 100, 640],
    ['esquerda', { left: 700, right: 1000 }, 990, 180],
  ];
  for (const [lado, retangulo, x, largura] of casos) {
    localStorage.clear();
    const { alca, painel } = alcaEPainel(retangulo);
    ligarAlcaDeLargura({ alca, painel, chave: 'kl-outline-w', prop: '--outline-w', min: 180, max: 640, lado });
    const descida = ponteiro('pointerdown');
    alca.dispatchEvent(descida);
    assert.ok(descida.defaultPrevented);
    window.dispatchEvent(ponteiro('pointermove', x));
    assert.equal(raiz().style.getPropertyValue('--outline-w'), largura + 'px');
    window.dispatchEvent(ponteiro('pointerup'));
    assert.equal(localStorage.getItem('kl-outline-w'), String(largura));
    alca.remove();
    painel.remove();
  }
});

test('every way a drag can end stores the width once and leaves no listener behind', () => {
  for (const fim of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    localStorage.clear();
    const { alca, painel } = alcaEPainel({ left: 0, right: 250 });
    ligarAlcaDeLargura({ alca, painel, chave: 'kl-tree-w', prop: '--tree-w', min: 180, max: 640, lado: 'direita' });
    alca.dispatchEvent(ponteiro('pointerdown'));
    window.dispatchEvent(ponteiro('pointermove', 260));
    window.dispatchEvent(ponteiro(fim));
    assert.equal(localStorage.getItem('kl-tree-w'), '260', fim);
    window.dispatchEvent(ponteiro('pointermove', 500));
    assert.equal(raiz().style.getPropertyValue('--tree-w'), '260px', `${fim}: hovering no longer resizes`);
    localStorage.clear();
    window.dispatchEvent(ponteiro('pointerup'));
    assert.equal(localStorage.getItem('kl-tree-w'), null, `${fim}: nothing stored twice`);
    alca.remove();
    painel.remove();
  }
});

test('a click on the handle without moving stores nothing', () => {
  const { alca, painel } = alcaEPainel({ left: 0, right: 250 });
  ligarAlcaDeLargura({ alca, painel, chave: 'kl-tree-w', prop: '--tree-w', min: 180, max: 640, lado: 'direita' });
  alca.dispatchEvent(ponteiro('pointerdown'));
  window.dispatchEvent(ponteiro('pointerup'));
  assert.equal(localStorage.getItem('kl-tree-w'), null);
  assert.equal(raiz().style.getPropertyValue('--tree-w'), '');
  alca.remove();
  painel.remove();
});

test('input-method keys are recognised', () => {
  const casos = [
    [{ isComposing: true, key: 'a' }, true],
    [{ keyCode: 229, key: 'Process' }, true],
    [{ key: 'Dead' }, true],
    [{ key: 'Escape', keyCode: 27 }, false],
    [{ key: 'a', isComposing: false }, false],
  ];
  for (const [evento, esperado] of casos) assert.equal(ehTeclaDeIme(evento), esperado, JSON.stringify(evento));
});

test('the Tab trap wraps at both ends and leaves the middle to the browser', () => {
  const botoes = [0, 1, 2].map(() => document.body.appendChild(document.createElement('button')));
  const fora = document.body.appendChild(document.createElement('button'));
  const casos = [
    // focused, shift, prevented, focused afterwards
    [botoes[2], false, true, botoes[0]],
    [fora, false, true, botoes[0]],
    [botoes[0], true, true, botoes[2]],
    [fora, true, true, botoes[2]],
    [botoes[1], false, false, botoes[1]],
    [botoes[1], true, false, botoes[1]],
  ];
  for (const [foco, shiftKey, barrado, depois] of casos) {
    foco.focus();
    const e = new window.KeyboardEvent('keydown', { key: 'Tab', shiftKey, cancelable: true });
    prenderTab(e, botoes);
    assert.equal(e.defaultPrevented, barrado);
    assert.equal(document.activeElement, depois);
  }
  const e = new window.KeyboardEvent('keydown', { key: 'Tab', cancelable: true });
  prenderTab(e, []);
  assert.equal(e.defaultPrevented, false);
  [...botoes, fora].forEach((b) => b.remove());
});

const BOTOES = [
  { id: 'cancelar', rotulo: 'Cancelar' },
  { id: 'salvar', rotulo: 'Salvar', primario: true },
];

test('a question shows back-quoted spans as code, focuses the primary button and answers the click', async () => {
  const antes = document.getElementById('btnOpen');
  antes.focus();
  const resposta = perguntarNoApp('Salvar `notas.md` agora? `` `<b>x</b>`', BOTOES, {
    id: 'perguntaTeste',
    esc: 'cancelar',
    grupo: 'edicao',
    classe: 'larga  extra',
  });
  const caixa = document.getElementById('perguntaTeste');
  assert.deepEqual([...caixa.classList], ['popover', 'popover-confirma', 'larga', 'extra']);
  assert.equal(caixa.getAttribute('role'), 'dialog');
  assert.equal(caixa.getAttribute('aria-modal'), 'true');
  assert.equal(caixa.getAttribute('aria-labelledby'), 'perguntaTesteTitulo');
  const titulo = document.getElementById('perguntaTesteTitulo');
  assert.deepEqual([...titulo.querySelectorAll('code')].map((c) => c.textContent), ['notas.md', '<b>x</b>']);
  assert.equal(titulo.querySelector('b'), null);
  assert.equal(titulo.textContent, 'Salvar notas.md agora?  <b>x</b>');
  const [cancelar, salvar] = caixa.querySelectorAll('.marca-pop-actions button');
  assert.equal(salvar.className, 'btn btn-primary');
  assert.equal(cancelar.className, 'btn');
  assert.equal(salvar.dataset.escolha, 'salvar');
  assert.equal(document.activeElement, salvar);
  assert.equal(perguntaAberta('edicao'), true);

  salvar.click();
  assert.equal(await resposta, 'salvar');
  assert.equal(document.getElementById('perguntaTeste'), null);
  assert.equal(perguntaAberta('edicao'), false);
  assert.equal(document.activeElement, antes);
});

test('a newer question of a group ends the older with its escape value; other groups stay', async () => {
  const marcas = perguntarNoApp('Apagar?', BOTOES, { id: 'pMarcas', esc: 'cancelar', grupo: 'marcas' });
  const primeira = perguntarNoApp('Primeira?', BOTOES, { id: 'pEd1', esc: 'cancelar', grupo: 'edicao' });
  const segunda = perguntarNoApp('Segunda?', BOTOES, { id: 'pEd2', esc: 'nao', grupo: 'edicao' });
  assert.equal(await primeira, 'cancelar');
  assert.equal(document.getElementById('pEd1'), null);
  assert.ok(document.getElementById('pMarcas'));
  assert.equal(perguntaAberta('marcas'), true);

  const caixa = document.getElementById('pEd2');
  const esc = new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  caixa.dispatchEvent(esc);
  assert.ok(esc.defaultPrevented);
  assert.equal(await segunda, 'nao');

  document.querySelector('#pMarcas [data-escolha="cancelar"]').click();
  assert.equal(await marcas, 'cancelar');
  await assentar(2);
});

test('keys inside a question: Tab cycles its buttons, input-method keys are ignored', async () => {
  const resposta = perguntarNoApp('?', [...BOTOES, { id: 'outro', rotulo: 'Outro' }], {
    id: 'pTab',
    esc: 'cancelar',
    grupo: 'edicao',
  });
  const caixa = document.getElementById('pTab');
  const [a, b, c] = caixa.querySelectorAll('button');
  const tecla = (init) => {
    const e = new window.KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    document.activeElement.dispatchEvent(e);
    return e;
  };
  assert.equal(document.activeElement, b);
  assert.ok(tecla({ key: 'Tab' }).defaultPrevented);
  assert.equal(document.activeElement, c);
  tecla({ key: 'Tab' });
  assert.equal(document.activeElement, a);
  tecla({ key: 'Tab', shiftKey: true });
  assert.equal(document.activeElement, c);
  tecla({ key: 'Escape', isComposing: true });
  assert.equal(perguntaAberta('edicao'), true);
  tecla({ key: 'Escape' });
  assert.equal(await resposta, 'cancelar');
});

test('KL_KEYS is the frozen table of shared storage keys', async () => {
  assert.ok(Object.isFrozen(KL_KEYS));
  assert.throws(() => { KL_KEYS.WRAP = 'outra'; }, TypeError);
  assert.throws(() => { KL_KEYS.NOVA = 'kl-nova'; }, TypeError);
  assert.throws(() => { delete KL_KEYS.THEME; }, TypeError);
  assert.equal(KL_KEYS.WRAP, 'kl-wrap');
  assert.deepEqual(Object.keys(KL_KEYS), [
    'WRAP', 'IMAGES', 'URL_LINKS', 'FILE_LINKS', 'CLOSE_ON_LAST_TAB', 'THEME', 'CODE_THEME', 'OUTLINE',
    'OPEN_TARGET', 'TREE_FILES', 'TREE_OPEN', 'PRINT_MARGIN', 'PRINT_SIZE', 'PRINT_ORIENT', 'PRINT_NAME',
    'PRINT_PATH', 'PRINT_STAMP', 'PRINT_PAGE', 'QUIT', 'LOGIN', 'LOGIN_MIN', 'DOCK', 'MENUBAR',
    'UPDATE_CHECK', 'UPDATE_AUTO', 'UPDATE_NOTIFY', 'EDITOR_ASK', 'EDITOR_PROJECT',
  ]);
  const valores = Object.values(KL_KEYS);
  assert.equal(new Set(valores).size, valores.length);
  // Every shared key is a preference the panel finds by its data-pref, once
  // the host's switches are drawn from their table.
  (await import(urlDoModulo('funcionalidades/settings/settings.js'))).montarLinhasDoHost();
  for (const chave of valores) {
    assert.equal(document.querySelectorAll(`#settingsPanel [data-pref="${chave}"]`).length, 1, chave);
  }
});
