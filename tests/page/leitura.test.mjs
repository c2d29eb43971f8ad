// The reading road: which files are read at all, how a payload becomes a
// tab, and how an open tab follows its file on disk.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
// Documents render for real: the page's libraries are loaded as the page loads them.
carregarBibliotecas();
const caminhos = await import(urlDoModulo('bibliotecas/caminhos.js'));
const notas = await import(urlDoModulo('nucleo/notas.js'));
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));
const { closeFile } = await import(urlDoModulo('funcionalidades/abas/abas.js'));
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag', 'doc-view', 'leitura', 'abas',
  'seletores', 'editor-externo', 'edicao',
]);
const { looksBinary, FORMATO_CONHECIDO, abrirCaminhos, ingestPath, reloadTab, bytesEmUtf8 } = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
const { metaDoPayload, fatosDaLeitura } = await import(urlDoModulo('bibliotecas/resposta-de-leitura.js'));
const { EXT_BINARIAS } = await import(urlDoModulo('bibliotecas/catalog.js'));
const { nomeDaPasta, pastaDoCaminho, pastaContem } = caminhos;
const { openViaNative, openFolderViaNative, pedirPasta } = await import(urlDoModulo('funcionalidades/seletores/seletores.js'));

const nota = () => document.getElementById('klNote');
const shell = () => document.getElementById('shell');
const FFFD = '\uFFFD';

function payload(path, text, extra = {}) {
  return { name: path.split('/').pop(), path, text, size: text.length, modified: 1000, hash: 'h:' + text, ...extra };
}

// A host whose files live in a map; each command is recorded.
function hostDeArquivos(arquivos, extra = {}) {
  return instalarPonte({
    kl_are_dirs: ({ paths }) => Promise.resolve(paths.map((p) => arquivos[p] === 'pasta')),
    kl_read_file: ({ path }) => {
      const f = arquivos[path];
      if (f === undefined) return Promise.reject({ codigo: 'sumiu', mensagem: `${path.split('/').pop()} não está mais lá: foi movido, renomeado ou apagado.`, pasta: false });
      return Promise.resolve(payload(path, f.text ?? f, f.meta));
    },
    kl_stat: ({ path }) => {
      const f = arquivos[path];
      if (f === undefined) return Promise.reject(`${path.split('/').pop()} não está mais lá: foi movido, renomeado ou apagado.`);
      const text = f.text ?? f;
      return Promise.resolve({ modified: f.meta?.modified ?? 1000, size: text.length });
    },
    kl_set_recent_files: null,
    ...extra,
  });
}

function recomecar() {
  closeFile();
  localStorage.clear();
  nota().className = 'kl-note';
  nota().textContent = '';
}

test('binary sniff: a NUL, the 16-unit floor and more than a tenth of U+FFFD', () => {
  const casos = [
    ['texto\u0000', true],
    ['a'.repeat(100000) + '\u0000', true],
    [FFFD.repeat(15), false],
    [FFFD.repeat(16), true],
    [FFFD.repeat(2) + 'a'.repeat(18), false],
    [FFFD.repeat(3) + 'a'.repeat(17), true],
    [FFFD.repeat(409) + 'a'.repeat(4096 - 409 + 500), false],
    [FFFD.repeat(410) + 'a'.repeat(4096 - 410 + 500), true],
    // Only the first 4096 units are sampled.
    ['a'.repeat(4096) + FFFD.repeat(5000), false],
    ['', false],
  ];
  for (const [texto, esperado] of casos) assert.equal(looksBinary(texto), esperado, `${texto.length} units`);
});

test('never-read extensions and the named formats', () => {
  assert.equal(EXT_BINARIAS.size, 89);
  for (const ext of ['pdf', 'png', 'zip', 'mp4', 'sqlite3', 'wasm', 'o', 'a', 'accdb']) assert.ok(EXT_BINARIAS.has(ext), ext);
  for (const ext of ['key', 'md', 'svg', 'txt', 'json']) assert.ok(!EXT_BINARIAS.has(ext), ext);
  assert.equal(FORMATO_CONHECIDO.key, 'fmt.office');
  assert.equal(FORMATO_CONHECIDO.pdf, 'fmt.pdf');
  assert.equal(FORMATO_CONHECIDO.heic, 'fmt.img');
  // Every named format other than "key" is also never read.
  for (const ext of Object.keys(FORMATO_CONHECIDO)) if (ext !== 'key') assert.ok(EXT_BINARIAS.has(ext), ext);
});

test('the payload becomes the tab meta field by field, and only with the keys it has', () => {
  const completo = {
    name: 'a.md', text: 'x', path: '/p/a.md', modified: 5, size: 1, encoding: 'UTF-8', hash: 'abc', repo_root: '/p',
    bom: false, eol: 'lf', eol_contagem: { lf: 1 }, decode_perda: false, escrita_negada: true, sensivel: false,
  };
  assert.deepEqual(metaDoPayload(completo), {
    path: '/p/a.md', lastModified: 5, size: 1, encoding: 'UTF-8', hash: 'abc', repoRoot: '/p', bom: false,
    eol: 'lf', eolContagem: { lf: 1 }, decodePerda: false, escritaNegada: true, sensivel: false,
  });
  assert.deepEqual(metaDoPayload({ text: 'x', path: '/a', repo_root: null }), { path: '/a', repoRoot: null });
  assert.deepEqual(metaDoPayload(null), {});

});

test('the disk facts are written in one place: each fact given, booleans only when true, the rest kept', () => {
  const tab = estado.novaAba({ name: 'a.txt', text: 'x', kind: 'text', lang: null, badge: 'TXT' });
  Object.assign(tab, { path: '/p/a.txt', hash: 'velho', lastModified: 1, size: 1, encoding: 'UTF-8', escritaNegada: true, sensivel: true, repoRoot: '/r' });
  const casos = [
    // [what, facts, only these, expected tab fields]
    ['a read again keeps its path and its loss', fatosDaLeitura({ text: 'y', path: '/outro', hash: 'novo', modified: 7,
      escrita_negada: 'sim', sensivel: 1, decode_perda: true, encoding: 'windows-1252' }), undefined,
      { path: '/p/a.txt', hash: 'novo', lastModified: 7, size: 1, encoding: 'windows-1252', escritaNegada: false,
        sensivel: false, repoRoot: '/r', decodePerda: false }],
    ['a dirty buffer keeps the hash of its base', { hash: 'outro', lastModified: 8, size: 9 }, ['lastModified', 'size'],
      { path: '/p/a.txt', hash: 'novo', lastModified: 8, size: 9, encoding: 'windows-1252', escritaNegada: false,
        sensivel: false, repoRoot: '/r', decodePerda: false }],
    ['a save elsewhere', { path: '/q/b.txt', hash: 'h2', lastModified: 9, size: 2, escritaNegada: false, sensivel: true,
      encoding: 'UTF-8', bom: false }, undefined,
      { path: '/q/b.txt', hash: 'h2', lastModified: 9, size: 2, encoding: 'UTF-8', escritaNegada: false,
        sensivel: true, repoRoot: '/r', decodePerda: false }],
  ];
  for (const [nome, fatos, so, esperado] of casos) {
    estado.aplicarFatosDoDisco(tab, fatos, so);
    for (const [campo, valor] of Object.entries(esperado)) assert.equal(tab[campo], valor, `${nome}: ${campo}`);
  }
});

test('a file written again in another encoding with the same text takes the new encoding', async () => {
  recomecar();
  const arquivos = { '/w/l.txt': { text: 'olá\n', meta: { modified: 1000, encoding: 'windows-1252', bom: false } } };
  hostDeArquivos(arquivos);
  await ingestPath('/w/l.txt');
  const tab = estado.activeTab;
  assert.equal(tab.encoding, 'windows-1252');
  arquivos['/w/l.txt'] = { text: 'olá\n', meta: { modified: 2000, encoding: 'UTF-8', bom: true, hash: 'h:utf8' } };
  assert.equal(await reloadTab(tab, true), false);
  assert.deepEqual([tab.encoding, tab.bom, tab.hash, tab.lastModified], ['UTF-8', true, 'h:utf8', 2000]);
});

test('never-read files show the not-viewable screen without a read and enter the recent list', async () => {
  recomecar();
  const casos = [
    ['/docs/foto.PNG', 'foto.PNG é uma imagem PNG.'],
    ['/docs/relatorio.pdf', 'relatorio.pdf é um PDF.'],
    // A file whose whole name is a never-read key has no format to name.
    ['/docs/zip', 'zip não é texto nem código.'],
  ];
  for (const [path, inicio] of casos) {
    const ponte = hostDeArquivos({});
    assert.equal(await ingestPath(path), true);
    assert.ok(!ponte.comandos().includes('kl_read_file'), path);
    assert.equal(shell().querySelector('.state h2').textContent, 'Formato que o Kelvaro não exibe');
    assert.ok(shell().querySelector('.state p').textContent.startsWith(inicio), shell().textContent);
    assert.equal(estado.notViewablePath, path);
    assert.equal(estado.currentDoc, null);
    assert.equal(JSON.parse(localStorage.getItem('kl-recentes'))[0], path);
  }
  // The hand-off button carries no path of its own.
  const botao = shell().querySelector('#openSystemBtn');
  assert.equal(botao.closest('.state-action').tagName, 'P');
  assert.deepEqual(Object.keys(botao.dataset), []);
});

test('a .key file is judged by its content', async () => {
  recomecar();
  hostDeArquivos({ '/k/texto.key': 'chave-publica ssh-ed25519 AAAA', '/k/slides.key': 'PK\u0003\u0004\u0000\u0000' });
  await ingestPath('/k/texto.key');
  assert.equal(estado.currentDoc.path, '/k/texto.key');
  await ingestPath('/k/slides.key');
  assert.equal(estado.currentDoc, null);
  assert.match(shell().textContent, /slides\.key é um documento de escritório \(KEY\)/);
  // The text tab stays open under the screen.
  assert.equal(estado.tabs.length, 1);
});

test('a folder and two files: the folder to the tree, the files in order, the last one active', async () => {
  recomecar();
  const arvore = await import(urlDoModulo('funcionalidades/tree/tree.js'));
  const ponte = hostDeArquivos({ '/w/pasta': 'pasta', '/w/um.md': '# um', '/w/dois.txt': 'dois' }, { kl_read_dir: [] });
  const vistos = [];
  await abrirCaminhos(['/w/pasta', '/w/um.md', '/w/dois.txt'], {
    aoPintar: () => vistos.push(shell().querySelector('.state h2')?.textContent),
  });
  assert.deepEqual(vistos, ['Abrindo 2 arquivos…']);
  assert.deepEqual(arvore.treeRoots(), ['/w/pasta']);
  assert.ok(!ponte.chamadas.some((c) => c.cmd === 'kl_read_file' && c.args.path === '/w/pasta'));
  assert.deepEqual(estado.tabs.map((x) => x.path), ['/w/um.md', '/w/dois.txt']);
  assert.equal(estado.activeTab.path, '/w/dois.txt');
  arvore.fecharPasta('/w/pasta');
});

test('a failed folder test opens everything as files; a failed read shows its error and stops nothing', async () => {
  recomecar();
  const ponte = hostDeArquivos({ '/w/b.md': 'b' }, { kl_are_dirs: () => Promise.reject('sem resposta') });
  let pintou = 0;
  await abrirCaminhos(['/w/a.md', '/w/b.md'], { aoPintar: () => pintou++ });
  assert.equal(pintou, 1);
  assert.deepEqual(ponte.chamadas.filter((c) => c.cmd === 'kl_read_file').map((c) => c.args.path), ['/w/a.md', '/w/b.md']);
  assert.deepEqual(estado.tabs.map((x) => x.path), ['/w/b.md']);
  // Only the file that was read is remembered.
  assert.deepEqual(JSON.parse(localStorage.getItem('kl-recentes')), ['/w/b.md']);

  // An empty list only paints.
  await abrirCaminhos([], { aoPintar: () => pintou++ });
  assert.equal(pintou, 2);
});

test('only files that opened become recent: the tab limit turns a file away without a trace', async (t) => {
  recomecar();
  t.mock.method(console, 'warn', () => {});
  const { TETO_ABAS } = estado;
  const arquivos = { '/cheio/fora.md': '# fora', '/cheio/nao-texto.dat': '\u0000\u0001' };
  for (let i = 1; i <= TETO_ABAS; i++) arquivos[`/cheio/${i}.txt`] = `texto ${i}`;
  hostDeArquivos(arquivos);
  for (let i = 1; i <= TETO_ABAS; i++) assert.equal(await ingestPath(`/cheio/${i}.txt`), true);
  const recentes = () => JSON.parse(localStorage.getItem('kl-recentes'));
  const cheia = recentes();
  assert.equal(cheia[0], `/cheio/${TETO_ABAS}.txt`);

  // Refused: the read worked, so the answer stays true (a recent entry is not
  // dropped for it), but nothing is added.
  assert.equal(await ingestPath('/cheio/fora.md'), true);
  assert.equal(estado.tabs.length, TETO_ABAS);
  assert.match(nota().textContent, /limite de 30 abas/);
  assert.deepEqual(recentes(), cheia);

  // What still shows at the limit is still recent: a tab already open, and
  // the screen of a file that is not text.
  for (const path of ['/cheio/3.txt', '/cheio/nao-texto.dat']) {
    assert.equal(await ingestPath(path), true);
    assert.equal(recentes()[0], path, path);
  }
  assert.ok(!recentes().includes('/cheio/fora.md'));
});

test('the first file is asked for before the window is shown, and read once', async () => {
  const casos = [
    // paths, what the host hears before the window is shown
    [['/w/a.md', '/w/b.md'], ['kl_read_file:/w/a.md']],
    [['/w/img.png', '/w/a.md'], []],
    [['/w/pasta', '/w/a.md'], []],
  ];
  for (const [caminhos, antes] of casos) {
    recomecar();
    const ponte = hostDeArquivos({ '/w/a.md': 'a', '/w/b.md': 'b', '/w/pasta': 'pasta' }, { kl_read_dir: [] });
    let vistas = null;
    await abrirCaminhos(caminhos, {
      aoPintar: () => {
        vistas = ponte.chamadas.filter((c) => c.cmd === 'kl_read_file').map((c) => c.cmd + ':' + c.args.path);
      },
    });
    assert.deepEqual(vistas, antes, caminhos.join(' '));
    const lidos = ponte.chamadas.filter((c) => c.cmd === 'kl_read_file').map((c) => c.args.path);
    assert.deepEqual(lidos, caminhos.filter((c) => c.endsWith('.md')), caminhos.join(' '));
    assert.equal(estado.activeTab.path, caminhos.includes('/w/b.md') ? '/w/b.md' : '/w/a.md');
  }
  const arvore = await import(urlDoModulo('funcionalidades/tree/tree.js'));
  arvore.fecharPasta('/w/pasta');
});

test('a read error is shown on the error screen with the host text, keeping the tabs', async () => {
  recomecar();
  hostDeArquivos({ '/w/a.md': 'a' });
  await ingestPath('/w/a.md');
  assert.equal(await ingestPath('/w/sumido.md'), false);
  assert.equal(shell().querySelector('.state p').textContent, 'sumido.md não está mais lá: foi movido, renomeado ou apagado.');
  assert.equal(estado.activeTab.path, '/w/a.md');
  assert.equal(estado.currentDoc, null);
  // Selecting the active tab leaves the error screen.
  abas.activateTabById(estado.activeTab.id);
  assert.equal(estado.currentDoc, estado.activeTab);
});

test('the error and not-viewable screens keep the document they replace, which comes back as it was left', async () => {
  recomecar();
  hostDeArquivos({ '/w/a.md': '# a\n\ntexto' });
  await ingestPath('/w/a.md');
  const tab = estado.activeTab;
  const barraDoDocumento = shell().querySelector('.doc-meta');
  assert.ok(barraDoDocumento);
  for (const path of ['/w/sumido.md', '/w/foto.png']) {
    await ingestPath(path);
    assert.ok(shell().querySelector('.state'), path);
    assert.ok(!barraDoDocumento.isConnected, path);
    abas.activateTabById(tab.id);
    assert.equal(estado.currentDoc, tab, path);
    // The same elements, not a new render of the text.
    assert.equal(shell().querySelector('.doc-meta'), barraDoDocumento, path);
  }
});

test('the open dialog hands its paths to the road; a cancel does nothing', async () => {
  recomecar();
  let escolha = ['/w/x.md'];
  const ponte = hostDeArquivos({ '/w/x.md': 'x' }, { kl_pick_files: () => Promise.resolve(escolha) });
  await openViaNative();
  const pedido = ponte.chamadas.find((c) => c.cmd === 'kl_pick_files');
  assert.equal(pedido.args.blocked.length, 89);
  assert.ok(pedido.args.blocked.includes('png'));
  assert.equal(estado.activeTab.path, '/w/x.md');
  escolha = [];
  const antes = ponte.chamadas.length;
  await openViaNative();
  assert.deepEqual(ponte.comandos().slice(antes), ['kl_pick_files']);
});

test('the folder dialog starts in the active document\'s folder, or where it is asked to; a refusal is told', async () => {
  recomecar();
  const recusa = 'Esta janela já mostra uma caixa de diálogo de arquivos: feche-a primeiro.';
  let resposta = () => Promise.resolve(null);
  const ponte = hostDeArquivos({ '/w/sub/x.md': 'x' }, { kl_pick_folder: () => resposta() });
  const pedidos = () => ponte.chamadas.filter((c) => c.cmd === 'kl_pick_folder').map((c) => c.args);

  // No document yet: the host picks the start.
  await openFolderViaNative();
  await ingestPath('/w/sub/x.md');
  await openFolderViaNative();
  resposta = () => Promise.resolve('/w/outra');
  assert.equal(await pedirPasta('/w/outra'), '/w/outra');
  resposta = () => Promise.resolve(null);
  assert.equal(await pedirPasta(), null);
  assert.equal(await pedirPasta(''), null);
  assert.deepEqual(pedidos(), [{ inicial: null }, { inicial: '/w/sub' }, { inicial: '/w/outra' }, { inicial: null }, { inicial: null }]);

  // Refused: pedirPasta tells it in the note and keeps the document;
  // Open folder shows it on the error screen.
  resposta = () => Promise.reject(recusa);
  assert.equal(await pedirPasta('/w'), null);
  assert.equal(nota().textContent, recusa);
  assert.ok(nota().classList.contains('is-erro'));
  assert.equal(estado.currentDoc?.path, '/w/sub/x.md');
  await openFolderViaNative();
  assert.equal(shell().querySelector('.state p').textContent, recusa);
});

test('a folder chosen in the folder dialog goes to the tree', async () => {
  recomecar();
  const arvore = await import(urlDoModulo('funcionalidades/tree/tree.js'));
  hostDeArquivos({}, { kl_pick_folder: () => Promise.resolve('/w/escolhida'), kl_read_dir: [] });
  await openFolderViaNative();
  assert.deepEqual(arvore.treeRoots(), ['/w/escolhida']);
  arvore.fecharPasta('/w/escolhida');
});

test('a deleted file is reported once, then left alone until a forced reload; it resumes when back', async () => {
  recomecar();
  const arquivos = { '/w/log.txt': 'um\n' };
  const ponte = hostDeArquivos(arquivos);
  await ingestPath('/w/log.txt');
  const tab = estado.activeTab;
  delete arquivos['/w/log.txt'];
  const antes = ponte.chamadas.length;
  for (let i = 0; i < 4; i++) assert.equal(await reloadTab(tab, false), false);
  assert.deepEqual(ponte.comandos().slice(antes), ['kl_stat']);
  assert.equal(nota().textContent, 'log.txt não está mais lá: foi movido, renomeado ou apagado.');
  assert.equal(nota().classList.contains('is-erro'), false);

  // A forced reload tries again and reports again.
  nota().textContent = '';
  assert.equal(await reloadTab(tab, true), false);
  assert.match(nota().textContent, /não está mais lá/);

  // The file comes back: the forced reload reads it and the poll is on again.
  arquivos['/w/log.txt'] = { text: 'um\ndois\n', meta: { modified: 2000 } };
  assert.equal(await reloadTab(tab, true), true);
  assert.equal(tab.text, 'um\ndois\n');
  arquivos['/w/log.txt'] = { text: 'três\n', meta: { modified: 3000 } };
  assert.equal(await reloadTab(tab, false), true);
  assert.equal(tab.text, 'três\n');
});

test('a rewrite with the same bytes is read once and not rendered; the next tick reads nothing', async () => {
  recomecar();
  const arquivos = { '/w/a.txt': { text: 'igual\n', meta: { modified: 1000 } } };
  const ponte = hostDeArquivos(arquivos);
  await ingestPath('/w/a.txt');
  const tab = estado.activeTab;
  const render = shell().querySelector('.render');
  arquivos['/w/a.txt'] = { text: 'igual\n', meta: { modified: 5000 } };
  const antes = ponte.chamadas.length;
  assert.equal(await reloadTab(tab, false), false);
  assert.equal(await reloadTab(tab, false), false);
  assert.deepEqual(ponte.comandos().slice(antes), ['kl_stat', 'kl_read_file', 'kl_stat']);
  assert.equal(tab.lastModified, 5000);
  assert.equal(shell().querySelector('.render'), render);
});

test('one poll read per tab at a time, and an older payload never replaces a newer text', async () => {
  recomecar();
  const arquivos = { '/w/a.txt': 'v1\n' };
  const pendentes = [];
  const ponte = hostDeArquivos(arquivos);
  await ingestPath('/w/a.txt');
  const tab = estado.activeTab;

  const invoke = window.__VITRAL__.core.invoke;
  window.__VITRAL__.core.invoke = (cmd, args) => {
    if (cmd !== 'kl_read_file') return invoke(cmd, args);
    ponte.chamadas.push({ cmd, args });
    return new Promise((resolve) => pendentes.push(resolve));
  };
  arquivos['/w/a.txt'] = { text: 'v2\n', meta: { modified: 2000 } };
  const primeira = reloadTab(tab, false);
  await assentar();
  assert.equal(pendentes.length, 1);
  // A second tick while the first still reads asks nothing.
  const antes = ponte.chamadas.length;
  assert.equal(await reloadTab(tab, false), false);
  assert.equal(ponte.chamadas.length, antes);

  // A forced reload starts later and answers first with the newer text.
  const forcada = reloadTab(tab, true);
  await assentar();
  assert.equal(pendentes.length, 2);
  pendentes[1](payload('/w/a.txt', 'v3\n', { modified: 3000 }));
  assert.equal(await forcada, true);
  pendentes[0](payload('/w/a.txt', 'v2\n', { modified: 2000 }));
  assert.equal(await primeira, false);
  assert.equal(tab.text, 'v3\n');
  assert.equal(tab.lastModified, 3000);

  // Opening the file again races a reload the same way.
  const reabertura = ingestPath('/w/a.txt');
  await assentar();
  const recarga = reloadTab(tab, true);
  await assentar();
  pendentes[3](payload('/w/a.txt', 'v5\n', { modified: 5000 }));
  assert.equal(await recarga, true);
  pendentes[2](payload('/w/a.txt', 'v4\n', { modified: 4000 }));
  assert.equal(await reabertura, true);
  assert.equal(tab.text, 'v5\n');
  assert.equal(estado.activeTab, tab);
  window.__VITRAL__.core.invoke = invoke;
});

test('a changed file is re-rendered for the active tab and only marked for a background one', async () => {
  recomecar();
  const arquivos = { '/w/a.txt': 'a1\n', '/w/b.txt': 'b1\n' };
  hostDeArquivos(arquivos);
  await ingestPath('/w/a.txt');
  await ingestPath('/w/b.txt');
  const [a, b] = estado.tabs;
  arquivos['/w/a.txt'] = { text: 'a2\n', meta: { modified: 2 } };
  assert.equal(await reloadTab(a, true), true);
  assert.equal(a.text, 'a2\n');
  assert.equal(a.domCache, null);
  assert.match(shell().textContent, /b1/);
  arquivos['/w/b.txt'] = { text: 'b2\nb3\n', meta: { modified: 2 } };
  assert.equal(await reloadTab(b, true), true);
  assert.match(shell().textContent, /b3/);
});

test('path helpers on POSIX paths, where "\\" is part of a name', () => {
  const casos = [
    ['/home/ana/notas.md', 'notas.md', '/home/ana'],
    ['/home/ana/docs/', 'docs', '/home/ana/docs'],
    ['/nota.md', 'nota.md', '/'],
    ['/', '/', '/'],
    ['nota.md', 'nota.md', ''],
    ['/x/a\\b.md', 'a\\b.md', '/x'],
  ];
  for (const [path, nome, pasta] of casos) {
    assert.equal(nomeDaPasta(path), nome, path);
    assert.equal(pastaDoCaminho(path), pasta, path);
  }
  assert.equal(pastaContem('/a/b', '/a/b'), true);
  assert.equal(pastaContem('/a/b', '/a/b/c.md'), true);
  assert.equal(pastaContem('/a/b/', '/a/b/c.md'), true);
  assert.equal(pastaContem('/a/b', '/a/bc/d.md'), false);
  assert.equal(pastaContem('/', '/etc/x'), true);
  assert.equal(pastaContem('', '/a'), false);
  assert.equal(pastaContem('/a', ''), false);
});

test('a file that only grew is asked for what follows what the tab holds; past the ceiling only its size is asked', async () => {
  recomecar();
  const arquivos = { '/w/s.log': { text: 'a\n', meta: { encoding: 'UTF-8' } }, '/w/w.log': { text: 'x\n', meta: { encoding: 'windows-1252' } } };
  let tamanhoNoDisco = null;
  const ponte = hostDeArquivos(arquivos, {
    // What the host does with `desde`: the bytes the tab holds are still the
    // file's first ones, so only the rest travels.
    kl_read_file: ({ path, desde }) => {
      const f = arquivos[path];
      const p = payload(path, f.text, f.meta);
      const base = desde ? f.text.slice(0, desde.tamanho) : null;
      if (base !== null && 'h:' + base === desde.hash) return Promise.resolve({ ...p, text: f.text.slice(desde.tamanho), desde: desde.tamanho });
      return Promise.resolve(p);
    },
    kl_stat: ({ path }) => Promise.resolve({ modified: arquivos[path].meta.modified ?? 1000, size: tamanhoNoDisco ?? arquivos[path].text.length }),
  });
  await ingestPath('/w/w.log');
  const legado = estado.activeTab;
  await ingestPath('/w/s.log');
  const tab = estado.activeTab;
  const leituras = () => ponte.chamadas.filter((c) => c.cmd === 'kl_read_file').map((c) => c.args.desde ?? null);

  // The size the file had before the read may be short of the bytes read
  // (the log was written to meanwhile): what the tab holds is its bytes.
  arquivos['/w/s.log'] = { text: 'a\nb\n', meta: { encoding: 'UTF-8', modified: 2000, size: 3 } };
  assert.equal(await reloadTab(tab, false), true);
  assert.deepEqual(leituras().at(-1), { tamanho: 2, hash: 'h:a\n' });
  assert.equal(tab.text, 'a\nb\n');
  assert.equal(tab.hash, 'h:a\nb\n');
  arquivos['/w/s.log'] = { text: 'a\nb\nc\n', meta: { encoding: 'UTF-8', modified: 3000 } };
  assert.equal(await reloadTab(tab, false), true);
  assert.deepEqual(leituras().at(-1), { tamanho: 4, hash: 'h:a\nb\n' });
  arquivos['/w/s.log'] = { text: 'a\nb\n', meta: { encoding: 'UTF-8', modified: 4000 } };
  assert.equal(await reloadTab(tab, false), true);
  assert.equal(shell().querySelector('.doc-note').textContent.startsWith('2 linhas'), true);

  // A text not read as UTF-8 is not its bytes: it is read whole.
  arquivos['/w/w.log'] = { text: 'x\ny\n', meta: { encoding: 'windows-1252', modified: 2000 } };
  assert.equal(await reloadTab(legado, true), true);
  assert.equal(leituras().at(-1), null);

  // Past the ceiling: the view keeps its text, the bar says so while the
  // file grows, and only its size is asked for until it is back under.
  const aviso = () => shell().querySelector('.doc-meta .doc-teto')?.textContent ?? null;
  const lidas = leituras().length;
  for (const mb of [25.5, 26]) {
    tamanhoNoDisco = mb * 1048576;
    arquivos['/w/s.log'].meta.modified += 1000;
    assert.equal(await reloadTab(tab, false), false);
    assert.match(aviso(), new RegExp(`\\(${mb.toFixed(1)} MB\\).*2 linhas`));
    assert.equal(tab.text, 'a\nb\n');
  }
  assert.equal(leituras().length, lidas);
  tamanhoNoDisco = null;
  arquivos['/w/s.log'] = { text: 'novo\n', meta: { encoding: 'UTF-8', modified: 9000 } };
  assert.equal(await reloadTab(tab, false), true);
  assert.equal(aviso(), null);
  assert.equal(tab.text, 'novo\n');
});

test('a text counts its bytes as UTF-8 writes it', () => {
  for (const t of ['', 'abc', 'é', 'ação\n', '€', '😀', 'a😀b\u07ff\u0800\uffff']) {
    assert.equal(bytesEmUtf8(t), new TextEncoder().encode(t).length, t);
  }
});
