// The page's wiring: a chosen set of features gets its hooks and set-ups and
// nothing else; the whole page is that set with every feature.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'en-US' });
const montar = await import(urlDoModulo('topo/montar-pagina.js'));
const ganchos = await import(urlDoModulo('nucleo/ganchos.js'));
const acoes = await import(urlDoModulo('nucleo/acoes.js'));
const estado = await import(urlDoModulo('nucleo/estado.js'));

// One process, one set of hooks: the partial wiring is checked before the
// whole page fills the rest.
test('wiring some features fills their hooks and runs their set-ups only; a hook of another fails loudly', () => {
  assert.throws(() => montar.ligarFuncionalidades(['find', 'nada']), /funcionalidade desconhecida: nada/);
  assert.ok(!acoes.acaoRegistrada('find'), 'nothing wired before the names are checked');

  montar.ligarFuncionalidades(['find', 'imprimir']);
  const semDono = new Set(ganchos.ganchosSemDono());
  assert.ok(!semDono.has('ocorrenciaAtual'));
  assert.ok(semDono.has('unfoldToReveal') && semDono.has('showFile'));
  assert.ok(acoes.acaoRegistrada('find') && acoes.acaoRegistrada('print'));
  assert.ok(!acoes.acaoRegistrada('new-window'), 'the native menu was not set up');
  assert.ok(estado.pedidosSemDono().includes('disporDocumento'), 'the document view was not set up');
  assert.throws(() => ganchos.irParaLinha(1), /gancho sem dono: irParaLinha \(de folding\)/);
  // The translation pass is the core's and runs whatever the set.
  assert.equal(document.documentElement.lang, 'en');
});

test('the whole page is every feature: no hook left unfilled, and the wiring may run again', () => {
  for (const dono of ganchos.donosDosGanchos()) assert.ok(montar.DONOS_DOS_GANCHOS.includes(dono), dono);
  montar.setupPagina();
  assert.deepEqual(ganchos.ganchosSemDono(), []);
  assert.deepEqual(estado.pedidosSemDono(), []);
  assert.ok(acoes.acaoRegistrada('new-window'));
});

// The boot runs the wiring, then the page's start, then, with a host, what
// talks to it: each set-up in its phase, and the phases one after another.
test('every set-up has its feature and phase, and runs in the order the page was written against', () => {
  const linhas = montar.MONTAGEM.map(([nome, fase, setup]) => `${fase} ${nome} ${setup.name}`);
  const fases = montar.MONTAGEM.map(([, fase]) => montar.FASES.indexOf(fase));
  assert.ok(fases.every((f, i) => f >= 0 && (i === 0 || f >= fases[i - 1])), 'phases in order, none unknown');
  for (const [nome] of montar.MONTAGEM) assert.ok(montar.NOMES_DAS_FUNCIONALIDADES.includes(nome), nome);
  assert.deepEqual(linhas.filter((l) => !l.startsWith('ligar ')), [
    'pagina tema initTheme',
    'pagina chrome aplicarZoomGuardado',
    'pagina chrome renderRecentes',
    'pagina edicao setupEdicao',
    'host tema setupEsquemaDoSistema',
    'host settings setupPrefsDoBarramento',
    'host soltar setupNativeDragDrop',
    'host menu-nativo setupNativeMenu',
    'host menu-de-contexto setupAvisosDeRevelar',
    'host chrome sincronizarMenuRecentes',
    'host menu-nativo drainPendingAction',
    'host settings setupPrefsDoHost',
    'host marcas setupMarcas',
    'host editor-externo setupAbrirNoEditor',
    'host atualizacao-aviso setupAvisoDeAtualizacao',
    'host fila-de-abertura abrirOQueOHostGuardou',
  ]);
  assert.deepEqual(linhas.filter((l) => l.startsWith('ligar ')).map((l) => l.split(' ')[1]), [
    'folding', 'find', 'tema', 'sumario', 'settings', 'settings', 'marcas', 'atalhos', 'chrome', 'tree',
    'tabs-drag', 'copiar', 'area-do-documento', 'arrasto-da-pagina', 'menu-de-contexto', 'doc-view', 'leitura',
    'abas', 'seletores', 'editor-externo', 'imprimir', 'edicao', 'menu-nativo',
  ]);
  assert.throws(() => montar.iniciarFase('ligar'), /fase desconhecida: ligar/);
  assert.throws(() => montar.iniciarFase('depois'), /fase desconhecida: depois/);
});
