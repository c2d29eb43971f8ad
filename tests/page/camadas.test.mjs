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

// The layers are app/'s folders, in order, each holding its modules; a
// feature is a folder of funcionalidades/ and its files may import each
// other. A module is known by its file name, which is unique across the page.
const ORDEM = ['ponte', 'nucleo', 'bibliotecas', 'funcionalidades', 'topo'];
// Classic scripts of the head, outside the module graph, beside the shell.
const CLASSICOS = ['boot-errors.js', 'boot-prefs.js'];
// Folders of app/ that hold no page module.
const OUTRAS_PASTAS = ['vendor', 'icons', 'docs'];

const camadaDe = new Map();
const grupoDe = new Map();
const caminhoDe = new Map();
// Modules found outside a layer's folder, or twice.
const foraDoLugar = [];
function anotar(arquivo, camada, grupo, caminho) {
  if (caminhoDe.has(arquivo)) foraDoLugar.push(`${caminho} (also ${caminhoDe.get(arquivo)})`);
  camadaDe.set(arquivo, camada);
  grupoDe.set(arquivo, grupo);
  caminhoDe.set(arquivo, caminho);
}
for (const entrada of readdirSync(PASTA, { withFileTypes: true })) {
  const nome = entrada.name;
  if (!entrada.isDirectory()) {
    if (nome.endsWith('.js') && !CLASSICOS.includes(nome)) foraDoLugar.push(nome);
    continue;
  }
  if (OUTRAS_PASTAS.includes(nome)) continue;
  if (!ORDEM.includes(nome)) {
    foraDoLugar.push(nome + '/');
    continue;
  }
  for (const item of readdirSync(path.join(PASTA, nome), { withFileTypes: true })) {
    if (nome === 'funcionalidades' && item.isDirectory()) {
      for (const f of readdirSync(path.join(PASTA, nome, item.name), { withFileTypes: true })) {
        if (f.isFile() && f.name.endsWith('.js')) anotar(f.name, nome, item.name, `${nome}/${item.name}/${f.name}`);
        else foraDoLugar.push(`${nome}/${item.name}/${f.name}`);
      }
    } else if (item.isFile() && item.name.endsWith('.js') && nome !== 'funcionalidades') {
      anotar(item.name, nome, item.name, `${nome}/${item.name}`);
    } else if (!(item.isFile() && item.name.endsWith('.json'))) {
      foraDoLugar.push(`${nome}/${item.name}`);
    }
  }
}
const ler = (arquivo) => readFileSync(path.join(PASTA, caminhoDe.get(arquivo)), 'utf8');

async function grafo() {
  const esbuild = await import('esbuild');
  const r = await esbuild.build({
    entryPoints: [path.join(PASTA, caminhoDe.get('boot.js'))],
    bundle: true,
    format: 'esm',
    write: false,
    metafile: true,
    external: ['../vendor/*', '../../vendor/*'],
    logLevel: 'silent',
  });
  const rel = (p) => path.basename(p);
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

test('every page module is in its layer\'s folder, and the boot reaches every one of them', () => {
  assert.deepEqual(foraDoLugar, [], 'a module outside a layer\'s folder');
  assert.deepEqual([...caminhoDe.keys()].filter((f) => !arestas.has(f)), [], 'a module the page never loads');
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
  const fonte = ler('ganchos.js');
  const ganchos = [...fonte.matchAll(/^export const (\w+) = gancho\('(\w+)', '([\w-]+)'\);$/gm)];
  assert.ok(ganchos.length > 0);
  for (const [, nome, interno, dono] of ganchos) {
    assert.equal(interno, nome);
    assert.ok(camadaDe.has(dono + '.js'), `${nome}: unknown owner ${dono}`);
    const modulo = ler(dono + '.js');
    assert.match(modulo, new RegExp(`^export (async )?function ${nome}\\b`, 'm'), `${dono} does not export ${nome}`);
  }
  assert.equal(new Set(ganchos.map((g) => g[1])).size, ganchos.length, 'a hook declared twice');
});

// The hooks of ganchos.js and, per page module, the hooks it imports.
const FONTE_DOS_GANCHOS = ler('ganchos.js');
const DONO_DO_GANCHO = new Map(
  [...FONTE_DOS_GANCHOS.matchAll(/^export const (\w+) = gancho\('\w+', '([\w-]+)'\);$/gm)].map((m) => [m[1], m[2]]),
);
const ganchosImportados = new Map();
for (const arquivo of camadaDe.keys()) {
  if (arquivo === 'ganchos.js') continue;
  const fonte = ler(arquivo);
  const nomes = [];
  for (const m of fonte.matchAll(/import\s*\{([^}]*)\}\s*from\s*'[./]+\/(?:nucleo\/)?ganchos\.js'/g)) {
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

// What one feature asks of another, as edges from the asking feature to the
// one that does it:
// - a hook: the importer of the hook → its owner;
// - a request: whoever asks it (pedir, or a core function that asks it, such
//   as desenharAbas or mostrarNaTela) → the owner it declares;
// - an action: whoever runs it, or asks whether it is available, by an id
//   written in the call → the feature that registers that id.
// A notification joins no two features: its publisher needs nothing of its
// listeners and does not know them, and each listener depends on the event
// the core declares, not on whoever publishes it. The host's menu ids reach
// the page from outside it and name no feature that asks.
const FONTE_DO_ESTADO = ler('estado.js');
const DECLARACOES = new Map(
  [...FONTE_DO_ESTADO.matchAll(/^  (\w+): (pedido\('([\w-]+)'\)|aviso\(\)),$/gm)].map((m) => [m[1], m[3] ?? null]),
);
const DONO_DO_PEDIDO = new Map([...DECLARACOES].filter(([, dono]) => dono !== null));

// Exported functions of a source, with their bodies (to the closing brace at
// the start of a line).
function funcoesExportadas(fonte) {
  const mapa = new Map();
  for (const m of fonte.matchAll(/^export (?:async )?function (\w+)\([^]*?\n\}\n/gm)) mapa.set(m[1], m[0]);
  return mapa;
}

// The requests a piece of code asks: by pedir, or through a core function
// that asks one.
const PEDIDOS_DO_NUCLEO = new Map();
{
  const funcoes = funcoesExportadas(FONTE_DO_ESTADO);
  const diretos = (corpo) => [...corpo.matchAll(/\bpedir\(EVENTOS\.(\w+)/g)].map((m) => m[1]);
  for (const [nome, corpo] of funcoes) PEDIDOS_DO_NUCLEO.set(nome, diretos(corpo));
  for (const [nome, corpo] of funcoes) {
    for (const [outra, pedidos] of [...PEDIDOS_DO_NUCLEO]) {
      if (outra !== nome && new RegExp(`\\b${outra}\\(`).test(corpo)) PEDIDOS_DO_NUCLEO.get(nome).push(...pedidos);
    }
  }
  for (const [nome, pedidos] of [...PEDIDOS_DO_NUCLEO]) if (pedidos.length === 0) PEDIDOS_DO_NUCLEO.delete(nome);
}

function pedidosFeitos(fonte) {
  const pedidos = [...fonte.matchAll(/\bpedir\(EVENTOS\.(\w+)/g)].map((m) => m[1]);
  for (const m of fonte.matchAll(/import\s*\{([^}]*)\}\s*from\s*'[./]+\/(?:nucleo\/)?estado\.js'/g)) {
    for (const parte of m[1].split(',')) {
      const nome = parte.trim().split(/\s+as\s+/).at(-1);
      if (PEDIDOS_DO_NUCLEO.has(nome) && new RegExp(`\\b${nome}\\(`).test(fonte.slice(m.index + m[0].length))) {
        pedidos.push(...PEDIDOS_DO_NUCLEO.get(nome));
      }
    }
  }
  return pedidos;
}

const FONTES_DAS_FUNCIONALIDADES = new Map(
  [...camadaDe].filter(([, c]) => c === 'funcionalidades').map(([f]) => [f, ler(f)]),
);

// Action ids, each with the module that registers it ('recent-' + i
// registers the family 'recent-').
const DONO_DA_ACAO = new Map();
for (const [arquivo, fonte] of FONTES_DAS_FUNCIONALIDADES) {
  for (const m of fonte.matchAll(/registrarAcao\(\s*'([\w-]+)'(\s*\+)?/g)) DONO_DA_ACAO.set(m[1] + (m[2] ? '*' : ''), arquivo);
}
function donoDaAcao(id) {
  if (DONO_DA_ACAO.has(id)) return DONO_DA_ACAO.get(id);
  for (const [familia, dono] of DONO_DA_ACAO) if (familia.endsWith('*') && id.startsWith(familia.slice(0, -1))) return dono;
  return undefined;
}

// The action ids a feature module runs or asks about: the ids written in
// the call, and, where a call computes its id (a table of entries, the
// Escape list, the keyboard catalogue), every registered id written in the
// module or in the libraries it imports.
function acoesNomeadas(arquivo, fonte) {
  const ids = [...fonte.matchAll(/\b(?:rodarAcao|acaoDisponivel|acaoRegistrada)\(\s*'([\w-]+)'/g)].map((m) => m[1]);
  if (!/\b(?:rodarAcao|acaoDisponivel|acaoRegistrada)\((?!\s*')/.test(fonte)) return ids;
  const fontes = [fonte];
  for (const alvo of arestas.get(arquivo) ?? []) {
    if (camadaDe.get(alvo) === 'bibliotecas') fontes.push(ler(alvo));
  }
  for (const texto of fontes) for (const m of texto.matchAll(/'([\w-]+)'/g)) if (donoDaAcao(m[1])) ids.push(m[1]);
  return ids;
}

function arestasEntreFuncionalidades() {
  const mapa = new Map();
  const ligar = (arquivo, alvo, porque) => {
    const de = grupoDe.get(arquivo);
    const para = grupoDe.get(alvo);
    if (!para || para === de) return;
    if (!mapa.has(de)) mapa.set(de, new Map());
    if (!mapa.get(de).has(para)) mapa.get(de).set(para, new Set());
    mapa.get(de).get(para).add(porque);
  };
  for (const [arquivo, fonte] of FONTES_DAS_FUNCIONALIDADES) {
    for (const nome of ganchosImportados.get(arquivo) ?? []) ligar(arquivo, DONO_DO_GANCHO.get(nome) + '.js', `gancho ${nome}`);
    for (const pedido of pedidosFeitos(fonte)) ligar(arquivo, DONO_DO_PEDIDO.get(pedido) + '.js', `pedido ${pedido}`);
    for (const id of acoesNomeadas(arquivo, fonte)) {
      const dono = donoDaAcao(id);
      if (dono) ligar(arquivo, dono, `ação ${id}`);
    }
  }
  return mapa;
}

test('every event is declared a request or a notification, and a request has exactly one owner, a feature', () => {
  const inicio = FONTE_DO_ESTADO.indexOf('const DECLARADOS = {');
  const bloco = FONTE_DO_ESTADO.slice(inicio, FONTE_DO_ESTADO.indexOf('\n};\n', inicio));
  const entradas = [...bloco.matchAll(/^  (\w+): /gm)].map((m) => m[1]);
  assert.ok(entradas.length > 0, 'the declarations are where the test reads them');
  assert.deepEqual(entradas.filter((n) => !DECLARACOES.has(n)), [], 'entries that read as neither pedido(dono) nor aviso()');
  const erros = [];
  for (const [pedido, dono] of DONO_DO_PEDIDO) {
    if (camadaDe.get(dono + '.js') !== 'funcionalidades') erros.push(`${pedido}: owner ${dono} is no feature module`);
    const atendem = [...FONTES_DAS_FUNCIONALIDADES]
      .filter(([, fonte]) => new RegExp(`\\batender\\(EVENTOS\\.${pedido}\\b`).test(fonte))
      .map(([arquivo]) => arquivo.replace(/\.js$/, ''));
    if (atendem.length !== 1 || atendem[0] !== dono) erros.push(`${pedido}: owner ${dono}, taken by [${atendem.join(', ')}]`);
  }
  // A request taken outside the features, or an event nobody declared.
  for (const [arquivo, c] of camadaDe) {
    if (c === 'funcionalidades') continue;
    const fonte = ler(arquivo);
    for (const m of fonte.matchAll(/\batender\(EVENTOS\.(\w+)/g)) erros.push(`${m[1]}: taken by ${arquivo}`);
  }
  const usados = new Set();
  for (const fonte of FONTES_DAS_FUNCIONALIDADES.values()) for (const m of fonte.matchAll(/\bEVENTOS\.(\w+)/g)) usados.add(m[1]);
  for (const nome of usados) if (!DECLARACOES.has(nome)) erros.push(`${nome}: not declared`);
  assert.deepEqual(erros, []);
});

test('every notification has a listener and a publisher among the features', () => {
  const ouvidos = new Set();
  const publicados = new Set();
  for (const fonte of FONTES_DAS_FUNCIONALIDADES.values()) {
    for (const m of fonte.matchAll(/\bouvir\(EVENTOS\.(\w+)/g)) ouvidos.add(m[1]);
    for (const m of fonte.matchAll(/\bpublicar\(EVENTOS\.(\w+)/g)) publicados.add(m[1]);
  }
  // The core publishes documentoNaTela itself, at every screen change.
  for (const m of FONTE_DO_ESTADO.matchAll(/\bpublicar\(EVENTOS\.(\w+)/g)) publicados.add(m[1]);
  const avisos = [...DECLARACOES].filter(([, dono]) => dono === null).map(([nome]) => nome);
  assert.deepEqual(avisos.filter((n) => !ouvidos.has(n)), [], 'notifications nobody listens to');
  assert.deepEqual(avisos.filter((n) => !publicados.has(n)), [], 'notifications nobody publishes');
});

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

// Where two features seem to need each other, the piece they share goes to
// the core or a library, one side contributes to the other's job through a
// registry of the core, or a request becomes a notification where its
// publisher needs nothing done.
test('no cycle among features through hooks, requests and actions together', () => {
  const mapa = arestasEntreFuncionalidades();
  const ciclos = ciclosEntreFuncionalidades(new Map([...mapa].map(([de, paras]) => [de, new Set(paras.keys())])));
  const porque = (ciclo) => {
    const passos = ciclo.split(' → ');
    return passos
      .slice(1)
      .map((para, i) => `${passos[i]} → ${para}: ${[...mapa.get(passos[i] + '.js').get(para + '.js')].join(', ')}`)
      .join('; ');
  };
  assert.deepEqual(ciclos.map((c) => `${c} (${porque(c)})`), []);
});
