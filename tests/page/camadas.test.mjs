// The page's modules in layers, one way down: the bridge imports nothing;
// the core (page state, storage, notes, i18n, dom, the hooks) imports only
// the bridge and itself; the libraries (renderers, anchors, diffs, the file
// catalogue) import those and each other; a feature imports those and never a
// sibling feature, reaching one through a hook of the core; the boot and the
// page's wiring sit on top. The graph is the one the page build bundles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { APP } from './ambiente.mjs';
import { fileURLToPath } from 'node:url';

const PASTA = fileURLToPath(APP);

const CAMADAS = {
  ponte: ['ponte.js'],
  nucleo: ['i18n.js', 'dom.js', 'keys.js', 'ganchos.js', 'notas.js', 'estado.js', 'preferencias.js', 'conteudo-da-janela.js', 'passos-de-render.js', 'acoes.js',
    'lista-ordenada.js', 'vistas-das-marcas.js', 'barra-do-documento.js', 'guardas-do-texto.js'],
  bibliotecas: [
    'catalog.js', 'caminhos.js', 'relogios.js', 'primeira-tela.js', 'bibliotecas.js', 'render-source.js',
    'render-md.js', 'md-codigo.js', 'documento-links.js', 'documento-imagens.js',
    'md-lexico.js', 'preview.js', 'abrir-editor.js', 'ancoras.js', 'reancorar.js',
    'busca-aproximada.js', 'busca-texto.js', 'line-diff.js', 'edicao-regras.js', 'marcas-exportar.js', 'manual-marcadores.js',
    'miniaturas.js', 'impressao.js',
    'atualizacao-regras.js',
    'catalogo-de-atalhos.js', 'categorias-de-prefs.js',
    'linhas-numeradas.js', 'copia-do-texto.js', 'nos-da-arvore.js',
    'rotulos-do-editor.js', 'resposta-de-leitura.js', 'tipos-de-documento.js',
  ],
  // A feature of several files lists them together; they may import each other.
  funcionalidades: [
    ['abas.js'], ['area-do-documento.js'], ['arrasto-da-pagina.js'], ['atalhos.js'], ['chrome.js'], ['copiar.js'],
    ['doc-view.js'],
    ['edicao.js', 'edicao-editor.js', 'edicao-rascunhos.js', 'edicao-controles.js', 'edicao-modo.js', 'edicao-disco.js', 'edicao-gravar.js'], ['fila-de-abertura.js'], ['find.js'], ['folding.js'],
    ['imprimir.js'], ['leitura.js'], ['links.js'],
    ['marcas.js', 'marcas-dados.js', 'marcas-pintura.js', 'marcas-popover.js', 'marcas-dica.js', 'marcas-painel.js'],
    ['menu-de-contexto.js'], ['menu-nativo.js'],
    ['seletores.js'], ['settings.js', 'settings-atualizacoes.js', 'settings-editor.js'],
    ['soltar.js'], ['sumario.js'], ['tabs-drag.js'], ['tema.js'], ['tree.js'],
    ['editor-externo.js'],
    ['atualizacao-aviso.js'],
  ],
  topo: ['boot.js', 'montar-pagina.js'],
};
// Classic scripts of the head, outside the module graph.
const CLASSICOS = ['boot-errors.js', 'boot-prefs.js'];
const ORDEM = ['ponte', 'nucleo', 'bibliotecas', 'funcionalidades', 'topo'];

const camadaDe = new Map();
const grupoDe = new Map();
for (const nome of ORDEM) {
  for (const item of CAMADAS[nome]) {
    for (const arquivo of [item].flat()) {
      camadaDe.set(arquivo, nome);
      grupoDe.set(arquivo, [item].flat()[0]);
    }
  }
}

async function grafo() {
  const esbuild = await import('esbuild');
  const r = await esbuild.build({
    entryPoints: [path.join(PASTA, 'boot.js')],
    bundle: true,
    format: 'esm',
    write: false,
    metafile: true,
    external: ['./vendor/*'],
    logLevel: 'silent',
  });
  const rel = (p) => path.relative(PASTA, path.resolve(p)).split(path.sep).join('/');
  const arestas = new Map();
  for (const [arquivo, info] of Object.entries(r.metafile.inputs)) {
    arestas.set(
      rel(arquivo),
      info.imports.filter((i) => !i.external).map((i) => rel(i.path)),
    );
  }
  return arestas;
}

const arestas = await grafo();

test('every page module belongs to a layer, and the boot reaches every one of them', () => {
  const arquivos = readdirSync(PASTA).filter((f) => f.endsWith('.js') && !CLASSICOS.includes(f));
  assert.deepEqual(arquivos.filter((f) => !camadaDe.has(f)), [], 'a module no layer names');
  assert.deepEqual([...camadaDe.keys()].filter((f) => !arquivos.includes(f)), [], 'a layer names a missing module');
  assert.deepEqual(arquivos.filter((f) => !arestas.has(f)), [], 'a module the page never loads');
});

test('imports go one way down: a feature never imports a sibling feature, the bridge imports nothing', () => {
  const erradas = [];
  for (const [de, para] of arestas) {
    const c = ORDEM.indexOf(camadaDe.get(de));
    for (const alvo of para) {
      const ca = ORDEM.indexOf(camadaDe.get(alvo));
      const ruim =
        ca > c ||
        (camadaDe.get(de) === 'ponte') ||
        (camadaDe.get(de) === 'funcionalidades' && ca === c && grupoDe.get(de) !== grupoDe.get(alvo));
      if (ruim) erradas.push(`${de} → ${alvo}`);
    }
  }
  assert.deepEqual(erradas, []);
});

test('the import graph has no cycle', () => {
  const estado = new Map();
  const ciclos = [];
  const visitar = (no, pilha) => {
    estado.set(no, 'aberto');
    for (const alvo of arestas.get(no) ?? []) {
      if (estado.get(alvo) === 'aberto') ciclos.push([...pilha.slice(pilha.indexOf(alvo)), alvo].join(' → '));
      else if (!estado.has(alvo)) visitar(alvo, [...pilha, alvo]);
    }
    estado.set(no, 'fechado');
  };
  for (const no of arestas.keys()) if (!estado.has(no)) visitar(no, [no]);
  assert.deepEqual(ciclos, []);
});

test('every hook has exactly one owner, and each owner exports the hook as a function', async () => {
  const fonte = readFileSync(path.join(PASTA, 'ganchos.js'), 'utf8');
  const ganchos = [...fonte.matchAll(/^export const (\w+) = gancho\('(\w+)', '([\w-]+)'\);$/gm)];
  assert.ok(ganchos.length > 0);
  for (const [, nome, interno, dono] of ganchos) {
    assert.equal(interno, nome);
    assert.ok(camadaDe.has(dono + '.js'), `${nome}: unknown owner ${dono}`);
    const modulo = readFileSync(path.join(PASTA, dono + '.js'), 'utf8');
    assert.match(modulo, new RegExp(`^export (async )?function ${nome}\\b`, 'm'), `${dono} does not export ${nome}`);
  }
  assert.equal(new Set(ganchos.map((g) => g[1])).size, ganchos.length, 'a hook declared twice');
});

// The hooks of ganchos.js and, per page module, the hooks it imports.
const FONTE_DOS_GANCHOS = readFileSync(path.join(PASTA, 'ganchos.js'), 'utf8');
const DONO_DO_GANCHO = new Map(
  [...FONTE_DOS_GANCHOS.matchAll(/^export const (\w+) = gancho\('\w+', '([\w-]+)'\);$/gm)].map((m) => [m[1], m[2]]),
);
const ganchosImportados = new Map();
for (const arquivo of camadaDe.keys()) {
  if (arquivo === 'ganchos.js') continue;
  const fonte = readFileSync(path.join(PASTA, arquivo), 'utf8');
  const nomes = [];
  for (const m of fonte.matchAll(/import\s*\{([^}]*)\}\s*from\s*'\.\/ganchos\.js'/g)) {
    for (const parte of m[1].split(',')) {
      const nome = parte.trim().split(/\s+as\s+/)[0];
      if (DONO_DO_GANCHO.has(nome)) nomes.push(nome);
    }
  }
  ganchosImportados.set(arquivo, nomes);
}

test('every hook is imported somewhere and owned by a feature', () => {
  const usados = new Set([...ganchosImportados.values()].flat());
  assert.deepEqual([...DONO_DO_GANCHO.keys()].filter((g) => !usados.has(g)), [], 'hooks nothing imports');
  const donosErrados = [...DONO_DO_GANCHO]
    .filter(([, dono]) => camadaDe.get(dono + '.js') !== 'funcionalidades')
    .map(([g, dono]) => `${g} (${dono})`);
  assert.deepEqual(donosErrados, [], 'hooks owned by a module that is not a feature');
});

test('no core or library module imports a hook', () => {
  const errados = [];
  for (const [arquivo, nomes] of ganchosImportados) {
    if (!['nucleo', 'bibliotecas', 'ponte'].includes(camadaDe.get(arquivo))) continue;
    for (const nome of nomes) errados.push(`${arquivo} → ${nome}`);
  }
  assert.deepEqual(errados, []);
});

// Feature groups joined by hook calls: an import of a hook is an edge from the
// importer's feature to the owner's.
function arestasPorGanchos() {
  const mapa = new Map();
  for (const [arquivo, nomes] of ganchosImportados) {
    if (camadaDe.get(arquivo) !== 'funcionalidades') continue;
    const de = grupoDe.get(arquivo);
    for (const nome of nomes) {
      const para = grupoDe.get(DONO_DO_GANCHO.get(nome) + '.js');
      if (!para || para === de) continue;
      if (!mapa.has(de)) mapa.set(de, new Set());
      mapa.get(de).add(para);
    }
  }
  return mapa;
}

// One shortest cycle through each feature that lies on a cycle, as a path;
// the same cycle found from two of its features is reported once.
function ciclosEntreFuncionalidades(mapa) {
  const ciclos = new Map();
  for (const origem of mapa.keys()) {
    const anterior = new Map([[origem, null]]);
    const fila = [origem];
    let fim = null;
    while (fila.length > 0 && fim === null) {
      const no = fila.shift();
      for (const alvo of mapa.get(no) ?? []) {
        if (alvo === origem) {
          fim = no;
          break;
        }
        if (!anterior.has(alvo)) {
          anterior.set(alvo, no);
          fila.push(alvo);
        }
      }
    }
    if (fim === null) continue;
    const caminho = [];
    for (let no = fim; no !== null; no = anterior.get(no)) caminho.unshift(no);
    const menor = caminho.indexOf([...caminho].sort()[0]);
    const girado = [...caminho.slice(menor), ...caminho.slice(0, menor)];
    ciclos.set(girado.join(' → '), [...girado, girado[0]].map((f) => f.replace(/\.js$/, '')).join(' → '));
  }
  return [...ciclos.values()].sort();
}

test('the cycle finder reports each cycle once, as a path', () => {
  const mapa = new Map([
    ['b.js', new Set(['c.js'])],
    ['c.js', new Set(['a.js', 'd.js'])],
    ['a.js', new Set(['b.js'])],
    ['d.js', new Set(['e.js'])],
    ['x.js', new Set(['x2.js'])],
  ]);
  assert.deepEqual(ciclosEntreFuncionalidades(mapa), ['a → b → c → a']);
  assert.deepEqual(ciclosEntreFuncionalidades(new Map([['a.js', new Set(['b.js'])]])), []);
});

test('no cycle among features through hook calls', () => {
  // Where two features seem to need each other, one side becomes an event,
  // a render pass, a registry entry or an action.
  assert.deepEqual(ciclosEntreFuncionalidades(arestasPorGanchos()), []);
});
