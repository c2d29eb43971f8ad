import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, instalarPonte, assentar, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
carregarBibliotecas();
const md = await import(urlDoModulo('bibliotecas/render-md.js'));
const preferencias = await import(urlDoModulo('nucleo/preferencias.js'));
await ligarFuncionalidades(['folding', 'tema', 'sumario', 'marcas', 'doc-view', 'abas', 'edicao']);
const { renderMarkdown, mapaDeLinhasMd } = md;
const { markRefs, markUrlsInCode, trimUrl } = await import(urlDoModulo('bibliotecas/md-codigo.js'));
const { destinoDoLink, ehRemoto, isViewableRef, refPathOf, sincronizarLinks } = await import(
  urlDoModulo('bibliotecas/documento-links.js')
);
const { resolveLocalImages, limparImgCache, IMG_CACHE, totalDoImgCache, IMG_CACHE_ORCAMENTO } = await import(
  urlDoModulo('bibliotecas/documento-imagens.js')
);

function semPonte() {
  delete window.__VITRAL__;
}

function renderizar(texto, caminho = null) {
  const r = renderMarkdown(texto, caminho);
  document.getElementById('shell').replaceChildren(r.node);
  return r;
}

test('top-level blocks carry their source lines, without the blank lines after them', () => {
  semPonte();
  const texto = 'Um parágrafo\nem duas linhas\n\n\n# Título\n\n```js\nconst a = 1;\n\nconst b = 2;\n```\n\n' +
    '\tcódigo com tab\n\n- item\n- item\n\ntexto final';
  const { node } = renderizar(texto);
  const blocos = Array.from(node.querySelectorAll(':scope > [data-ln-ini]'),
    (e) => [e.localName, Number(e.dataset.lnIni), Number(e.dataset.lnFim)]);
  assert.deepEqual(blocos, [['p', 1, 2], ['h1', 5, 5], ['pre', 7, 11], ['pre', 13, 13], ['ul', 15, 16], ['p', 18, 18]]);
  assert.deepEqual(mapaDeLinhasMd(texto).map((b) => [b.linhaIni, b.linhaFim]),
    [[1, 2], [5, 5], [7, 11], [13, 13], [15, 16], [18, 18]]);
  assert.deepEqual(mapaDeLinhasMd('a\r\n\r\nb\rc'), [{ linhaIni: 1, linhaFim: 1 }, { linhaIni: 3, linhaFim: 4 }]);
  assert.equal(node.className, 'render md');
  assert.equal(node.querySelector('a[id^="kl-ln-"]'), null, 'markers are gone');
});

test('one sanitising pass: no style, no data- attributes, no events, no forged line anchors', () => {
  semPonte();
  const { node } = renderizar('<p style="position:fixed" data-x="1" onclick="alert(1)">p</p>\n\n' +
    '<style>body{display:none}</style>\n\n<a id="kl-ln-aaaaaaaa-0"></a>\n\n<img src="a.png" onerror="x()" style="width:1px" data-y="2">\n');
  assert.equal(node.querySelector('[style], style, [onclick], [onerror], [data-x], [data-y]'), null);
  assert.equal(node.querySelector('[id^="kl-ln-"]'), null);
  const p = node.querySelector('p');
  assert.equal(p.textContent, 'p');
  assert.ok(p.hasAttribute('data-ln-ini'), 'our own data- attributes are the only ones left');
});

test('link destinations and their switches', () => {
  const casos = [
    ['', 'nenhum'], ['  ', 'nenhum'], ['#sec', 'ancora'], ['#', 'ancora'],
    ['https://x.org', 'remoto'], ['HTTP://x.org', 'remoto'], ['//x.org/a', 'remoto'],
    ['\\\\srv\\share\\a.md', 'esquema'], ['%5C%5Csrv%5Cshare', 'esquema'], ['mailto:a@b.c', 'esquema'],
    ['tel:123', 'esquema'], ['C:\\dir\\a.md', 'esquema'], ['notes.md#part-2', 'local'], ['../a b.png', 'local'],
  ];
  for (const [href, destino] of casos) assert.equal(destinoDoLink(href), destino, JSON.stringify(href));
  assert.equal(ehRemoto('%2F%2Fhost/x'), true);
  assert.equal(ehRemoto('%E0%A4%A'), false);
  assert.equal(refPathOf('a.md?x=1#y'), 'a.md');
  for (const [ref, ok] of [['a.md', true], ['a.md#x', true], ['dir/', false], ['a.pdf', false], ['//h/a.md', false],
    ['mailto:a.md', false], ['Makefile', true]]) {
    assert.equal(isViewableRef(ref), ok, ref);
  }
});

test('link titles name the target, and the file switch disables local links without a new render', () => {
  semPonte();
  const { node } = renderizar('[a](vizinho.md) [b](relatorio.pdf) [c](https://x.org) [d](mailto:a@b.c) [e](#topo)');
  const [a, b, c, d, e] = node.querySelectorAll('a');
  assert.equal(a.title, 'Abrir vizinho.md em uma aba nova');
  assert.equal(b.title, 'Abrir no app padrão do sistema: relatorio.pdf');
  assert.equal(c.title, 'Abrir no navegador do sistema: https://x.org');
  assert.equal(d.hasAttribute('title'), false);
  preferencias.setFileLinks(false);
  try {
    assert.ok(a.classList.contains('link-off'));
    assert.equal(a.getAttribute('aria-disabled'), 'true');
    assert.equal(a.hasAttribute('title'), false);
    assert.equal(a.textContent, 'a');
    assert.ok(!c.classList.contains('link-off') && !e.classList.contains('link-off') && !d.classList.contains('link-off'));
  } finally {
    preferencias.setFileLinks(true);
  }
  assert.equal(a.classList.contains('link-off'), false);
  assert.equal(a.title, 'Abrir vizinho.md em uma aba nova');
});

test('links outside anchors (image maps, SVG) lose the address the web view would follow', () => {
  semPonte();
  const { node } = renderizar('<map name="m"><area shape="rect" coords="0,0,1,1" href="https://x.org"></map>\n\n' +
    '<svg><a xlink:href="outro.md"><text>t</text></a><a href="//x.org"><text>u</text></a></svg>\n');
  const area = node.querySelector('area');
  assert.equal(area.hasAttribute('href'), false);
  assert.equal(area.getAttribute('data-kl-href'), 'https://x.org');
  const [svgA, svgB] = node.querySelectorAll('svg a');
  assert.equal(svgA.getAttribute('data-kl-href'), 'outro.md');
  assert.equal(svgA.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'), false);
  assert.equal(svgB.getAttribute('data-kl-href'), '//x.org');
});

test('remote images never keep a source: notices, srcsets and every remote spelling', () => {
  semPonte();
  const r = renderMarkdown('![logo](https://x.org/a.png) <img alt="rede" src="\\\\srv\\share\\b.png"> ![dupla](//x.org/c.png) ' +
    '![cod](%2F%2Fx.org%2Fd.png)\n\n<img src="l.png" srcset="l.png 1x, https://x.org/l2.png 2x">\n\n' +
    '<picture><source srcset="https://x.org/e.webp"><source src="//x.org/f.webp"><img src="g.png"></picture>\n' +
    '\n<svg><image href="https://x.org/h.png"></image></svg>\n', null);
  // Before insertion: nothing remote left anywhere in the tree.
  for (const el of r.node.querySelectorAll('img, source, image')) {
    for (const atributo of ['src', 'srcset', 'href']) {
      const v = el.getAttribute(atributo);
      if (v !== null) assert.equal(v.split(',').some((p) => ehRemoto(p)), false, `${el.localName} ${atributo}=${v}`);
    }
  }
  const avisos = r.node.querySelectorAll('.img-blocked');
  assert.deepEqual(Array.from(avisos, (a) => a.textContent), [
    'Imagem remota não carregada — logo', 'Imagem remota não carregada — rede', 'Imagem remota não carregada — dupla',
    'Imagem remota não carregada — cod',
  ]);
  assert.equal(avisos[0].title,
    'O Kelvaro não busca conteúdo remoto: nada é requisitado ao abrir o arquivo. Origem: https://x.org/a.png');
  assert.ok(!avisos[0].classList.contains('is-block'), 'inline among other notices');
  assert.equal(r.node.querySelector('img[src="l.png"]').hasAttribute('srcset'), false);
});

test('a notice beside an image that loads is a block', () => {
  semPonte();
  const { node } = renderMarkdown('![a](a.png) ![b](https://x.org/b.png)', null);
  assert.ok(node.querySelector('.img-blocked').classList.contains('is-block'));
});

test('with images off an image shows as its markup and nothing is requested', () => {
  semPonte();
  preferencias.setImages(false);
  try {
    const { node } = renderMarkdown('![um gato](gato.png) e ![remota](https://x.org/y.png)', '/doc/a.md');
    assert.equal(node.querySelector('img'), null);
    assert.deepEqual(Array.from(node.querySelectorAll('code.img-src'), (c) => c.textContent),
      ['![um gato](gato.png)', '![remota](https://x.org/y.png)']);
  } finally {
    preferencias.setImages(true);
  }
});

test('local images wait for the host read, six at a time in document order, sharing one cache', async () => {
  limparImgCache();
  const pedidos = [];
  const pendentes = [];
  instalarPonte({
    kl_read_image: (args) => {
      pedidos.push(args.src);
      return new Promise((resolve, reject) => pendentes.push({ args, resolve, reject }));
    },
  });
  const nomes = Array.from({ length: 9 }, (_, i) => `i${i}.png`);
  const texto = nomes.map((n) => `![${n}](${n})`).join(' ') + ' ![de novo](i0.png) ![falha](nada.png)' +
    '\n\n<img src="a%20b.png#x" srcset="a%20b.png 1x, c.png 2x">';
  const r = renderMarkdown(texto, '/docs/nota.md');
  // Deferred before insertion: no image has a src.
  assert.equal(r.node.querySelector('img[src]'), null);
  const shell = document.getElementById('shell');
  shell.replaceChildren(r.node);
  r.after(shell);
  await assentar();
  assert.deepEqual(pedidos, nomes.slice(0, 6));
  assert.ok(pendentes.every((p) => p.args.base === '/docs/nota.md'));
  while (pendentes.length > 0) {
    const p = pendentes.shift();
    if (p.args.src === 'nada.png') p.reject({ codigo: 'io', mensagem: 'não existe' });
    else p.resolve('data:image/png;base64,' + p.args.src);
    await assentar();
  }
  assert.deepEqual(pedidos, [...nomes, 'nada.png', 'a b.png', 'c.png'], 'i0.png came from the cache');
  const i0 = Array.from(shell.querySelectorAll('img')).filter((img) => img.getAttribute('src') === 'data:image/png;base64,i0.png');
  assert.equal(i0.length, 2);
  assert.equal(IMG_CACHE.size, 11);
  let soma = 0;
  for (const v of IMG_CACHE.values()) soma += v.length;
  assert.equal(totalDoImgCache(), soma);
  const falha = shell.querySelector('.img-blocked');
  assert.equal(falha.textContent, 'Imagem local não carregada — falha');
  assert.equal(falha.title, 'nada.png — não existe');
  const comSrcset = shell.querySelector('img[srcset]');
  assert.equal(comSrcset.getAttribute('srcset'), 'data:image/png;base64,a b.png 1x, data:image/png;base64,c.png 2x');
});

test('the image cache keeps its budget by evicting the least recently used, never the newest', async () => {
  limparImgCache();
  const grande = 'x'.repeat(IMG_CACHE_ORCAMENTO / 4);
  instalarPonte({ kl_read_image: ({ src }) => Promise.resolve(src === 'enorme.png' ? grande + grande + grande + grande + 'y' : grande) });
  for (const n of ['a.png', 'b.png', 'c.png']) {
    const img = document.createElement('img');
    img.setAttribute('data-kl-src', n);
    document.getElementById('shell').replaceChildren(img);
    await resolveLocalImages(document.getElementById('shell'), '/d/x.md');
  }
  assert.equal(IMG_CACHE.size, 3);
  const img = document.createElement('img');
  img.setAttribute('data-kl-src', 'enorme.png');
  document.getElementById('shell').replaceChildren(img);
  await resolveLocalImages(document.getElementById('shell'), '/d/x.md');
  assert.deepEqual(Array.from(IMG_CACHE.keys()), ['/d/x.md\u0000enorme.png']);
  assert.equal(img.getAttribute('src').length, IMG_CACHE_ORCAMENTO + 1);
  limparImgCache();
});

test('file references and web addresses in code become links and images', async () => {
  limparImgCache();
  instalarPonte({ kl_read_image: ({ src }) => (src === 'falta.png' ? Promise.reject('sem') : Promise.resolve('data:,' + src)) });
  const shell = document.getElementById('shell');
  shell.innerHTML = '<div class="render code"><pre><code>import "./util.md";\nlogo = "img/logo.png";\n' +
    'icone = \'i.svg\'\nfalta = "falta.png"\n![alt](doc.png)\nver https://x.org/a_(b). e (https://y.org/c).\n' +
    'nada = "a.bin"</code></pre></div>';
  markRefs(shell, true);
  markUrlsInCode(shell);
  const code = shell.querySelector('code');
  const link = code.querySelector('a.file-ref[data-kl-href="./util.md"]');
  assert.equal(link.textContent, '"./util.md"');
  assert.equal(link.hasAttribute('href'), false);
  assert.equal(link.getAttribute('role'), 'link');
  assert.deepEqual(Array.from(code.querySelectorAll('img.img-ref'), (i) => i.getAttribute('data-kl-src')),
    ['img/logo.png', 'i.svg', 'falta.png', 'doc.png']);
  assert.deepEqual(Array.from(code.querySelectorAll('a.url-ref'), (a) => a.textContent), ['https://x.org/a_(b)', 'https://y.org/c']);
  await resolveLocalImages(shell, '/p/a.js');
  assert.match(code.textContent, /falta = "falta\.png"/, 'a failed reference is its written text again');
  assert.equal(code.textContent.includes('"a.bin"'), true);
  // With images off a viewable image reference is a link.
  shell.innerHTML = '<div class="render code"><pre><code>x = "logo.svg"; y = "a.png"</code></pre></div>';
  markRefs(shell, false);
  assert.deepEqual(Array.from(shell.querySelectorAll('a.file-ref'), (a) => a.getAttribute('data-kl-href')), ['logo.svg']);
  assert.equal(shell.querySelector('img'), null);
});

test('trimUrl keeps a closing parenthesis only when the address opened one', () => {
  const casos = [['https://a.org/x.', 'https://a.org/x'], ['https://a.org/x),', 'https://a.org/x'],
    ['https://a.org/f_(y)', 'https://a.org/f_(y)'], ['https://a.org/?', 'https://a.org/'], ['https://a.org/;:!', 'https://a.org/']];
  for (const [u, t] of casos) assert.equal(trimUrl(u), t);
});

test('code blocks: a label picks the grammar, nohighlight and unknown labels stay plain', () => {
  semPonte();
  const r = renderizar('```js\nconst a = 1;\n```\n\n```nohighlight\nconst a = 1;\n```\n\n```zig\nconst a = 1;\n```\n\n' +
    '```\nint main() { return 0; }\n```\n');
  r.after(document.getElementById('shell'));
  const [js, nenhum, zig, auto] = document.querySelectorAll('#shell pre code');
  for (const c of [js, nenhum, zig, auto]) assert.ok(c.classList.contains('hljs'));
  assert.ok(js.querySelector('.hljs-keyword'));
  assert.equal(nenhum.children.length, 0);
  assert.equal(zig.children.length, 0);
  assert.ok(auto.children.length > 0, 'detected');
});

// One line of "[a](b " 3,000 times in a Markdown block held the page for half
// a minute in the grammar's link patterns.
test('a code block too slow for its grammar stays plain; the next block is still highlighted', { timeout: 60000 }, () => {
  semPonte();
  const hostil = '[a](b '.repeat(6000);
  const r = renderizar('```markdown\n' + hostil + '\n```\n\n```\n' + hostil + '\n```\n\n```md\n# Title *here*\n```\n');
  r.after(document.getElementById('shell'));
  const [nomeado, detectado, comum] = document.querySelectorAll('#shell pre code');
  for (const c of [nomeado, detectado]) {
    assert.ok(c.classList.contains('hljs'));
    assert.equal(c.textContent, hostil + '\n');
    assert.equal(c.querySelector('.hljs-link, .hljs-string, .hljs-symbol'), null);
  }
  assert.ok(comum.querySelector('.hljs-section'));
});

// A long document is sanitised in two parts; once the lower part joins, the
// tree is the one a single pass gives. The cases sit around the end of the
// first screen, where the cut falls: with raw HTML above the cut the markup
// is parsed whole and cut between its top-level nodes; with none, it is cut
// as text and the lower part is parsed only when it joins.
// Renders `texto` as one pass would: without a parser of its own the
// renderer sanitises the whole markup at once.
function umaPassada(texto) {
  const Parser = window.DOMParser;
  window.DOMParser = undefined;
  try {
    return renderMarkdown(texto, null);
  } finally {
    window.DOMParser = Parser;
  }
}

// Runs `fn` with every parse the renderer asks for counted (their lengths).
function contandoParses(fn) {
  const Parser = window.DOMParser;
  const analisados = [];
  window.DOMParser = class extends Parser {
    parseFromString(markup, tipo) {
      analisados.push(markup.length);
      return super.parseFromString(markup, tipo);
    }
  };
  try {
    fn(analisados);
  } finally {
    window.DOMParser = Parser;
  }
  return analisados;
}

// Both renders once each has had its code passes, as the page shows them.
async function comPassesDeCodigo(...resultados) {
  const primeira = await import(urlDoModulo('bibliotecas/primeira-tela.js'));
  for (const r of resultados) {
    const caixa = document.createElement('div');
    document.body.append(caixa);
    caixa.append(r.node);
    r.after(caixa);
    primeira.concluirFatias();
    caixa.remove();
  }
}

test('a long document sanitised in two parts ends as the tree of one pass', async () => {
  semPonte();
  const casos = (inicioDosCasos) => {
    const linhas = ['# Início', '', 'Veja [a referência][ref] e [[x]](javascript:alert(1)).', ''];
    for (let i = 0; linhas.length < inicioDosCasos; i++) linhas.push('Parágrafo ' + i + ' com *ênfase*.', '');
    linhas.push('<div class="aberta">', '', 'dentro do div aberto', '', '</div>', '');
    linhas.push('Texto com <b>negrito</b> e <i>itálico', '', 'fechado</i> depois', '');
    linhas.push('<a id="kl-ln-forjado-0"></a>', '', '## Depois do corte <script>alert(1)</script>', '');
    linhas.push('| a | b |', '|---|---|', '| 1 | 2 |', '', '- item', '  - sub', '', '> citação', 'preguiçosa', '');
    linhas.push('![remota](https://exemplo.com/x.png) <img src=x onerror="alert(1)"> <svg><a href="javascript:1">s</a></svg>');
    linhas.push('', '> ## Citada **forte** & `a<b`', '', '- ### Na lista [ligada](x.md)');
    linhas.push('', '### snake_case_nome e \\*literal\\* &#65;&amp;', '', '### ![img](a.png) Imagem e <https://x.org/a>');
    for (let i = 0; linhas.length < 2000; i++) linhas.push('', '### Seção ' + i, '', '```js', 'const x' + i + ' = 1;', '```');
    linhas.push('', '[ref]: https://exemplo.com/ref "Título"');
    return linhas.join('\n');
  };
  for (const [nome, inicio, inteiroAntes] of [['raw HTML above the cut', 280, true], ['raw HTML below it', 320, false]]) {
    const texto = casos(inicio);
    let emPartes;
    let titulos;
    let antes;
    const analisados = contandoParses((vistos) => {
      emPartes = renderMarkdown(texto, null);
      assert.ok(emPartes.cauda, nome + ': the document is long enough to be cut');
      assert.equal(vistos.length, 1);
      antes = emPartes.node.children.length;
      assert.ok(emPartes.node.querySelector('a[title="Abrir no navegador: https://exemplo.com/ref"], a[href="https://exemplo.com/ref"]'),
        'a reference defined at the end resolves in the first part');
      titulos = emPartes.cauda.titulos;
      assert.ok(titulos.some((t) => t.rotulo === 'Seção 0' && t.nivel === 3));
      // Made a step at a time (its parse, then batches of its nodes), and in
      // the page only when it joins.
      let passos = 0;
      while (emPartes.cauda.passo()) {
        passos++;
        assert.equal(emPartes.node.children.length, antes);
      }
      assert.ok(passos >= 2, nome + ': ' + passos + ' steps');
      emPartes.cauda.juntar();
      assert.equal(emPartes.cauda.passo(), false);
    });
    assert.ok(emPartes.node.children.length > antes);
    // Parsed whole before the paint, or the first part only and the rest as it joined.
    if (inteiroAntes) assert.equal(analisados.length, 1, nome);
    else assert.ok(analisados.length === 2 && analisados[0] < analisados[1], nome + ': ' + analisados);

    const inteiro = umaPassada(texto);
    assert.equal(inteiro.cauda, null);
    await comPassesDeCodigo(emPartes, inteiro);
    assert.equal(emPartes.node.innerHTML, inteiro.node.innerHTML, nome);
    assert.equal(emPartes.node.querySelector('script, [onerror], img[src^="https"]'), null);
    assert.equal(emPartes.node.querySelector('[id^="kl-ln-"]'), null);
    assert.equal(emPartes.node.querySelectorAll(':scope > [data-ln-ini]').length,
      inteiro.node.querySelectorAll(':scope > [data-ln-ini]').length);
    // The outline's labels for the part that waited read as the page's
    // headings; only one with raw HTML inside (a script the sanitiser drops)
    // may read otherwise until the part joins and the outline is made again.
    const naPagina = Array.from(inteiro.node.querySelectorAll('h1, h2, h3, h4, h5, h6'), (h) => h.textContent.trim());
    const semHtml = (lista) => lista.filter((r) => !r.startsWith('Depois do corte'));
    assert.equal(titulos.length, naPagina.length - (inteiroAntes ? 2 : 1), nome);
    assert.deepEqual(semHtml(titulos.map((t) => t.rotulo)), semHtml(naPagina.slice(naPagina.length - titulos.length)), nome);
  }
  const texto = casos(280);

  // An inline element left open makes the parser nest every later block in
  // a copy of it: no cut then, one pass.
  const aberto = renderMarkdown(texto.replace('fechado</i> depois', 'ainda <b>aberto'), null);
  assert.equal(aberto.cauda, null);
});

test('what a block below the first screen may cost is bounded by its run of lines', () => {
  const { limiteDoResto, TETO_PARAGRAFO_MD, TETO_CELULAS_MD } = md;
  const tabela = (colunas, linhas) => ('|' + 'c|'.repeat(colunas) + '\n').repeat(linhas);
  // [text, offset, emphasis bound, strikethrough bound], or null for a block
  // that may be too large.
  const casos = [
    ['', 0, 0, 0],
    ['a *b* c\n\n_d_ e\n', 0, 4 + 4, 0],
    // Only the text from the offset counts, and every run on its own.
    ['**x**\n\n*y*\n', 7, 4, 0],
    ['*a\n*b\n\n\n\n*c\n', 0, 4 + 1, 0],
    [tabela(9, Math.floor(TETO_CELULAS_MD / 11)), 0, 0, 0],
    [tabela(9, Math.floor(TETO_CELULAS_MD / 11) + 1), 0, null],
    ['a'.repeat(TETO_PARAGRAFO_MD), 0, null],
    ['a'.repeat(TETO_PARAGRAFO_MD / 2) + '\n\n' + 'a'.repeat(TETO_PARAGRAFO_MD / 2), 0, 0, 0],
    ['[`<'.repeat(4000) + '\n' + 'x'.repeat(20000), 0, null],
    // Each tilde may read to the end of its run of lines and its break.
    ['~~a~~ b\n\n~c\n', 0, 0, 4 * 9 + 1 * 4],
    ['~a ~a\n~a\n\n\n~~~\n', 6, 0, 1 * 4 + 3 * 5],
  ];
  for (const [texto, desde, enfase, tachado] of casos) {
    assert.deepEqual(limiteDoResto(texto, desde), enfase === null ? null : { enfase, tachado }, JSON.stringify(texto.slice(0, 40)));
  }
});

test('a long document shows its first part before its lower blocks are lexed, and ends as one pass', async () => {
  semPonte();
  const documento = (comTituloNaLista) => {
    const linhas = ['Início', '======', '', 'Um [link](outro.md) e *ênfase* e `código`.', ''];
    for (let i = 0; linhas.length < 2200; i++) {
      linhas.push('## Seção ' + i + ' ##', '', 'Texto ' + i + ' com **forte** e snake_case_nome.', '');
      if (i % 25 === 0) linhas.push('```js', '# não é título ' + i, '```', '', '| a | b |', '|---|---|', '| ' + i + ' | x |', '');
      if (i % 40 === 0) linhas.push('> ### Citada ' + i, '>', '> ```', '> # citado em código', '> ```', '', 'Sublinhado ' + i, '---', '');
    }
    if (comTituloNaLista) linhas.push('- ### Na lista', '');
    linhas.push('Fim com [[x]](javascript:alert(1)).');
    return linhas.join('\n');
  };
  for (const comTituloNaLista of [false, true]) {
    const texto = documento(comTituloNaLista);
    let emPartes;
    let antes;
    contandoParses((analisados) => {
      emPartes = renderMarkdown(texto, null);
      assert.ok(emPartes.cauda);
      assert.equal(analisados.length, 1);
      antes = [...emPartes.cauda.titulos];
      // The first step lexes the lower blocks; nothing is parsed yet.
      assert.equal(emPartes.cauda.passo(), true);
      assert.equal(analisados.length, 1);
      assert.equal(emPartes.cauda.titulosMudaram, comTituloNaLista);
      emPartes.cauda.juntar();
    });
    const inteiro = umaPassada(texto);
    assert.equal(inteiro.cauda, null);
    await comPassesDeCodigo(emPartes, inteiro);
    assert.equal(emPartes.node.innerHTML, inteiro.node.innerHTML);
    // The outline's list for the part that waited: read from its lines
    // before the paint, exact once lexed.
    const naPagina = Array.from(inteiro.node.querySelectorAll('h1, h2, h3, h4, h5, h6'),
      (h) => ({ nivel: Number(h.localName.charAt(1)), rotulo: h.textContent.trim() }));
    const final = emPartes.cauda.titulos;
    assert.deepEqual(final, naPagina.slice(naPagina.length - final.length));
    assert.ok(final.some((t) => t.rotulo.startsWith('Citada ') && t.nivel === 3) &&
      final.some((t) => t.rotulo.startsWith('Sublinhado ') && t.nivel === 2));
    assert.ok(!final.some((t) => t.rotulo.startsWith('não é título') || t.rotulo.startsWith('citado')));
    if (comTituloNaLista) assert.deepEqual(antes, final.filter((t) => t.rotulo !== 'Na lista'));
    else assert.deepEqual(antes, final);
  }
});

test('blocks below the first screen are still judged before the paint', () => {
  semPonte();
  const acima = Array.from({ length: 400 }, (_, i) => 'Parágrafo ' + i + '.').join('\n\n') + '\n\n';
  const tabela = '|' + 'h|'.repeat(72) + '\n|' + '-|'.repeat(72) + '\n' + ('|' + 'c|'.repeat(72) + '\n').repeat(72);
  assert.deepEqual(renderMarkdown(acima + tabela + '\n' + acima + acima + acima, null), { recusa: 'big.noMarkdownTable' });
  const enfase = ('*a _b ').repeat(1200);
  const r = renderMarkdown(acima + enfase + '\n\n' + acima + acima + acima, null);
  assert.equal(r.recusa, 'big.noMarkdownEmphasis');
  // Strikethrough below the first screen, with a little more above it: the
  // two parts count against one budget.
  const riscado = (n) => ('~~a '.repeat(3000) + '\n').repeat(n);
  for (const [acimaDoCorte, abaixo] of [['', riscado(20)], [riscado(1), riscado(2)]]) {
    const t = renderMarkdown(acimaDoCorte + '\n\n' + acima + abaixo + '\n\n' + acima + acima + acima, null);
    assert.equal(t.recusa, 'big.noMarkdownStrike', acimaDoCorte.length + ' above, ' + abaixo.length + ' below');
  }
  // A reference the first part uses, defined below it, resolves there.
  const comRef = renderMarkdown('Veja [o sítio][s].\n\n' + acima + acima + acima + acima + '[s]: https://exemplo.com/s\n', null);
  assert.ok(comRef.cauda);
  assert.ok(comRef.node.querySelector('a[href="https://exemplo.com/s"], a[title$="https://exemplo.com/s"]'));
});
