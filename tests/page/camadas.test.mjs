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
  nucleo: ['i18n.js', 'dom.js', 'keys.js', 'ganchos.js', 'notas.js', 'estado.js', 'preferencias.js', 'conteudo-da-janela.js', 'passos-de-render.js', 'acoes.js'],
  bibliotecas: [
    'catalog.js', 'caminhos.js', 'relogios.js', 'primeira-tela.js', 'bibliotecas.js', 'render-source.js',
    'render-md.js', 'md-codigo.js', 'documento-links.js', 'documento-imagens.js',
    'md-lexico.js', 'preview.js', 'abrir-editor.js', 'ancoras.js', 'reancorar.js',
    'busca-aproximada.js', 'busca-texto.js', 'line-diff.js', 'edicao-regras.js', 'marcas-exportar.js', 'manual-marcadores.js',
    'miniaturas.js', 'impressao.js',
    'atualizacao-regras.js',
  ],
  // A feature of several files lists them together; they may import each other.
  funcionalidades: [
    ['abas.js'], ['area-do-documento.js'], ['arrasto-da-pagina.js'], ['atalhos.js'], ['chrome.js'], ['copiar.js'],
    ['doc-view.js'], ['edicao.js', 'edicao-editor.js'], ['fila-de-abertura.js'], ['find.js'], ['folding.js'],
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
