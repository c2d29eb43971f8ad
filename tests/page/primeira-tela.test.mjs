// A long document paints its first screen before the rest is laid out: the
// rest is in the page but not displayed until the first frames are drawn or
// the reader acts, and nothing it holds is lost on the way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { urlDoModulo } from './ambiente.mjs';
import { montarVista, shell, linha, abrir, fecharAbas } from './documento.mjs';

await montarVista([
  'folding', 'find', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'copiar', 'doc-view', 'abas',
  'editor-externo', 'edicao',
]);
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
const vista = await import(urlDoModulo('funcionalidades/doc-view/doc-view.js'));

const primeira = await import(urlDoModulo('bibliotecas/primeira-tela.js'));
const md = await import(urlDoModulo('bibliotecas/render-md.js'));
const codigo = await import(urlDoModulo('bibliotecas/md-codigo.js'));
const quadros = () => new Promise((res) => setTimeout(res, 120));
if (!window.HTMLElement.prototype.scrollIntoView) window.HTMLElement.prototype.scrollIntoView = () => {};
const oculta = (el) => el.closest('.kl-adiamento') !== null &&
  Array.prototype.indexOf.call(el.closest('.kl-adiamento').children, el.closest('.kl-adiamento > *')) >=
    primeira.LINHAS_NA_PRIMEIRA_TELA;

test('a long numbered file waits below its first screen, whole in the page, until the frames are drawn', async () => {
  const n = primeira.MINIMO_PARA_ADIAR + 500;
  const texto = Array.from({ length: n }, (_, i) => 'int v' + i + ' = ' + i + ';').join('\n');
  await abrir('longo.c', texto);
  const code = shell().querySelector('.render pre.numbered > code');
  assert.ok(code.classList.contains('kl-adiamento'));
  assert.equal(shell().querySelectorAll('pre.numbered > code > span.code-line[data-ln]').length, n);
  assert.equal(parseFloat(code.style.paddingBottom.replace('calc(', '')), (n - primeira.LINHAS_NA_PRIMEIRA_TELA) * 1.6, 'the spacer stands for the lines waiting');
  assert.ok(oculta(linha(primeira.LINHAS_NA_PRIMEIRA_TELA + 1)));
  assert.ok(linha(primeira.LINHAS_NA_PRIMEIRA_TELA + 1).classList.contains('kl-fora'));
  assert.ok(linha(n).classList.contains('kl-fora'));
  assert.ok(!oculta(linha(primeira.LINHAS_NA_PRIMEIRA_TELA)));
  assert.ok(!linha(primeira.LINHAS_NA_PRIMEIRA_TELA).classList.contains('kl-fora'));
  // After the frames, it joins a slice a frame, the spacer shrinking with it
  // (the first screen standing taller than the window, as on a real screen).
  const caixa = window.HTMLElement.prototype.getBoundingClientRect;
  window.HTMLElement.prototype.getBoundingClientRect = () => ({ top: 0, bottom: 1e6, left: 0, right: 0, height: 1e6, width: 0 });
  try {
    await quadros();
  } finally {
    window.HTMLElement.prototype.getBoundingClientRect = caixa;
  }
  const restantes = [];
  while (primeira.haAdiados()) {
    restantes.push(code.querySelectorAll('.kl-fora').length);
    await new Promise((r) => setTimeout(r, 20));
  }
  assert.ok(restantes.length > 1, 'in more than one step: ' + restantes);
  assert.ok(restantes.every((r, i) => i === 0 || r < restantes[i - 1]), 'each step shows more: ' + restantes);
  assert.ok(!code.classList.contains('kl-adiamento'));
  assert.equal(code.querySelector('.kl-fora'), null);
  assert.equal(code.style.paddingBottom, '');

  // Short files, and the plain mode's own blocks, are not touched.
  await abrir('curto.c', texto.split('\n').slice(0, primeira.MINIMO_PARA_ADIAR).join('\n'));
  assert.equal(shell().querySelector('.kl-adiamento'), null);
});

test('the reader acting, a jump and a new render each bring the rest back first', async () => {
  const n = primeira.MINIMO_PARA_ADIAR + 100;
  const texto = Array.from({ length: n }, (_, i) => 'x' + i).join('\n');
  const acoes = [
    () => window.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'End' })),
    () => window.dispatchEvent(new window.WheelEvent('wheel', { deltaY: 100 })),
    () => import(urlDoModulo('funcionalidades/folding/folding.js')).then((f) => f.irParaLinha(n - 5)),
  ];
  await abrir('outro.txt', 'curto');
  for (const acao of acoes) {
    await abrir('longo2.txt', texto + '\n' + acoes.indexOf(acao));
    const code = shell().querySelector('pre.numbered > code');
    assert.ok(code.classList.contains('kl-adiamento'));
    await acao();
    assert.ok(!code.classList.contains('kl-adiamento'), String(acao));
    assert.ok(!primeira.haAdiados());
  }
  // Coming back from the render cache, the kept document is whole.
  abas.activateTab(estado.tabs.find((t) => t.name === 'outro.txt'));
  abas.activateTab(estado.tabs.find((t) => t.name === 'longo2.txt'));
  assert.equal(shell().querySelector('.kl-adiamento'), null);
  assert.equal(shell().querySelectorAll('.code-line').length, n + 1);
});

test('a key that moves nothing in the document (a modifier, a tab switch) leaves the rest waiting', async () => {
  const n = primeira.MINIMO_PARA_ADIAR + 100;
  const texto = Array.from({ length: n }, (_, i) => 'y' + i).join('\n');
  await abrir('outro.txt', 'curto');
  await abrir('longo-teclas.txt', texto);
  const code = shell().querySelector('pre.numbered > code');
  const teclas = [
    [{ key: 'Alt' }, false],
    [{ key: 'Control', ctrlKey: true }, false],
    [{ key: 'ArrowRight', altKey: true }, false],
    [{ key: 'ArrowLeft', altKey: true }, false],
    [{ key: '2', code: 'Digit2', ctrlKey: true }, false],
    [{ key: 'End', ctrlKey: true }, true],
  ];
  for (const [tecla, revela] of teclas) {
    document.body.dispatchEvent(new window.KeyboardEvent('keydown', { ...tecla, bubbles: true }));
    assert.equal(!code.classList.contains('kl-adiamento'), revela, JSON.stringify(tecla));
  }
  assert.ok(!primeira.haAdiados());
});

test('a long document left before its rest joined takes the waiting part and its work along, and comes back whole after its frames', async () => {
  const n = primeira.MINIMO_PARA_ADIAR + 100;
  const texto = Array.from({ length: n }, (_, i) => 'int v' + i + ' = ' + i + ';').join('\n');
  await abrir('outro.txt', 'curto');
  await abrir('longo3.c', texto);
  const code = shell().querySelector('pre.numbered > code');
  assert.ok(primeira.haAdiados());
  // Leaving costs no layout of the lower lines, nor their highlighting.
  abas.activateTab(estado.tabs.find((t) => t.name === 'outro.txt'));
  assert.ok(!primeira.haAdiados(), 'the small text has nothing waiting');
  assert.ok(code.classList.contains('kl-adiamento'), 'the kept document still waits');
  assert.equal(code.querySelectorAll('.code-line .hljs-type').length <= primeira.LINHAS_NA_PRIMEIRA_TELA, true);
  await quadros();
  assert.ok(code.classList.contains('kl-adiamento'), 'the frames of another tab do not reveal it');
  // Back: the same elements, the first screen shown and the rest joining
  // after the frames, highlighted as if it had never left.
  abas.activateTab(estado.tabs.find((t) => t.name === 'longo3.c'));
  assert.equal(shell().querySelector('pre.numbered > code'), code);
  assert.ok(primeira.haAdiados());
  assert.ok(oculta(linha(primeira.LINHAS_NA_PRIMEIRA_TELA + 1)));
  await quadros();
  await quadros();
  assert.ok(!primeira.haAdiados());
  assert.ok(!code.classList.contains('kl-adiamento'));
  assert.equal(code.querySelectorAll('.code-line').length, n);
  assert.equal(code.querySelectorAll('.code-line .hljs-type').length, n);
});

async function semFatias() {
  const ate = Date.now() + 10000;
  while (primeira.haFatias() && Date.now() < ate) await new Promise((r) => setTimeout(r, 5));
  return !primeira.haFatias();
}

test('Markdown highlights the code blocks of its first screen first and the rest after the reveal, a few at a time, as in one pass', async () => {
  const partes = [];
  for (let i = 0; i < 240; i++) {
    partes.push('## Parte ' + i, '', 'Texto ' + i + ' com `código`.', '', '```js', 'const a' + i + ' = ' + i + '; // https://example.com/' + i, '```', '');
    if (i % 7 === 0) partes.push('```', 'sem linguagem ' + i, 'function f() { return 1; }', '```', '');
  }
  const texto = partes.join('\n');
  for (const fim of ['fatias', 'concluir']) {
    await abrir('longo-' + fim + '.md', texto);
    const artigo = shell().querySelector('.render.md');
    assert.ok(artigo.classList.contains('kl-adiamento'));
    // The first screen's blocks are in the page, highlighted; the rest is not
    // in it yet, though the outline already lists its headings.
    const primeiros = Array.from(artigo.querySelectorAll('pre code'));
    assert.ok(primeiros.length > 0 && primeiros.every((c) => c.classList.contains('hljs') && !primeira.estaAdiado(c)));
    assert.equal(document.querySelectorAll('#outlineList .outline-item').length, 240);
    primeira.juntarResto();
    const blocos = Array.from(artigo.querySelectorAll('pre code'));
    assert.ok(blocos.length > primeiros.length);
    const esperaram = blocos.filter((c) => primeira.estaAdiado(c));
    assert.equal(esperaram.length, blocos.length - primeiros.length);
    // The waiting blocks already wear the class every block ends with (no
    // second layout when their fates are decided), but not their colours.
    for (const c of blocos) {
      assert.ok(c.classList.contains('hljs'));
      assert.equal(!!c.querySelector('.hljs-keyword'), !primeira.estaAdiado(c));
    }
    assert.ok(esperaram.every((c) => c.closest('.code-wrap')), 'copy buttons reach the joined part');
    primeira.revelarTudo();
    assert.ok(blocos.every((c) => c.classList.contains('hljs')));
    // The lower blocks' colours come in slices after the reveal; whoever needs
    // the final markup (find, a tab switch) finishes them at once.
    assert.ok(primeira.haFatias());
    assert.ok(blocos.some((c) => !c.querySelector('.hljs-keyword')));
    if (fim === 'fatias') assert.ok(await semFatias());
    else primeira.concluirFatias();
    assert.ok(!primeira.haFatias());
    const ids = Array.from(artigo.querySelectorAll('h2'), (h) => h.id);
    assert.equal(new Set(ids).size, 240);
    // The same as rendering and highlighting the whole document at once.
    const Parser = window.DOMParser;
    window.DOMParser = undefined;
    let r;
    try {
      r = md.renderMarkdown(texto, null);
    } finally {
      window.DOMParser = Parser;
    }
    const caixa = document.createElement('div');
    caixa.append(r.node);
    r.after(caixa);
    codigo.markUrlsInCode(caixa);
    const semEmbrulho = (el) => Array.from(el.querySelectorAll('pre code')).map((c) => c.outerHTML);
    assert.deepEqual(semEmbrulho(artigo), semEmbrulho(caixa));
    assert.equal(artigo.querySelectorAll('pre code a.url-ref').length, 240, 'links in code survive the new markup');
  }
});

// A long Markdown document of labelled code blocks, shown, its lower blocks
// still waiting for their colours.
async function abrirComCoresPendentes(nome) {
  const partes = [];
  for (let i = 0; i < 400; i++) partes.push('## P' + i, '', '```js', 'let alvo' + i + ' = ' + i + ';', '```', '');
  await abrir(nome, partes.join('\n'));
  primeira.revelarTudo();
  assert.ok(primeira.haFatias());
}

test('the work left in slices belongs to the document on screen: a new one drops it', async () => {
  await abrirComCoresPendentes('fatias-a.md');
  const antigo = shell().querySelector('.render.md');
  // Drawn again (a new theme, say): the old tree is not kept.
  vista.renderDoc();
  assert.ok(await semFatias());
  assert.ok(!antigo.isConnected);
  // The old tree was left as it was when it left the page.
  assert.ok(Array.from(antigo.querySelectorAll('pre code')).some((c) => !c.querySelector('.hljs-keyword')));
});

test('find takes its ranges on the final markup: the colours still waiting are made first', async () => {
  await abrirComCoresPendentes('busca-longa.md');
  const busca = await import(urlDoModulo('funcionalidades/find/find.js'));
  busca.setSearchIndex(null);
  busca.openFind();
  document.getElementById('findInput').value = 'alvo399';
  busca.runSearch('alvo399');
  assert.ok(!primeira.haFatias());
  assert.equal(busca.findTotal, 1);
  const hit = busca.findRanges[0];
  assert.equal(hit.toString(), 'alvo399');
  assert.ok(hit.startContainer.parentElement.closest('code').querySelector('.hljs-keyword'));
  // Nothing replaces the hit's text afterwards.
  await new Promise((r) => setTimeout(r, 50));
  assert.ok(hit.startContainer.isConnected);
  assert.equal(hit.toString(), 'alvo399');
  busca.closeFind();
  await fecharAbas();
});

test('where the first screen of a Markdown document ends', () => {
  const bloco = (ini, fim) => ({ getAttribute: (a) => String(a === 'data-ln-ini' ? ini : fim) });
  const L = primeira.LINHAS_NA_PRIMEIRA_TELA;
  const M = primeira.MINIMO_PARA_ADIAR;
  const casos = [
    // blocks as [first, last] source line, the index of the first hidden one
    [[[1, 10], [12, L], [L + 1, L + 5], [L + 6, M + 10]], 2],
    // short documents are not cut
    [[[1, 10], [12, L], [L + 1, M]], -1],
    // a first block that starts past the first screen (link definitions above it): nothing to show, so no cut
    [[[L + 1, L + 2], [L + 3, M + 10], [M + 11, M + 20]], -1],
    // the last block alone past the first screen is not worth a cut
    [[[1, 10], [11, M + 10]], -1],
  ];
  for (const [blocos, esperado] of casos) {
    assert.equal(primeira.corteDaPrimeiraTela(blocos.map(([a, b]) => bloco(a, b)), true), esperado, JSON.stringify(blocos));
  }
});

test('a long source highlights its first screen first; the lines below end with the whole text\'s markup and keep their arrows and links', async () => {
  const rs = await import(urlDoModulo('bibliotecas/render-source.js'));
  const L = primeira.LINHAS_NA_PRIMEIRA_TELA;
  const linhas = [];
  for (let i = 0; linhas.length < primeira.MINIMO_PARA_ADIAR + 200; i++) {
    linhas.push('int f' + i + '(int x) {', '  return x + ' + i + '; // https://example.com/' + i, '}');
  }
  // A comment open across the first screen's last line.
  linhas.splice(L - 3, 0, '/* aberto', ' ainda', ' e mais', ' e fim */');
  const texto = linhas.join('\n');
  await abrir('longo2.c', texto);
  const code = shell().querySelector('.render.code pre.numbered > code');
  assert.ok(code.classList.contains('kl-adiamento'));
  assert.ok(linha(5).querySelector('.hljs-keyword'));
  assert.equal(linha(L + 20).querySelector('[class^="hljs-"]'), null);
  // The lines below get their markup while still hidden, a task before they
  // are shown; showing them runs nothing twice.
  primeira.prepararRevelacao();
  assert.ok(code.classList.contains('kl-adiamento'));
  assert.ok(linha(L + 20).querySelector('[class^="hljs-"]'));
  const links = code.querySelectorAll('a.url-ref').length;
  primeira.revelarTudo();
  assert.ok(!code.classList.contains('kl-adiamento'));
  assert.equal(code.querySelectorAll('a.url-ref').length, links);

  // Each line's content as the whole text highlighted at once gives it,
  // once the arrows are set aside and the links in code unwrapped.
  const molde = document.createElement('template');
  molde.innerHTML = rs.linhasNumeradas(rs.highlightBlock(texto, 'c'), new Map()).join('');
  const conteudo = (el) => {
    const c = el.cloneNode(true);
    for (const d of c.querySelectorAll('.fold-toggle, .marca-barra')) d.remove();
    for (const a of c.querySelectorAll('a.url-ref')) a.replaceWith(...a.childNodes);
    c.normalize();
    return c.innerHTML;
  };
  const diferentes = [];
  Array.from(code.children).forEach((l, i) => {
    if (conteudo(l) !== conteudo(molde.content.children[i])) diferentes.push(i + 1);
  });
  assert.deepEqual(diferentes, []);
  // What the passes put on the plain lines holds on the highlighted ones.
  const tarde = Array.from(code.children).slice(L + 10);
  assert.ok(tarde.some((l) => l.querySelector(':scope > .fold-toggle')));
  assert.ok(tarde.filter((l) => l.querySelector('a.url-ref')).length > 100);
});

test('a tab that leaves right after its reveal keeps its place without laying the whole document out', async () => {
  const texto = Array.from({ length: 2000 }, (_, i) => 'int v' + i + ' = ' + i + ';').join('\n');
  const longo = await abrir('revelado.cpp', texto);
  assert.ok(primeira.haAdiados());
  const sc = document.getElementById('scroller');
  let posicao = 37;
  let leituras = 0;
  Object.defineProperty(sc, 'scrollTop', {
    configurable: true,
    get() {
      leituras++;
      return posicao;
    },
    set(v) {
      posicao = v;
    },
  });
  try {
    primeira.revelarTudo();
    // Read at the reveal, when only the first screen was laid out; not again
    // until the next frame, when the whole document will have been.
    leituras = 0;
    posicao = 999;
    assert.equal(primeira.posicaoDaRolagem(), 37);
    await abrir('outro.txt', 'curto');
    assert.equal(leituras, 0);
    assert.equal(longo.scrollTop, 37);
    // From the next frame on (a timer here, without frames), the scroller's own.
    posicao = 555;
    await new Promise((r) => setTimeout(r, 50));
    assert.equal(primeira.posicaoDaRolagem(), 555);
  } finally {
    delete sc.scrollTop;
    await fecharAbas();
  }
});
