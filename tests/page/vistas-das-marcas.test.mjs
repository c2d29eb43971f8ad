// The views that place a tab's marks themselves: asked in their declared
// order whatever the order they registered in, the first that holds the tab
// answering; wiring faults refused at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'en' });

// A copy of the module of its own, with nothing registered.
const novo = (vez) => import(urlDoModulo('nucleo/vistas-das-marcas.js', 'isolado=' + vez));

test('views are asked in their order; the first that holds the tab answers, none gives null', async () => {
  const { registrarVistaDasMarcas, marcasNaVista } = await novo(1);
  const perguntas = [];
  const vista = (nome, ordem, resposta) => ({
    nome,
    ordem,
    linhas: (tab) => {
      perguntas.push(nome);
      return resposta(tab);
    },
  });
  const tab = { id: 1 };
  assert.equal(marcasNaVista(tab), null, 'no view registered');
  registrarVistaDasMarcas(vista('tarde', 30, () => [{ id: 'c', line: 3, endLine: 3 }]));
  const tirarCedo = registrarVistaDasMarcas(vista('cedo', 10, (t) => (t.editada ? [{ id: 'a', line: 1, endLine: 2 }] : null)));
  registrarVistaDasMarcas(vista('meio', 20, () => undefined));

  assert.deepEqual(marcasNaVista(tab), [{ id: 'c', line: 3, endLine: 3 }]);
  assert.deepEqual(perguntas, ['cedo', 'meio', 'tarde'], 'asked in order, past views that do not hold the tab');
  perguntas.length = 0;
  assert.deepEqual(marcasNaVista({ editada: true }), [{ id: 'a', line: 1, endLine: 2 }]);
  assert.deepEqual(perguntas, ['cedo'], 'the first answer ends the asking');
  // An empty list is an answer: the view holds the tab and shows no mark.
  tirarCedo();
  registrarVistaDasMarcas(vista('cedo', 10, () => []));
  assert.deepEqual(marcasNaVista(tab), []);
});

test('a second view under one order, one name under two orders, or a malformed view is refused', async () => {
  const { registrarVistaDasMarcas, marcasNaVista, ORDEM_DAS_VISTAS } = await novo(2);
  assert.ok(Object.isFrozen(ORDEM_DAS_VISTAS));
  const linhas = () => [{ id: 'x', line: 1, endLine: 1 }];
  registrarVistaDasMarcas({ nome: 'editor', ordem: ORDEM_DAS_VISTAS.editor, linhas });
  const recusas = [
    [{ nome: 'outra', ordem: ORDEM_DAS_VISTAS.editor, linhas }, /repete a vista editor/],
    [{ nome: 'editor', ordem: 99, linhas }, /repete a vista editor/],
    [{ ordem: 5, linhas }, /sem nome/],
    [{ nome: 'sem-ordem', ordem: Number.NaN, linhas }, /ordem inválida/],
    [{ nome: 'sem-linhas', ordem: 5 }, /não é uma função/],
    [undefined, /sem nome/],
  ];
  for (const [dados, erro] of recusas) assert.throws(() => registrarVistaDasMarcas(dados), erro, JSON.stringify(dados));

  // The same view again under its own order replaces the first, asked once.
  let vezes = 0;
  registrarVistaDasMarcas({
    nome: 'editor',
    ordem: ORDEM_DAS_VISTAS.editor,
    linhas: () => {
      vezes += 1;
      return null;
    },
  });
  assert.equal(marcasNaVista({}), null);
  assert.equal(vezes, 1);
});
