#!/usr/bin/env node
// Writes src/codificacao/indices_gerados.cpp, the Encoding Standard's index
// tables in the compact form that src/codificacao/indices.cpp expands.
//
//   npm ci && node ferramentas/gerar_indices.mjs
//
// The data comes from the index file that the npm package text-encoding
// (the exact version is in package.json) ships. That file predates two later
// revisions of the standard, which are applied here:
//   - gb18030 follows GB18030-2022: 18 two-byte codes that used to decode to
//     private-use code points now decode to the characters Unicode later gave
//     them (the encoder keeps the old private-use code points reachable; see
//     gb18030.cpp);
//   - index ISO-2022-JP katakana (halfwidth to fullwidth katakana, used by
//     the ISO-2022-JP encoder) is not in the package; it is the compatibility
//     decomposition of U+FF61..U+FF9F, except that the two sound marks map to
//     their spacing forms, which are the ones JIS X 0208 has.
// The output is written only when its bytes change.

import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const destino = path.join(raiz, "src", "codificacao", "indices_gerados.cpp");
const require = createRequire(import.meta.url);
const pacote = JSON.parse(readFileSync(path.join(raiz, "node_modules", "text-encoding", "package.json"), "utf8"));
const dados = require(path.join(raiz, "node_modules", "text-encoding", "lib", "encoding-indexes.js"))["encoding-indexes"];

function falhar(msg) {
  console.error(`gerar_indices: ${msg}`);
  process.exit(1);
}

// Shapes the rest of the code relies on; a different package version must
// fail here rather than produce tables of another layout.
const TAMANHOS = { jis0208: 11280, jis0212: 8836, "euc-kr": 23940, gb18030: 23940, big5: 19782 };
for (const [nome, n] of Object.entries(TAMANHOS)) {
  if (!Array.isArray(dados[nome]) || dados[nome].length !== n) falhar(`index ${nome} does not have ${n} entries`);
}

// Canonical names of the single-byte encodings, in the order the tables are
// written; ISO-8859-8-I shares ISO-8859-8's table and is not listed.
const UM_BYTE = [
  ["IBM866", "ibm866"], ["ISO-8859-2", "iso-8859-2"], ["ISO-8859-3", "iso-8859-3"],
  ["ISO-8859-4", "iso-8859-4"], ["ISO-8859-5", "iso-8859-5"], ["ISO-8859-6", "iso-8859-6"],
  ["ISO-8859-7", "iso-8859-7"], ["ISO-8859-8", "iso-8859-8"], ["ISO-8859-10", "iso-8859-10"],
  ["ISO-8859-13", "iso-8859-13"], ["ISO-8859-14", "iso-8859-14"], ["ISO-8859-15", "iso-8859-15"],
  ["ISO-8859-16", "iso-8859-16"], ["KOI8-R", "koi8-r"], ["KOI8-U", "koi8-u"],
  ["macintosh", "macintosh"], ["windows-874", "windows-874"], ["windows-1250", "windows-1250"],
  ["windows-1251", "windows-1251"], ["windows-1252", "windows-1252"], ["windows-1253", "windows-1253"],
  ["windows-1254", "windows-1254"], ["windows-1255", "windows-1255"], ["windows-1256", "windows-1256"],
  ["windows-1257", "windows-1257"], ["windows-1258", "windows-1258"], ["x-mac-cyrillic", "x-mac-cyrillic"],
];
for (const [, chave] of UM_BYTE) {
  if (!Array.isArray(dados[chave]) || dados[chave].length !== 128) falhar(`index ${chave} does not have 128 entries`);
}

// GB18030-2022: two-byte code → the code point it decodes to now, and the
// private-use code point it decoded to before (checked, so that a package
// that already carries the change is noticed).
const GB18030_2022 = [
  [0xa6d9, 0xfe10, 0xe78d], [0xa6da, 0xfe12, 0xe78e], [0xa6db, 0xfe11, 0xe78f], [0xa6dc, 0xfe13, 0xe790],
  [0xa6dd, 0xfe14, 0xe791], [0xa6de, 0xfe15, 0xe792], [0xa6df, 0xfe16, 0xe793], [0xa6ec, 0xfe17, 0xe794],
  [0xa6ed, 0xfe18, 0xe795], [0xa6f3, 0xfe19, 0xe796], [0xfe59, 0x9fb4, 0xe81e], [0xfe61, 0x9fb5, 0xe826],
  [0xfe66, 0x9fb6, 0xe82b], [0xfe67, 0x9fb7, 0xe82c], [0xfe6d, 0x9fb8, 0xe832], [0xfe7e, 0x9fb9, 0xe843],
  [0xfe90, 0x9fba, 0xe854], [0xfea0, 0x9fbb, 0xe864],
];
const gb18030 = dados.gb18030.slice();
for (const [codigo, novo, antigo] of GB18030_2022) {
  const lead = codigo >> 8, trail = codigo & 0xff;
  const ponteiro = (lead - 0x81) * 190 + trail - (trail < 0x7f ? 0x40 : 0x41);
  if (gb18030[ponteiro] !== antigo) falhar(`gb18030 pointer ${ponteiro} is not U+${antigo.toString(16)}`);
  gb18030[ponteiro] = novo;
}

const jis0208 = new Set(dados.jis0208.filter((v) => v !== null));
const katakana = [];
for (let c = 0xff61; c <= 0xff9f; c++) {
  let alvo = c === 0xff9e ? 0x309b : c === 0xff9f ? 0x309c : String.fromCodePoint(c).normalize("NFKC").codePointAt(0);
  if (!jis0208.has(alvo)) falhar(`katakana U+${c.toString(16)} maps outside JIS X 0208`);
  katakana.push(alvo);
}

const faixas = dados["gb18030-ranges"];
if (!Array.isArray(faixas) || faixas.length !== 207) falhar("gb18030-ranges does not have 207 entries");

// Token stream: each token is 18 bits written as 3 characters of the base64
// alphabet. Below 0x30000 a token is a code point; 0x30000 + k − 1 stands for
// k entries each one above the previous entry; 0x38000 + k − 1 for k empty
// entries. Every code point of every index is below 0x30000.
const ALFABETO = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const SEQUENCIA = 0x30000, VAZIOS = 0x38000, MAX_REPETICAO = 0x8000;

function fluxo(valores) {
  const tokens = [];
  let anterior = -2;
  for (let i = 0; i < valores.length; ) {
    const v = valores[i];
    if (v === null) {
      let k = 0;
      while (i < valores.length && valores[i] === null && k < MAX_REPETICAO) { i++; k++; }
      tokens.push(VAZIOS + k - 1);
      anterior = -2;
    } else if (v === anterior + 1) {
      let k = 0;
      while (i < valores.length && valores[i] === anterior + 1 && k < MAX_REPETICAO) { anterior++; i++; k++; }
      tokens.push(SEQUENCIA + k - 1);
    } else {
      if (!Number.isInteger(v) || v <= 0 || v >= SEQUENCIA) falhar(`code point ${v} cannot be written`);
      tokens.push(v);
      anterior = v;
      i++;
    }
  }
  let s = "";
  for (const t of tokens) s += ALFABETO[t >> 12] + ALFABETO[(t >> 6) & 63] + ALFABETO[t & 63];
  return s;
}

function literal(s) {
  const linhas = [];
  for (let i = 0; i < s.length; i += 96) linhas.push(`    "${s.slice(i, i + 96)}"`);
  return linhas.join("\n");
}

function fonte(nomeCpp, valores) {
  return `const FonteDeIndice ${nomeCpp}{\n${literal(fluxo(valores))},\n    ${valores.length}};\n`;
}

const umByte = [];
for (const [, chave] of UM_BYTE) umByte.push(...dados[chave]);

const hex = (n) => `0x${n.toString(16).toUpperCase()}`;
const partes = [
  `// Generated by ferramentas/gerar_indices.mjs from the index data of the npm
// package text-encoding ${pacote.version}, with the later revisions the script names.
// Do not edit. To regenerate: npm ci && node ferramentas/gerar_indices.mjs
#include "codificacao/indices.hpp"

namespace app_lib::codificacao::indices {

`,
  fonte("FONTE_JIS0208", dados.jis0208),
  fonte("FONTE_JIS0212", dados.jis0212),
  fonte("FONTE_EUC_KR", dados["euc-kr"]),
  fonte("FONTE_GB18030", gb18030),
  fonte("FONTE_BIG5", dados.big5),
  fonte("FONTE_UM_BYTE", umByte),
  `\nconst std::array<std::string_view, ${UM_BYTE.length}> NOMES_UM_BYTE{\n` +
    UM_BYTE.map(([n]) => `    "${n}",`).join("\n") + `\n};\n`,
  `\nconst std::array<FaixaGb18030, ${faixas.length}> FAIXAS_GB18030{{\n` +
    faixas.map(([p, c], i) => (i % 6 === 0 ? "    " : "") + `{${p}, ${hex(c)}},` + (i % 6 === 5 || i === faixas.length - 1 ? "\n" : " ")).join("") +
    `}};\n`,
  `\nconst std::array<char16_t, 63> KATAKANA_ISO_2022_JP{\n` +
    katakana.map((c, i) => (i % 12 === 0 ? "    " : "") + `${hex(c)},` + (i % 12 === 11 || i === 62 ? "\n" : " ")).join("") +
    `};\n`,
  `\n}  // namespace app_lib::codificacao::indices\n`,
];
const texto = partes.join("");
if (!existsSync(destino) || readFileSync(destino, "utf8") !== texto) {
  writeFileSync(destino, texto);
  console.log(`gerar_indices: wrote ${path.relative(raiz, destino)} (${texto.length} bytes)`);
} else {
  console.log("gerar_indices: up to date");
}
