// The host's preferences are declared twice, once on each side of the
// bridge: the host's table in src/prefs/registro.hpp and the page's in
// keys.js. Read the host's from its source and hold the two together.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { montarPagina, urlDoModulo } from './ambiente.mjs';

montarPagina({ idioma: 'en' });

const { PREFS_DO_HOST } = await import(urlDoModulo('nucleo/keys.js'));
const { PREFERENCIAS_DA_PAGINA, EDITOR_KEY } = await import(urlDoModulo('nucleo/preferencias.js'));
const { I18N } = await import(urlDoModulo('nucleo/i18n.js'));

const FONTE = readFileSync(new URL('../../src/prefs/registro.hpp', import.meta.url), 'utf8');

// {"chave", &Prefs::campo or nullptr, "nome", Resposta::X, "comando", Definidor::Y, padrao}
const LINHA =
  /\{"(\w+)",\s*(?:&Prefs::(\w+)|nullptr),\s*"(\w+)",\s*Resposta::(\w+),\s*"(\w+)",\s*Definidor::(\w+),\s*(true|false)\}/g;

function tabelaDoHost() {
  const inicio = FONTE.indexOf('DECLARACOES{');
  assert.ok(inicio > 0, 'the host table is where this test looks for it');
  const fim = FONTE.indexOf('}};', inicio);
  const corpo = FONTE.slice(inicio, fim);
  const linhas = [...corpo.matchAll(LINHA)].map(([, chave, campo, nome, resposta, comando, definidor, padrao]) => ({
    chave, campo: campo ?? null, nome, resposta, comando, definidor, padrao: padrao === 'true',
  }));
  // Every row the source holds was read: a row this pattern missed would
  // go unchecked.
  assert.equal(linhas.length, (corpo.match(/\n\s*\{"/g) ?? []).length, 'rows read');
  return linhas;
}

const HOST = tabelaDoHost();
// The page knows the login switch as a field of the system view; the host
// fills that field from the login entry.
const RESPOSTA_NA_PAGINA = { Sistema: 'sistema', Entrada: 'sistema', Atualizador: 'atualizador', Propria: 'propria' };

test('the host table is read whole, its keys and fields once each', () => {
  assert.ok(HOST.length >= 12);
  for (const campo of ['chave', 'nome']) {
    const valores = HOST.map((h) => h[campo]);
    assert.equal(new Set(valores).size, valores.length, campo);
  }
});

test('every host preference has one page row with the same command, answer field and default', () => {
  const naPagina = new Map(PREFS_DO_HOST.map((p) => [p.campo, p]));
  assert.equal(naPagina.size, PREFS_DO_HOST.length, 'one page row per answer field');
  assert.deepEqual([...naPagina.keys()].sort(), HOST.map((h) => h.nome).sort(), 'the same preferences on both sides');
  for (const h of HOST) {
    const p = naPagina.get(h.nome);
    assert.equal(p.comando, h.comando, h.chave);
    assert.equal(p.resposta, RESPOSTA_NA_PAGINA[h.resposta], h.chave);
    // The editor's record has no switch, hence no default to compare.
    assert.equal(p.padrao, h.campo ? h.padrao : null, h.chave);
  }
});

test('the page store holds each host switch with that default, and the editor\'s parts as one key', () => {
  for (const p of PREFS_DO_HOST) {
    if (p.dono) {
      assert.ok(!p.chave && !p.linha, 'kept by its feature, not by the store');
      continue;
    }
    const d = PREFERENCIAS_DA_PAGINA[p.loja ?? p.chave];
    assert.ok(d?.doHost, p.campo);
    assert.deepEqual(p.loja ? d.padrao[p.parte] : d.padrao, p.padrao, p.campo);
  }
  assert.ok(PREFS_DO_HOST.filter((p) => p.loja).every((p) => p.loja === EDITOR_KEY));
});

test('every text a host switch shows exists in both languages', () => {
  for (const p of PREFS_DO_HOST) {
    const l = p.linha;
    if (!l) continue;
    for (const chave of [l.rotulo, l.dica, l.nota?.texto, p.recusa].filter(Boolean)) {
      for (const idioma of Object.keys(I18N)) assert.ok(I18N[idioma][chave], `${idioma} ${chave}`);
    }
  }
});
