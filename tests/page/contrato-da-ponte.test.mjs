// The page against the host's recorded answers (tests/host/despacho_respostas.txt):
// every command the page names is one the host answers, and every error field
// the page reads (campoDoErro(e, 'x')) is one the host sends. A renamed command or field
// on either side fails here instead of in front of the user.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { APP } from './ambiente.mjs';

const GRAVADAS = fileURLToPath(new URL('../host/despacho_respostas.txt', import.meta.url));

// The commands and the error fields the host's answers hold.
export function doHost(texto) {
  const comandos = new Set();
  const campos = new Set();
  for (const linha of texto.split('\n')) {
    const nome = /^(kl_[a-z_]+) /.exec(linha);
    if (nome) comandos.add(nome[1]);
    const i = linha.indexOf(' -> erro {');
    if (i < 0) continue;
    const erro = JSON.parse(linha.slice(i + ' -> erro '.length));
    const forma = typeof erro.codigo === 'string' ? ['codigo', 'mensagem'] : ['tipo'];
    for (const k of Object.keys(erro)) if (!forma.includes(k)) campos.add(k);
  }
  return { comandos, campos };
}

// What the page's sources name: commands in quotes, error fields through
// campoDoErro.
export function daPagina(fontes) {
  const comandos = new Map();
  const campos = new Map();
  const anotar = (mapa, nome, arquivo) => mapa.set(nome, [...(mapa.get(nome) || []), arquivo]);
  for (const [arquivo, texto] of fontes) {
    for (const m of texto.matchAll(/(['"`])(kl_[a-z_]+)\1/g)) anotar(comandos, m[2], arquivo);
    for (const m of texto.matchAll(/\bcampoDoErro\([^,()]*,\s*(['"`])([^'"`]+)\1\s*\)/g)) anotar(campos, m[2], arquivo);
  }
  return { comandos, campos };
}

export function divergencias(fontes, gravadas) {
  const host = doHost(gravadas);
  const pagina = daPagina(fontes);
  const r = [];
  for (const [nome, onde] of pagina.comandos) if (!host.comandos.has(nome)) r.push(`command ${nome} (${onde.join(', ')})`);
  for (const [nome, onde] of pagina.campos) if (!host.campos.has(nome)) r.push(`error field ${nome} (${onde.join(', ')})`);
  return r;
}

function fontesDaPagina() {
  const raiz = fileURLToPath(APP);
  return readdirSync(raiz, { recursive: true })
    .filter((f) => /\.js$/.test(f) && !f.startsWith('vendor'))
    .map((f) => [f, readFileSync(raiz + f, 'utf8')]);
}

test('every command and error field the page uses is one the host answers with', () => {
  const fontes = fontesDaPagina();
  const { comandos, campos } = daPagina(fontes);
  // The scan does see the page's calls and fields.
  assert.ok(comandos.size > 60, String(comandos.size));
  for (const nome of ['mudam', 'label', 'segundos', 'motivo', 'erro']) assert.ok(campos.has(nome), nome);
  assert.deepEqual(divergencias(fontes, readFileSync(GRAVADAS, 'utf8')), []);
});

test('a command the host does not record, or a field it never sends, is reported', () => {
  const gravadas = [
    'kl_stat {"path":"/a"} @main -> erro "Fora do que você abriu."',
    'kl_diff {"path":"/a"} @main -> erro {"tipo":"arquivo_sumiu"}',
    'kl_read_file {"path":"/a"} @main -> erro {"codigo":"io","mensagem":"M","pasta":null}',
    'escrita::ErroEscrita -> erro {"tipo":"limite","segundos":1}',
  ].join('\n');
  const fontes = [
    ['a.js', "chamar('kl_stat', {}); chamar('kl_diff'); const n = campoDoErro(e, 'segundos') + campoDoErro(err, \"pasta\");"],
    ['b.js', "chamar('kl_sem_host'); if (campoDoErro(e, 'mensagem') || campoDoErro(e, 'tipo') || campoDoErro(x, `inventado`)) {}"],
  ];
  assert.deepEqual(divergencias(fontes, gravadas), [
    'command kl_sem_host (b.js)',
    'error field mensagem (b.js)',
    'error field tipo (b.js)',
    'error field inventado (b.js)',
  ]);
});
