// The registry of document kinds: what a kind must provide, and the
// catalogue naming only kinds the registry declares.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { montarPagina, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'pt-BR' });
const { TIPOS_DE_DOCUMENTO, tipoDe } = await import(urlDoModulo('bibliotecas/tipos-de-documento.js'));
const { EXT_MAP, classify } = await import(urlDoModulo('bibliotecas/catalog.js'));
const { GRUPOS_DE_BIBLIOTECAS } = await import(urlDoModulo('bibliotecas/bibliotecas.js'));
const { I18N } = await import(urlDoModulo('nucleo/i18n.js'));

const texto = (v) => typeof v === 'string' && v !== '';
const funcao = (v) => typeof v === 'function';
const sim = (v) => typeof v === 'boolean';
const chaveDeTexto = (v) => texto(v) && Object.hasOwn(I18N.en, v) && Object.hasOwn(I18N.pt, v);
const ouNada = (f) => (v) => v === null || f(v);

// Everything a kind states, each field with what it may hold; a field a kind
// does not have is null, never left out.
const O_QUE_UM_TIPO_DECLARA = {
  nome: texto,
  icone: texto,
  bibliotecas: (v) => Array.isArray(v) && v.every((g) => GRUPOS_DE_BIBLIOTECAS.includes(g)),
  renderizar: funcao,
  vistaFormatada: sim,
  previa: funcao,
  marcaCaminhos: sim,
  cresceNoLugar: sim,
  sumarioDaFonte: ouNada(funcao),
  textoNaTela: ouNada(funcao),
  linhaNoArquivo: ouNada(funcao),
  semLinhaNoArquivo: ouNada(chaveDeTexto),
  notaAoEditar: ouNada(chaveDeTexto),
};

test('every registered kind provides all a kind must, and nothing else', () => {
  const campos = Object.keys(O_QUE_UM_TIPO_DECLARA);
  assert.ok(Object.keys(TIPOS_DE_DOCUMENTO).length > 0);
  for (const [nome, tipo] of Object.entries(TIPOS_DE_DOCUMENTO)) {
    assert.equal(tipo.nome, nome, 'a kind is registered under its own name');
    assert.deepEqual(campos.filter((c) => !Object.hasOwn(tipo, c)), [], `${nome} lacks`);
    assert.deepEqual(Object.keys(tipo).filter((c) => !campos.includes(c)), [], `${nome} has unknown fields`);
    for (const c of campos) assert.ok(O_QUE_UM_TIPO_DECLARA[c](tipo[c]), `${nome}.${c}: ${String(tipo[c])}`);
    // A view that rewrites the text must lead a code editor back to the
    // file's lines, and say when it cannot.
    const reescreve = tipo.textoNaTela !== null;
    assert.equal(tipo.linhaNoArquivo !== null, reescreve, `${nome}: linhaNoArquivo goes with textoNaTela`);
    assert.equal(tipo.semLinhaNoArquivo !== null, reescreve, `${nome}: semLinhaNoArquivo goes with textoNaTela`);
  }
});

test('the catalogue gives only registered kinds, and every registered kind is reachable', () => {
  const dados = new Set([classify('sem-extensao.desconhecida').kind]);
  for (const ext of Object.keys(EXT_MAP)) dados.add(classify('a.' + ext).kind);
  assert.deepEqual([...dados].filter((k) => !Object.hasOwn(TIPOS_DE_DOCUMENTO, k)), [], 'kinds with no declaration');
  assert.deepEqual(Object.keys(TIPOS_DE_DOCUMENTO).filter((k) => !dados.has(k)).sort(), [], 'kinds no file is');
  assert.equal(tipoDe('no such kind'), TIPOS_DE_DOCUMENTO.text);
});
