// Printing's pure parts: the preference read rules, the header texts and
// the CSS string escaping.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  alturasDasMargens,
  argumentosDeImprimir,
  CHAVES_DA_IMPRESSAO,
  dadosDaImpressao,
  escaparCss,
  formatarCarimbo,
  lerMargem,
  lerPreferenciasDeImpressao,
  linhasDoPapel,
} from '../../app/bibliotecas/impressao.js';

// The catalog's print texts, in the page's placeholder form.
const TEXTOS = {
  'edit.print.unsaved': 'não salvo',
  'print.stamp': 'Impresso com Kelvaro em {data}',
  'print.page': 'Página {n} de {total}',
};
const tr = (chave, params = {}) => TEXTOS[chave].replace(/\{([A-Za-z]+)\}/g, (m, n) => params[n] ?? m);

const TODOS = { margem: 12, papel: 'auto', orientacao: 'auto', nome: true, caminho: true, carimbo: true, pagina: true };
const NENHUM = { ...TODOS, nome: false, caminho: false, carimbo: false, pagina: false };
const AGORA = new Date(2024, 0, 5, 9, 3, 7);
const ABA = { nome: 'notas.md', caminho: '/home/ana/docs/notas.md' };

test('the margin reads the number at the start of the text, clamped to 0..50, else 12', () => {
  const casos = [
    ['7.5', 7.5],
    ['80', 50],
    [80, 50],
    ['', 12],
    ['-3', 0],
    ['15mm', 15],
    ['abc', 12],
    ['Infinity', 12],
    ['1e999', 12],
    [null, 12],
    [undefined, 12],
    ['0', 0],
    [' 20', 20],
  ];
  for (const [texto, esperado] of casos) assert.equal(lerMargem(texto), esperado, JSON.stringify(texto));
});

test('stored print preferences read with their defaults; anything unknown is the default', () => {
  const guardado = (valores) => (chave) => valores[chave] ?? null;
  assert.deepEqual(lerPreferenciasDeImpressao(guardado({})), TODOS);
  const c = CHAVES_DA_IMPRESSAO;
  assert.deepEqual(
    lerPreferenciasDeImpressao(
      guardado({ [c.margem]: '20', [c.papel]: 'A4', [c.orientacao]: 'landscape', [c.nome]: 'off', [c.pagina]: 'off' }),
    ),
    { ...TODOS, margem: 20, papel: 'A4', orientacao: 'landscape', nome: false, pagina: false },
  );
  assert.deepEqual(
    lerPreferenciasDeImpressao(
      guardado({ [c.papel]: 'a4', [c.orientacao]: 'sideways', [c.caminho]: 'no', [c.carimbo]: '' }),
    ),
    TODOS,
  );
});

test('the stamp is local time as DD/MM/YYYY HH:MM:SS', () => {
  assert.equal(formatarCarimbo(AGORA), '05/01/2024 09:03:07');
  assert.equal(formatarCarimbo(new Date(2031, 11, 31, 23, 59, 59)), '31/12/2031 23:59:59');
});

test('the header data follows the switches and the unsaved state', () => {
  const casos = [
    {
      caso: 'every switch on',
      entrada: { aba: ABA, prefs: TODOS },
      esperado: {
        nome: 'notas.md',
        caminho: '/home/ana/docs/notas.md',
        carimbo: 'Impresso com Kelvaro em 05/01/2024 09:03:07',
        pagina: 'Página {n} de {total}',
      },
    },
    { caso: 'every switch off', entrada: { aba: ABA, prefs: NENHUM }, esperado: { nome: '', caminho: '', carimbo: '', pagina: '' } },
    {
      caso: 'unsaved, name off',
      entrada: { aba: ABA, prefs: NENHUM, naoSalvo: true, textoDoEditor: 'novo' },
      esperado: { nome: 'não salvo', caminho: '', carimbo: '', pagina: '', texto: 'novo' },
    },
    {
      caso: 'unsaved, name on',
      entrada: { aba: ABA, prefs: { ...NENHUM, nome: true }, naoSalvo: true, textoDoEditor: '' },
      esperado: { nome: 'notas.md · não salvo', caminho: '', carimbo: '', pagina: '', texto: '' },
    },
    {
      caso: 'no tab: stamp and page only',
      entrada: { aba: null, prefs: TODOS },
      esperado: { nome: '', caminho: '', carimbo: 'Impresso com Kelvaro em 05/01/2024 09:03:07', pagina: 'Página {n} de {total}' },
    },
    {
      caso: 'a tab without a path',
      entrada: { aba: { nome: 'sem título', caminho: null }, prefs: { ...NENHUM, nome: true, caminho: true } },
      esperado: { nome: 'sem título', caminho: '', carimbo: '', pagina: '' },
    },
  ];
  for (const { caso, entrada, esperado } of casos)
    assert.deepEqual(dadosDaImpressao({ agora: AGORA, tr, ...entrada }), esperado, caso);
});

test('the paper header leaves out a path that only repeats the name, and the footer follows the stamp', () => {
  const linhas = (aba, prefs, naoSalvo = false) =>
    linhasDoPapel({ aba, prefs, naoSalvo, dados: dadosDaImpressao({ aba, prefs, naoSalvo, agora: AGORA, tr }) });
  assert.deepEqual(linhas(ABA, TODOS), {
    nome: 'notas.md',
    caminho: '/home/ana/docs/notas.md',
    rodape: 'Impresso com Kelvaro em 05/01/2024 09:03:07',
  });
  assert.deepEqual(linhas(ABA, NENHUM), { nome: null, caminho: null, rodape: null });
  assert.deepEqual(linhas(ABA, NENHUM, true), { nome: 'não salvo', caminho: null, rodape: null });
  assert.deepEqual(linhas({ nome: 'rascunho', caminho: null }, TODOS).caminho, null);
  assert.deepEqual(linhas({ nome: 'a.txt', caminho: 'a.txt' }, TODOS).caminho, null);
  assert.deepEqual(linhas(null, TODOS), { nome: null, caminho: null, rodape: 'Impresso com Kelvaro em 05/01/2024 09:03:07' });
});

test('the print call carries the header and the page setup, never the editor text', () => {
  const dados = dadosDaImpressao({ aba: ABA, prefs: TODOS, textoDoEditor: 'x'.repeat(1000), agora: AGORA, tr });
  const args = argumentosDeImprimir(dados, { ...TODOS, margem: 7.5, papel: 'letter', orientacao: 'landscape' });
  assert.deepEqual(Object.keys(args.cabecalho), ['nome', 'caminho', 'carimbo', 'pagina']);
  assert.deepEqual(args.pagina, { margem: 7.5, papel: 'letter', orientacao: 'landscape', cabeca: 20, pe: 13 });
  assert.ok(!JSON.stringify(args).includes('xxx'));
  assert.equal('documento' in args, false);
  assert.equal(argumentosDeImprimir(dados, TODOS, ABA.caminho).documento, ABA.caminho);
  assert.equal('documento' in argumentosDeImprimir(dados, TODOS, ''), false);
});

test('the room for the header and footer follows the switches, not the texts', () => {
  const casos = [
    [TODOS, { cabeca: 20, pe: 13 }],
    [NENHUM, { cabeca: 0, pe: 0 }],
    [{ ...NENHUM, nome: true }, { cabeca: 15, pe: 0 }],
    [{ ...NENHUM, caminho: true }, { cabeca: 15, pe: 0 }],
    [{ ...NENHUM, carimbo: true }, { cabeca: 0, pe: 13 }],
    [{ ...NENHUM, pagina: true }, { cabeca: 0, pe: 13 }],
  ];
  for (const [prefs, esperado] of casos) assert.deepEqual(alturasDasMargens(prefs), esperado, JSON.stringify(prefs));
  // The unsaved label prints with both switches off, in no extra room.
  const dados = dadosDaImpressao({ aba: ABA, naoSalvo: true, prefs: NENHUM, agora: AGORA, tr });
  assert.equal(dados.nome, 'não salvo');
  assert.equal(argumentosDeImprimir(dados, NENHUM).pagina.cabeca, 0);
});

test('a CSS string escapes quotes, backslashes and control characters so nothing can end it', () => {
  const casos = [
    ['notas.md', '"notas.md"'],
    ['C:\\dir\\a.md', '"C:\\\\dir\\\\a.md"'],
    ['a"b', '"a\\"b"'],
    ['linha\nnova\t\x7f\x00', '"linha\\a nova\\9 \\7f \\0 "'],
    ['"}*{display:none}', '"\\"}*{display:none}"'],
    ['ação ✓', '"ação ✓"'],
  ];
  for (const [texto, esperado] of casos) assert.equal(escaparCss(texto), esperado, texto);
});
