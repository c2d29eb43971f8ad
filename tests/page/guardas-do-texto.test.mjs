// The guards of a tab's text, the registry alone: who is asked, in which
// order, and who is told; the edit mode's own guard is exercised through the
// tabs and the reading road in edicao.test.mjs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });

const novo = (nome, vez) => import(urlDoModulo(nome, 'isolado=' + vez));

// A guard that writes down every call; `retem` and `responde` are what it
// holds and answers, per tab name.
function guarda(nome, ordem, registro, { retem = {}, responde = {}, recarrega = {} } = {}) {
  return {
    nome,
    ordem,
    retem: (aba) => !!retem[aba.name],
    confirmar: async (aba) => {
      registro.push(`${nome} pergunta ${aba.name}`);
      return responde[aba.name] !== false;
    },
    largar: (aba) => registro.push(`${nome} larga ${aba.name}`),
    antesDoEditor: async (aba) => {
      registro.push(`${nome} antes do editor ${aba.name}`);
      return responde[aba.name] !== false;
    },
    recarregar: (aba, p) => {
      if (!Object.hasOwn(recarrega, aba.name)) return undefined;
      registro.push(`${nome} recarrega ${aba.name} com ${p.text}`);
      return recarrega[aba.name];
    },
  };
}

test('guards: asked in ascending order, only those holding the tab, until one keeps it; all are told it goes', async () => {
  const g = await novo('nucleo/guardas-do-texto.js', 1);
  const registro = [];
  const a = { name: 'a' };
  const b = { name: 'b' };
  const livre = { name: 'livre' };
  assert.equal(g.textoRetido(a), false, 'no guard: nothing held');
  assert.equal(await g.podeDescartar(a), true);
  assert.equal(g.recargaRetida(a, { text: 'x' }), undefined);

  g.registrarGuardaDoTexto(guarda('tarde', 20, registro, { retem: { a: true, b: true }, recarrega: { b: false } }));
  g.registrarGuardaDoTexto(guarda('cedo', 10, registro, { retem: { a: true }, responde: { a: true }, recarrega: { b: true } }));
  g.registrarGuardaDoTexto(guarda('quieta', 15, registro, { responde: { a: false } }));
  assert.deepEqual(g.guardasRegistradas(), ['cedo', 'quieta', 'tarde']);

  assert.equal(g.textoRetido(a), true);
  assert.equal(g.textoRetido(livre), false);
  assert.equal(await g.podeDescartar(a), true);
  assert.deepEqual(registro, ['cedo pergunta a', 'tarde pergunta a'], 'a guard holding nothing is not asked');

  registro.length = 0;
  const teimosa = guarda('teimosa', 12, registro, { retem: { b: true }, responde: { b: false } });
  const tirar = g.registrarGuardaDoTexto(teimosa);
  assert.equal(await g.podeDescartar(b), false);
  assert.deepEqual(registro, ['teimosa pergunta b'], 'the first that keeps its part ends the questions');

  registro.length = 0;
  assert.equal(await g.podeIrAoEditor(b), false);
  assert.deepEqual(registro, ['teimosa antes do editor b'], 'before the code editor too, the first that keeps its part ends it');
  registro.length = 0;
  assert.equal(await g.podeIrAoEditor(a), true);
  assert.deepEqual(registro, ['cedo antes do editor a', 'tarde antes do editor a']);
  assert.equal(await g.podeIrAoEditor(livre), true);

  registro.length = 0;
  g.largarTexto(livre);
  assert.deepEqual(registro, ['cedo larga livre', 'teimosa larga livre', 'quieta larga livre', 'tarde larga livre']);

  registro.length = 0;
  assert.equal(g.recargaRetida(b, { text: 'novo' }), true, 'the first guard that takes the text answers');
  assert.deepEqual(registro, ['cedo recarrega b com novo']);
  assert.equal(g.recargaRetida(livre, { text: 'novo' }), undefined, 'a tab nobody holds is the reading road\'s');

  tirar();
  assert.deepEqual(g.guardasRegistradas(), ['cedo', 'quieta', 'tarde']);
});

test('guards: a repeated order or name, or a guard missing a part, is refused', async () => {
  const g = await novo('nucleo/guardas-do-texto.js', 2);
  const registro = [];
  g.registrarGuardaDoTexto(guarda('um', 10, registro));
  const recusas = [
    [guarda('dois', 10, registro), /guarda do texto dois \(ordem 10\) repete um \(ordem 10\)/],
    [guarda('um', 20, registro), /repete um \(ordem 10\)/],
    [{ ...guarda('tres', 30, registro), largar: undefined }, /tres: largar não é uma função/],
    [{ ...guarda('tres', 30, registro), recarregar: null }, /tres: recarregar não é uma função/],
    [{ ...guarda('tres', 30, registro), confirmar: true }, /tres: confirmar não é uma função/],
    [guarda('tres', NaN, registro), /ordem inválida/],
  ];
  for (const [dados, erro] of recusas) assert.throws(() => g.registrarGuardaDoTexto(dados), erro, dados.nome);
  // The same guard again (a page wired twice) is asked once.
  g.registrarGuardaDoTexto(guarda('um', 10, registro, { retem: { a: true } }));
  assert.equal(await g.podeDescartar({ name: 'a' }), true);
  assert.deepEqual(registro, ['um pergunta a']);
  assert.deepEqual(g.guardasRegistradas(), ['um']);
});
