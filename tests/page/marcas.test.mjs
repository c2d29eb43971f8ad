// A tab's marks against a fake host: loading (level 0 with its line-hash
// check, level 2, the two windows holding different texts), saving with
// versions, the change event, delete and undo, painting, the popover and the
// exports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, instalarPonte, urlDoModulo, assentar, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

montarPagina({ idioma: 'pt-BR' });
carregarBibliotecas();
// The change poll must not read files between the calls these tests count.
Object.defineProperty(document, 'hidden', { value: true, configurable: true, writable: true });
instalarPonte({ kl_set_recent_files: null });
const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
const estadoM = await import(urlDoModulo('nucleo/estado.js'));
const { closeFile } = await import(urlDoModulo('funcionalidades/abas/abas.js'));
// The feature's files seen as one: the tests drive it as a whole.
const M = {};
for (const arquivo of ['funcionalidades/marcas/marcas.js', 'funcionalidades/marcas/marcas-dados.js', 'funcionalidades/marcas/marcas-popover.js', 'funcionalidades/marcas/marcas-dica.js', 'funcionalidades/marcas/marcas-painel.js']) {
  Object.assign(M, await import(urlDoModulo(arquivo)));
}
const { criarAncora } = await import(urlDoModulo('bibliotecas/ancoras.js'));
await ligarFuncionalidades(['atalhos', 
  'folding', 'tema', 'sumario', 'marcas', 'chrome', 'tree', 'tabs-drag', 'doc-view', 'leitura', 'abas',
  'editor-externo', 'edicao',
]);

const LINHAS = Array.from({ length: 40 }, (_, i) => `linha ${i + 1}: ${['alfa', 'beta', 'gama', 'delta'][i % 4]} ${i * 7}`);
const TEXTO = LINHAS.join('\n');

function marca(id, texto, ini, fim, extra = {}) {
  return {
    id,
    created: '2024-01-01T00:00:00.000Z',
    updated: '2024-01-01T00:00:00.000Z',
    anchor: criarAncora(texto, ini, fim),
    note: 'nota ' + id,
    suggestion: null,
    orphan: false,
    ...extra,
  };
}

// The store of one document, merging by id the way the host does closely
// enough for these tests: the answer of a save is what was sent.
function hostFalso(doc) {
  const estado = { doc: structuredClone(doc), saves: [], gets: 0 };
  const ponte = instalarPonte({
    kl_set_recent_files: null,
    kl_marks_get: () => {
      estado.gets++;
      return Promise.resolve(structuredClone(estado.doc));
    },
    kl_marks_save: ({ doc: d }) => {
      estado.saves.push(structuredClone(d));
      estado.doc = { ...structuredClone(d), chave: 'k1' };
      return Promise.resolve(structuredClone(estado.doc));
    },
  });
  return { estado, ponte };
}

function docCom(marks, docHash, extra = {}) {
  return { schema: 1, path: '/p/a.txt', fileId: 'vol:1/idx:1', docHash, marks, chave: 'k1', fileIdAtual: 'vol:1/idx:1', ...extra };
}

async function abrir(hash = 'h1', texto = TEXTO) {
  closeFile();
  await abas.showFile('a.txt', texto, { path: '/p/a.txt', lastModified: 1, size: texto.length, hash });
  const tab = estadoM.tabs.find((t) => t.path === '/p/a.txt');
  await tab.marcas.marcasCarregadas;
  await assentar();
  return tab;
}

test('level 0: the stored hash equals the tab hash, nothing is saved; both absent count as equal', async () => {
  for (const [docHash, hash] of [['h1', 'h1'], ['', null]]) {
    const { estado } = hostFalso(docCom([marca('a', TEXTO, 3, 4)], docHash));
    const tab = await abrir(hash);
    assert.equal(tab.marcas.marks.length, 1);
    assert.equal(estado.saves.length, 0, String(docHash));
    assert.equal(tab.marcas.marksChave, 'k1');
  }
});

test('store notices: a file set aside says this file starts without marks; a rebuilt index says so, marks kept', async () => {
  const casos = [
    [{ aviso: true }, [], 'O índice de marcações estava ilegível e foi guardado de lado; este arquivo começa sem marcações.'],
    [{ indiceReconstruido: true }, [marca('a', TEXTO, 3, 4)],
      'O índice de marcações estava ilegível e foi guardado de lado; ele foi refeito a partir das marcações guardadas.'],
  ];
  for (const [extra, marks, nota] of casos) {
    document.getElementById('klNote').textContent = '';
    hostFalso(docCom(marks, 'h1', extra));
    const tab = await abrir('h1');
    assert.equal(tab.marcas.marks.length, marks.length);
    assert.equal(document.getElementById('klNote').textContent, nota);
  }
});

test('level 2 at load: another text re-anchors, saves with the tab hash, and paints the gutter', async () => {
  const antigo = ['novo topo', ...LINHAS].join('\n');
  const { estado } = hostFalso(docCom([marca('a', antigo, 6, 7), marca('b', antigo, 20, 20)], 'h0'));
  const tab = await abrir('h1');
  assert.deepEqual(tab.marcas.marks.map((m) => [m.anchor.line, m.anchor.endLine, m.orphan]), [[5, 6, false], [19, 19, false]]);
  assert.equal(estado.saves.length, 1);
  assert.equal(estado.saves[0].docHash, 'h1');
  assert.deepEqual(Object.keys(estado.saves[0]), ['schema', 'path', 'fileId', 'docHash', 'marks', 'removidas', 'chave']);
  const marcadas = [...document.querySelectorAll('.code-line.marca-gutter')].map((l) => l.getAttribute('data-ln'));
  assert.deepEqual(marcadas, ['5', '6', '19']);
  assert.match(document.querySelector('.code-line[data-ln="19"] .marca-barra').getAttribute('aria-label'), /Linha 19 marcada: nota b/);
});

test('level 0 checks line hashes: marks anchored to another window\'s text are moved, the rest left alone', async () => {
  // The merge kept a mark anchored to a text with two more lines on top
  // under this text's hash.
  const outro = ['x', 'y', ...LINHAS].join('\n');
  const certa = marca('certa', TEXTO, 10, 11);
  const errada = marca('errada', outro, 22, 23);
  const { estado } = hostFalso(docCom([certa, errada], 'h1'));
  const tab = await abrir('h1');
  const porId = Object.fromEntries(tab.marcas.marks.map((m) => [m.id, [m.anchor.line, m.anchor.endLine]]));
  assert.deepEqual(porId, { certa: [10, 11], errada: [20, 21] });
  assert.equal(estado.saves.length, 1, 'this tab holds the text the hash names: the correction is saved');
});

test('a change event with another hash into a tab not known to hold the current text shows without saving', async () => {
  const { estado, ponte } = hostFalso(docCom([marca('a', TEXTO, 8, 8)], 'h1'));
  const tab = await abrir('h1');
  assert.equal(estado.saves.length, 0);
  // Another window, holding a newer text with three lines inserted on top,
  // saved its re-anchored marks under its own hash.
  const novo = ['um', 'dois', 'tres', ...LINHAS].join('\n');
  estado.doc = docCom([marca('a', novo, 11, 11), marca('b', novo, 30, 30)], 'h2');
  const listen = ponte.ouvintes;
  assert.equal(listen.length, 0, 'the set-up of the boot is not run by these tests');
  // The window is hidden (document.hidden): this tab is not polled.
  M.aoMudarMarcas('k1');
  await tab.marcas.marcasCarregadas;
  await assentar();
  assert.deepEqual(tab.marcas.marks.map((m) => [m.id, m.anchor.line]), [['a', 8], ['b', 27]]);
  assert.equal(estado.saves.length, 0, 'no save back: the other window has the newer text');
  // The same event into the visible active tab re-anchors and saves.
  document.hidden = false;
  try {
    M.aoMudarMarcas('k1');
    await tab.marcas.marcasCarregadas;
    await assentar();
    assert.equal(estado.saves.length, 1);
    assert.equal(estado.saves[0].docHash, 'h1');
  } finally {
    document.hidden = true;
  }
  // Another document's key leaves the tab alone; "*" reaches every tab.
  const antes = estado.gets;
  M.aoMudarMarcas('outra');
  await assentar();
  assert.equal(estado.gets, antes);
  M.aoMudarMarcas('*');
  await tab.marcas.marcasCarregadas;
  assert.equal(estado.gets, antes + 1);
});

test('saves: a change event during a save loads once after it; an answer overtaken by a change is dropped', async () => {
  const { estado } = hostFalso(docCom([marca('a', TEXTO, 2, 2)], 'h1'));
  const tab = await abrir('h1');
  let soltar;
  const { ponte } = hostFalso(estado.doc);
  const feitas = [];
  window.__VITRAL__.core.invoke = (cmd, args) => {
    ponte.chamadas.push({ cmd, args });
    feitas.push(cmd);
    if (cmd === 'kl_marks_save') {
      return new Promise((r) => {
        soltar = () => r({ ...structuredClone(args.doc), marks: [] });
      });
    }
    return Promise.resolve(structuredClone(estado.doc));
  };
  const salvando = M.salvarMarcas(tab);
  M.aoMudarMarcas('k1');
  M.aoMudarMarcas('k1');
  assert.equal(tab.marcas.marksRecarregar, true);
  // A local change while the save is in flight: its answer must be dropped.
  tab.marcas.marksVersao += 1;
  soltar();
  await salvando;
  await tab.marcas.marcasCarregadas;
  assert.equal(feitas.filter((c) => c === 'kl_marks_get').length, 1);
  assert.equal(tab.marcas.marks.length, 1, 'the overtaken answer (no marks) was not taken');
});

test('delete leaves a tombstone and Undo brings the mark back newer than it; a failed save keeps the change', async () => {
  const { estado } = hostFalso(docCom([marca('a', TEXTO, 2, 2), marca('b', TEXTO, 5, 6)], 'h1'));
  const tab = await abrir('h1');
  assert.equal(await M.apagarMarca(tab, 'a'), true);
  assert.deepEqual(tab.marcas.marks.map((m) => m.id), ['b']);
  const ultimo = estado.saves[estado.saves.length - 1];
  assert.deepEqual(ultimo.removidas.map((r) => r.id), ['a']);
  const em = ultimo.removidas[0].em;
  assert.match(em, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  const desfazer = document.querySelector('#klNote .kl-note-acao');
  assert.equal(desfazer.textContent, 'Desfazer');
  desfazer.click();
  await assentar();
  assert.deepEqual(tab.marcas.marks.map((m) => m.id), ['a', 'b']);
  assert.ok(tab.marcas.marks[0].updated > em);
  assert.deepEqual(estado.saves[estado.saves.length - 1].removidas, []);
  // Delete, undo, delete: one tombstone for the id.
  await M.apagarMarca(tab, 'a');
  assert.equal(tab.marcas.marksRemovidas.filter((r) => r.id === 'a').length, 1);

  window.__VITRAL__.core.invoke = (cmd) =>
    cmd === 'kl_marks_save' ? Promise.reject({ tipo: 'disco_cheio', msg: 'cheio' }) : Promise.resolve(null);
  await M.apagarMarca(tab, 'b');
  assert.deepEqual(tab.marcas.marks, []);
  assert.equal(document.getElementById('klNote').textContent, 'Não foi possível guardar a marcação (disco cheio). Ela some ao fechar o app.');
});

test('the popover creates a mark from the gutter range, with the suggestion only when it changed', async () => {
  const { estado } = hostFalso(docCom([], 'h1'));
  const tab = await abrir('h1');
  assert.equal(M.abrirMarcacao({ ini: 3, fim: 5 }), true);
  const pop = document.querySelector('.popover-marca');
  assert.equal(pop.hidden, false);
  assert.deepEqual([...pop.querySelectorAll('.marca-pop-num')].map((s) => s.textContent), ['3', '5']);
  assert.equal(document.getElementById('marcaSugestao').value, LINHAS.slice(2, 5).join('\n'));
  // Lines field: an untouched suggestion follows the range.
  const linhas = document.getElementById('marcaLinhas');
  linhas.value = '4 — 6';
  linhas.dispatchEvent(new window.Event('input', { bubbles: true }));
  assert.equal(document.getElementById('marcaSugestao').value, LINHAS.slice(3, 6).join('\n'));
  const nota = document.getElementById('marcaNota');
  nota.value = 'rever isto';
  nota.dispatchEvent(new window.Event('input', { bubbles: true }));
  assert.equal(await M.fecharPopoverMarca(true), true);
  assert.equal(pop.hidden, true);
  assert.equal(tab.marcas.marks.length, 1);
  const m = tab.marcas.marks[0];
  assert.deepEqual([m.anchor.line, m.anchor.endLine, m.note, m.suggestion, m.orphan], [4, 6, 'rever isto', null, false]);
  assert.deepEqual(Object.keys(m), ['id', 'created', 'updated', 'anchor', 'note', 'suggestion', 'orphan']);
  assert.equal(estado.saves.length, 1);
  assert.equal(estado.saves[0].docHash, 'h1');

  // The lines field: forms accepted and refused.
  const casos = [
    ['7', { ini: 7, fim: 7 }],
    [' 3-5 ', { ini: 3, fim: 5 }],
    ['9 – 2', { ini: 2, fim: 9 }],
    ['0', null],
    ['3-', null],
    ['a', null],
    ['2.5', null],
    ['1-41', null],
  ];
  for (const [v, esperado] of casos) assert.deepEqual(M.lerLinhas(v, 40), esperado, v);
});

test('a re-read of the file waits while the popover is open and replaces the text once it closes', async () => {
  hostFalso(docCom([], 'h1'));
  const tab = await abrir('h1');
  const { applyReloadedText } = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
  const novo = TEXTO + '\nlinha nova';
  assert.equal(M.abrirMarcacao({ ini: 2, fim: 2 }), true);
  assert.equal(applyReloadedText(tab, { text: novo, modified: 2, size: novo.length, hash: 'h2' }), false);
  assert.equal(tab.text, TEXTO, 'not while the popover is open');
  assert.equal(await M.fecharPopoverMarca(false), false);
  assert.equal(tab.text, novo);
  assert.equal(tab.leitura.recargaAdiada, null);
  assert.ok(document.querySelector('#shell .code-line[data-ln="41"]'), 'laid out again with the new line');
});

test('the mark under a point: a line inside a mark names it, a line outside none', async () => {
  hostFalso(docCom([marca('a', TEXTO, 3, 4)], 'h1'));
  const tab = await abrir('h1');
  const linha = (n) => document.querySelector(`#shell .code-line[data-ln="${n}"]`);
  const em = (n) => M.marcaNoPonto({ target: linha(n), clientX: 0, clientY: 0 });
  assert.ok(linha(4) && linha(5));
  assert.deepEqual(em(4), { tab, id: 'a', ini: 3, fim: 4 });
  assert.equal(em(5), null);
});

test('the first mark of a file is stored with the text it was anchored to', async () => {
  const { estado } = hostFalso(docCom([], ''));
  const tab = await abrir('h1');
  assert.equal(M.abrirMarcacao({ ini: 2, fim: 2 }), true);
  const nota = document.getElementById('marcaNota');
  nota.value = 'primeira';
  nota.dispatchEvent(new window.Event('input', { bubbles: true }));
  assert.equal(await M.fecharPopoverMarca(true), true);
  assert.equal(tab.marcas.marks.length, 1);
  assert.equal(estado.saves.length, 1);
  assert.equal(estado.saves[0].docHash, 'h1');
});

test('exports: the list, the brief, and the patch preview then save', async () => {
  const comSug = marca('s', TEXTO, 3, 3, { note: 'primeira\nsegunda', suggestion: 'nova linha' });
  const orfa = marca('o', TEXTO, 30, 30, { orphan: true });
  const { estado } = hostFalso(docCom([comSug, orfa], 'h1'));
  const tab = await abrir('h1');
  tab.repoRoot = '/p/';
  assert.equal(
    M.copiarComoLista([tab]),
    [
      'a.txt:3 — primeira',
      '    segunda',
      '    sugestão:',
      '    | nova linha',
      '[não localizada] a.txt:~30 — Trecho original: "' + LINHAS[29] + '"',
    ].join('\n'),
  );
  const brief = M.copiarParaIA([tab]);
  assert.ok(brief.startsWith('Revise os arquivos abaixo'));
  assert.ok(brief.includes('### a.txt\n\n**L3** — primeira\nsegunda\n```plaintext\n1 | ' + LINHAS[0]));
  assert.ok(brief.includes('3 | ' + LINHAS[2] + '  ← marcado'));
  assert.ok(brief.includes('Sugestão:\n```diff\n- ' + LINHAS[2] + '\n+ nova linha\n```'));
  assert.ok(brief.endsWith('```\n'));
  assert.equal(M.cerca('a ``` b'), '````');

  const chamadas = [];
  window.__VITRAL__.core.invoke = (cmd, args) => {
    chamadas.push([cmd, args]);
    if (cmd === 'kl_marks_patch') return Promise.resolve({ texto: 'diff', excluidas: 0, modo: 'repositorio' });
    if (cmd === 'kl_marks_patch_save') return Promise.resolve('/p/a.txt.patch');
    return Promise.resolve(structuredClone(estado.doc));
  };
  assert.equal(await M.exportarPatch(tab), '/p/a.txt.patch');
  const sugestoes = [{ line: 3, endLine: 3, suggestion: 'nova linha', exact: [LINHAS[2]] }];
  assert.deepEqual(chamadas, [
    ['kl_marks_patch', { path: '/p/a.txt', sugestoes }],
    ['kl_marks_patch_save', { path: '/p/a.txt', sugestoes, nome_sugerido: 'a.txt.patch' }],
  ]);
  assert.equal(document.getElementById('klNote').textContent, '.patch salvo em /p/a.txt.patch');
  // A sensitive file exports no suggestion.
  tab.sensivel = true;
  assert.deepEqual(M.sugestoesDoPatch(tab), []);
});

test('a text read again moves the marks and saves them; the side panel offers the marks tab while the tab has marks', async () => {
  const { applyReloadedText } = await import(urlDoModulo('funcionalidades/leitura/leitura.js'));
  const abaDasMarcas = document.getElementById('outlineTabMarks');
  const { estado } = hostFalso(docCom([marca('a', TEXTO, 3, 4)], 'h1'));
  const tab = await abrir('h1');
  assert.equal(abaDasMarcas.hidden, false, 'the panel was told of the marks painted');

  const novo = ['topo', 'mais', ...LINHAS].join('\n');
  assert.equal(applyReloadedText(tab, { text: novo, modified: 2, size: novo.length, hash: 'h2' }), true);
  await assentar();
  assert.deepEqual(tab.marcas.marks.map((m) => [m.anchor.line, m.anchor.endLine]), [[5, 6]]);
  assert.equal(estado.saves.length, 1);
  assert.equal(estado.saves[0].docHash, 'h2');
  assert.deepEqual(
    [...document.querySelectorAll('.code-line.marca-gutter')].map((l) => l.getAttribute('data-ln')),
    ['5', '6'],
  );

  hostFalso(docCom([], 'h1'));
  const vazia = await abrir('h1');
  assert.equal(vazia.marcas.marks.length, 0);
  assert.equal(abaDasMarcas.hidden, true, 'no marks, no marks tab');
});

test('a folded block tells how many marks it hides, and stops telling once unfolded', async () => {
  const texto = 'bloco:\n    um\n    dois\nfim';
  hostFalso(docCom([marca('a', texto, 2, 3)], 'h1'));
  await abrir('h1', texto);
  const dobras = await import(urlDoModulo('funcionalidades/folding/folding.js'));
  const cabeca = document.querySelector('#shell .code-line[data-ln="1"]');
  dobras.toggleFold(cabeca);
  assert.equal(cabeca.getAttribute('data-marcas'), '1');
  assert.match(cabeca.title, /^contém 1 /);
  dobras.toggleFold(cabeca);
  assert.equal(cabeca.hasAttribute('data-marcas'), false);
});
