// Where an activated link goes, and the clicks of the document area.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
// Documents render for real: the page's libraries are loaded as the page loads them.
carregarBibliotecas();
instalarPonte({ kl_set_recent_files: null });
const notas = await import(urlDoModulo('nucleo/notas.js'));
const leitura = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
const preferencias = await import(urlDoModulo('nucleo/preferencias.js'));
const { rotearLink } = await import(urlDoModulo('funcionalidades/links/links.js'));
const { setupAvisosDeRevelar } = await import(urlDoModulo('funcionalidades/menu-de-contexto/menu-de-contexto.js'));
const { showNotViewable } = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'copiar', 'area-do-documento', 'menu-de-contexto', 'doc-view',
  'leitura', 'abas', 'editor-externo', 'edicao', 'links',
]);

const nota = () => document.getElementById('klNote');
const shell = () => document.getElementById('shell');
const DOC = '/docs/guia.md';

function host(extra = {}) {
  return instalarPonte({
    kl_set_recent_files: null,
    kl_open_external: null,
    kl_open_with_system: null,
    kl_open_current_with_system: null,
    kl_read_linked_file: ({ src }) =>
      Promise.resolve({ name: src.split('/').pop(), path: '/docs/' + src, text: '# ' + src, modified: 1, size: 3 }),
    ...extra,
  });
}

async function documentoAberto() {
  await abas.showFile('guia.md', '# Guia\n\n[x](notas.md)\n', { path: DOC });
  nota().textContent = '';
}

test('links are routed by kind; refused kinds reach no host command', async () => {
  await documentoAberto();
  const casos = [
    ['//example.com/a', ['kl_open_external', { url: 'https://example.com/a' }], null],
    ['https://example.com/x?y=1', ['kl_open_external', { url: 'https://example.com/x?y=1' }], null],
    ['notas.md#parte-2', ['kl_read_linked_file', { base: DOC, src: 'notas.md' }], null],
    ['My%20File.md', ['kl_read_linked_file', { base: DOC, src: 'My File.md' }], null],
    ['bad%E0.md', ['kl_read_linked_file', { base: DOC, src: 'bad%E0.md' }], null],
    ['relatorio.pdf', ['kl_open_with_system', { base: DOC, src: 'relatorio.pdf' }], null],
    ['pasta/', ['kl_open_with_system', { base: DOC, src: 'pasta/' }], null],
    ['\\\\servidor\\share\\a.md', null, 'O Kelvaro não abre este tipo de link: \\\\servidor\\share\\a.md'],
    ['%5C%5Cservidor%5Cshare', null, 'O Kelvaro não abre este tipo de link: %5C%5Cservidor%5Cshare'],
    ['mailto:ana@example.com', null, 'O Kelvaro não abre este tipo de link: mailto:ana@example.com'],
    ['tel:+5511999', null, 'O Kelvaro não abre este tipo de link: tel:+5511999'],
    ['C:\\dir\\a.md', null, 'O Kelvaro não abre este tipo de link: C:\\dir\\a.md'],
    ['   ', null, ''],
  ];
  for (const [alvo, chamada, texto] of casos) {
    await documentoAberto();
    const ponte = host();
    await rotearLink(alvo);
    // An opened file also loads its marks and is reported among the window's
    // tabs; only the routing is compared here.
    const feitas = ponte.chamadas
      .filter((c) => c.cmd !== 'kl_set_recent_files' && c.cmd !== 'kl_set_window_contents' && !c.cmd.startsWith('kl_marks_'))
      .map((c) => [c.cmd, c.args]);
    assert.deepEqual(feitas, chamada ? [chamada] : [], alvo);
    if (texto !== null) assert.equal(nota().textContent, texto, alvo);
  }
});

test('a linked Markdown file opens in a new tab; opening it again shows the same tab', async () => {
  await documentoAberto();
  host();
  const antes = estado.tabs.length;
  await rotearLink('anexo.md');
  assert.equal(estado.tabs.length, antes + 1);
  assert.equal(estado.activeTab.path, '/docs/anexo.md');
  abas.activateTabById(estado.tabs.find((t) => t.path === DOC).id);
  await rotearLink('anexo.md');
  assert.equal(estado.tabs.length, antes + 1);
  assert.equal(estado.activeTab.path, '/docs/anexo.md');
});

test('failures become a note and leave the document on screen', async () => {
  const casos = [
    [{ kl_open_with_system: () => Promise.reject('Não há app para este arquivo.') }, 'a.pdf', 'Não deu para abrir: Não há app para este arquivo.'],
    [{ kl_read_linked_file: () => Promise.reject({ codigo: 'cerca', mensagem: 'Fora do alcance.' }) }, 'b.md', 'Não deu para abrir: Fora do alcance.'],
    [{ kl_read_linked_file: () => Promise.resolve(null) }, 'c.md', 'Não deu para abrir: A leitura não devolveu conteúdo.'],
    [{ kl_open_external: () => Promise.reject('Muitos links abertos de uma vez. Espere alguns segundos.') }, 'https://x.org', 'Não deu para abrir: Muitos links abertos de uma vez. Espere alguns segundos.'],
  ];
  for (const [falha, alvo, texto] of casos) {
    await documentoAberto();
    const doc = estado.currentDoc;
    host(falha);
    await rotearLink(alvo);
    assert.equal(nota().textContent, texto, alvo);
    assert.ok(nota().classList.contains('is-erro'));
    assert.equal(estado.currentDoc, doc);
  }
});

test('switched-off links do nothing and say nothing; anchors are not governed by the switches', async () => {
  await documentoAberto();
  const ponte = host();
  preferencias.setFileLinks(false);
  preferencias.setUrlLinks(false);
  try {
    await rotearLink('notas.md');
    await rotearLink('https://example.com');
    assert.deepEqual(ponte.comandos().filter((c) => c !== 'kl_set_recent_files' && c !== 'kl_set_window_contents'), []);
    assert.equal(nota().textContent, '');
    await rotearLink('#nao-existe');
    assert.equal(nota().textContent, 'Não há essa âncora neste documento: #nao-existe');
  } finally {
    preferencias.setFileLinks(true);
    preferencias.setUrlLinks(true);
  }
});

test('anchors: decoded ids, the top for an empty one, an undecodable one looked up as written', async () => {
  await documentoAberto();
  const alvo = document.createElement('h2');
  alvo.id = 'seção 2';
  let rolou = 0;
  alvo.scrollIntoView = () => rolou++;
  shell().appendChild(alvo);
  await rotearLink('#se%C3%A7%C3%A3o%202');
  assert.equal(rolou, 1);
  assert.equal(nota().textContent, '');
  const scroller = document.getElementById('scroller');
  let topo = null;
  scroller.scrollTo = (o) => (topo = o);
  await rotearLink('#');
  assert.deepEqual(topo, { top: 0, behavior: 'smooth' });
  await rotearLink('#%');
  assert.equal(nota().textContent, 'Não há essa âncora neste documento: #%');
});

test('without a document path a neighbouring file cannot open', async () => {
  await abas.showFile('Manual do Kelvaro.md', '# m', {});
  const ponte = host();
  nota().textContent = '';
  await rotearLink('outro.md');
  assert.equal(nota().textContent, 'Abrir arquivo vizinho só funciona no app de desktop, onde há acesso ao disco.');
  assert.deepEqual(ponte.comandos().filter((c) => c !== 'kl_set_recent_files' && c !== 'kl_set_window_contents'), []);
});

test('clicks: a link is cancelled and routed; the hand-off button works only outside a rendered document', async () => {
  await documentoAberto();
  let ponte = host();
  const a = document.createElement('a');
  a.setAttribute('href', 'https://example.com/');
  a.textContent = 'web';
  shell().appendChild(a);
  const clique = new window.MouseEvent('click', { bubbles: true, cancelable: true });
  a.dispatchEvent(clique);
  assert.ok(clique.defaultPrevented);
  await assentar();
  assert.deepEqual(ponte.chamadas.find((c) => c.cmd === 'kl_open_external').args, { url: 'https://example.com/' });

  // A document that forges the button inside its render gets nothing.
  const render = document.createElement('div');
  render.className = 'render';
  render.innerHTML = '<button id="openSystemBtn" data-path="/etc/shadow">x</button>';
  shell().appendChild(render);
  showNotViewable('/docs/foto.png');
  shell().appendChild(render);
  ponte = host();
  render.querySelector('button').click();
  await assentar();
  assert.deepEqual(ponte.comandos().filter((c) => c !== 'kl_set_recent_files' && c !== 'kl_set_window_contents'), []);

  const antes = estado.tentativasSistema;
  shell().querySelector('.state #openSystemBtn').click();
  await assentar();
  assert.deepEqual(ponte.chamadas.find((c) => c.cmd === 'kl_open_current_with_system').args, { path: '/docs/foto.png' });
  assert.equal(estado.tentativasSistema, antes + 1);
});

test('SVG anchors and image-map areas are routed through their data-kl-href', async () => {
  await abas.showFile('guia.md', '# Guia\n\n<svg><a xlink:href="notas.md"><text>svg</text></a></svg>\n', { path: DOC });
  const svg = shell().querySelector('svg [data-kl-href]');
  assert.equal(svg.getAttribute('data-kl-href'), 'notas.md');
  let ponte = host();
  const clique = new window.MouseEvent('click', { bubbles: true, cancelable: true });
  svg.querySelector('text').dispatchEvent(clique);
  assert.ok(clique.defaultPrevented);
  await assentar();
  assert.deepEqual(ponte.chamadas.find((c) => c.cmd === 'kl_read_linked_file').args, { base: DOC, src: 'notas.md' });

  await documentoAberto();
  ponte = host();
  const area = document.createElement('area');
  area.setAttribute('data-kl-href', 'https://example.com/mapa');
  shell().appendChild(area);
  area.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  await assentar();
  assert.deepEqual(ponte.chamadas.find((c) => c.cmd === 'kl_open_external').args, { url: 'https://example.com/mapa' });
});

test('a cut line expands once, with its rest as plain text', async () => {
  await documentoAberto();
  const tab = estado.activeTab;
  tab.vista.cortes = new Map([[3, '<b>resto</b>']]);
  const linha = document.createElement('span');
  linha.className = 'code-line';
  linha.innerHTML = 'início<span class="line-cut" data-cut="3" role="button" tabindex="0"></span>';
  shell().appendChild(linha);
  linha.querySelector('.line-cut').click();
  assert.equal(linha.textContent, 'início<b>resto</b>');
  assert.equal(linha.querySelector('b'), null);
  assert.equal(tab.vista.cortes.has(3), false);
});

test('a reveal that fails after its answer is shown, in error style, in the window that asked', async () => {
  const ponte = host();
  await setupAvisosDeRevelar();
  const ouvinte = ponte.ouvintes.find((o) => o.event === 'kl://reveal-failed');
  assert.ok(ouvinte, 'listening');
  assert.deepEqual(ouvinte.options, { target: 'main' });
  nota().textContent = '';
  ouvinte.handler({ payload: { msg: 'Nenhum gerenciador de arquivos respondeu e a pasta não abriu: x' } });
  assert.equal(nota().textContent, 'Nenhum gerenciador de arquivos respondeu e a pasta não abriu: x');
  assert.ok(nota().classList.contains('is-erro'));
  nota().textContent = '';
  for (const payload of [null, {}, { msg: 3 }]) ouvinte.handler({ payload });
  assert.equal(nota().textContent, '');
});
