// The tab record and its parts: each feature that keeps state on a tab
// declares its part at set-up, and the part is sealed in its own slot, so a
// field of it written on the record by anyone else fails where it is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo, ligarFuncionalidades } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
const estado = await import(urlDoModulo('nucleo/estado.js'));
// Importing the features declares nothing; their set-ups do.
await import(urlDoModulo('topo/montar-pagina.js'));
const antes = estado.novaAba({ name: 'a.txt', text: 'a', kind: 'text', lang: null, badge: 'TXT' });
await ligarFuncionalidades(['marcas', 'edicao', 'folding', 'find', 'leitura', 'abas', 'doc-view', 'sumario']);
const aba = () => estado.novaAba({ name: 'b.txt', text: 'b', kind: 'text', lang: null, badge: 'TXT' });

// [slot, a field of the part, its default, a value its owner may set]
const PARTES = [
  ['marcas', 'marks', [], [{ id: 'm1' }]],
  ['marcas', 'popoverMarca', null, { id: 'm1' }],
  ['edicao', 'conflito', null, { hash: 'h' }],
  ['edicao', 'diffDe', null, 7],
  ['dobras', 'folds', null, [3]],
  ['busca', 'textoDobrado', null, { fonte: 'b', texto: 'b' }],
  ['leitura', 'acimaDoTeto', null, 30 * 1048576],
  ['vista', 'vistaCodigo', false, true],
  ['sumario', 'abaDoPainel', null, 'marks'],
];

test('a part exists from its feature\'s set-up on, in its own slot, with its defaults', () => {
  for (const [slot] of PARTES) assert.equal(Object.hasOwn(antes, slot), false, `${slot} before the set-up`);
  const tab = aba();
  for (const [slot, campo, padrao] of PARTES) assert.deepEqual(tab[slot][campo], padrao, `${slot}.${campo}`);
  // Each tab has parts of its own.
  const outra = aba();
  for (const [slot, campo] of PARTES) {
    if (Array.isArray(tab[slot][campo])) assert.notEqual(outra[slot][campo], tab[slot][campo], `${slot}.${campo}`);
  }
});

test('a part\'s field is written through its slot only; on the record, unknown or over the slot it fails', () => {
  const tab = aba();
  for (const [slot, campo, , valor] of PARTES) {
    assert.throws(() => { tab[campo] = valor; }, TypeError, `${campo} on the record`);
    assert.equal(Object.hasOwn(tab, campo), false, campo);
    assert.throws(() => { tab[slot].campoQueNaoExiste = valor; }, TypeError, `unknown field of ${slot}`);
    assert.throws(() => { tab[slot] = {}; }, TypeError, `${slot} replaced`);
    tab[slot][campo] = valor;
    assert.equal(tab[slot][campo], valor, `${slot}.${campo}`);
  }
});

test('a new text puts back the defaults of the fields a part draws from it, and only those', () => {
  const tab = aba();
  tab.dobras.folds = [3];
  tab.busca.textoDobrado = { fonte: 'b', texto: 'b' };
  tab.marcas.marks = [{ id: 'm1' }];
  estado.definirTexto(tab, 'b');
  assert.deepEqual([tab.dobras.folds, tab.busca.textoDobrado, tab.marcas.marks], [null, null, [{ id: 'm1' }]]);
  assert.throws(() => estado.declararParteDaAba('outra', () => ({ a: 1 }), { comOTexto: ['b'] }), /não é um dos seus campos/);
});

test('a part cannot take the name of a common field, and needs a function for its fields', () => {
  for (const nome of ['path', 'id', 'editor']) assert.throws(() => estado.declararParteDaAba(nome, () => ({})), /campo comum/, nome);
  assert.throws(() => estado.declararParteDaAba('nova', { a: 1 }), /função/);
});
