#!/usr/bin/env node
// Writes the package's copyright file (Debian's machine-readable format 1.0)
// from the npm packages the page carries, each with its own license text as
// that package ships it, so the file follows the lock without hand copying.
//
//   node packaging/licencas.mjs SOURCE_DIR OUTPUT_FILE
//
// The bundled packages are the "dependencies" of package.json and, through
// their own "dependencies", everything those pull in (the CodeMirror bundle
// embeds them). Development tools are not shipped and not listed.

import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

const [raiz, saida] = process.argv.slice(2);
if (!raiz || !saida) {
  console.error("usage: licencas.mjs SOURCE_DIR OUTPUT_FILE");
  process.exit(2);
}

class FalhaDeLicenca extends Error {}
function falhar(msg) {
  throw new FalhaDeLicenca(msg);
}

// SPDX identifiers whose Debian short name differs.
const NOMES_DEBIAN = { MIT: "Expat" };
// Licenses every Debian system carries in /usr/share/common-licenses (from
// base-files): the file points there instead of holding the text again.
const COMUNS = { "Apache-2.0": "Apache License 2.0", "MPL-2.0": "Mozilla Public License 2.0" };
function textoOuReferencia(nome, texto) {
  const titulo = COMUNS[nome];
  if (!titulo) return texto;
  return `On Debian systems, the complete text of the ${titulo} can be\nfound in /usr/share/common-licenses/${nome}.`;
}
// How to tell which file of a package with a choice of licenses holds which.
const TITULOS = {
  "Apache-2.0": /Apache License\s+Version 2\.0/,
  "MPL-2.0": /Mozilla Public License Version 2\.0/,
};
const ARQUIVO_DE_LICENCA = /^(licen[cs]e|copying)([.-].*)?$/i;
// A statement of ownership, not the word inside the license's own terms
// ("copyright notice", "Copyright Holder", "Copyright [yyyy]").
const LINHA_DE_COPYRIGHT = /^\s*copyright\s+(\(c\)|©|\d)/i;

function lerJson(caminho) {
  return JSON.parse(readFileSync(caminho, "utf8"));
}

// Node's lookup: the nearest node_modules folder, from the dependent upwards.
function pastaDoPacote(nome, de) {
  for (let d = de; ; d = path.dirname(d)) {
    const c = path.join(d, "node_modules", nome);
    if (existsSync(path.join(c, "package.json"))) return c;
    if (path.dirname(d) === d) falhar(`package not installed: ${nome} (run npm ci first?)`);
  }
}

function pacotesEmbutidos() {
  const raizPj = lerJson(path.join(raiz, "package.json"));
  const achados = new Map();
  const fila = Object.keys(raizPj.dependencies ?? {}).map((nome) => [nome, raiz]);
  while (fila.length) {
    const [nome, de] = fila.shift();
    const pasta = pastaDoPacote(nome, de);
    if (achados.has(pasta)) continue;
    const pj = lerJson(path.join(pasta, "package.json"));
    achados.set(pasta, { nome, versao: pj.version, licenca: pj.license, autor: pj.author, pasta });
    for (const d of Object.keys(pj.dependencies ?? {})) fila.push([d, pasta]);
  }
  return [...achados.values()].sort((a, b) => (a.nome < b.nome ? -1 : a.nome > b.nome ? 1 : 0));
}

function textosDeLicenca(p) {
  const nomes = readdirSync(p.pasta).filter((n) => ARQUIVO_DE_LICENCA.test(n)).sort();
  if (nomes.length === 0) falhar(`${p.nome} ${p.versao} ships no license file`);
  return nomes.map((n) => readFileSync(path.join(p.pasta, n), "utf8"));
}

// "(MPL-2.0 OR Apache-2.0)" → ["MPL-2.0", "Apache-2.0"]; AND and WITH are not
// expected among these packages and stop the build rather than be misread.
function termos(p) {
  if (typeof p.licenca !== "string" || !p.licenca) falhar(`${p.nome} ${p.versao} names no license`);
  const t = p.licenca.replace(/^\((.*)\)$/, "$1").split(/\s+OR\s+/);
  for (const x of t) if (!/^[A-Za-z0-9.+-]+$/.test(x)) falhar(`${p.nome}: license expression not understood: ${p.licenca}`);
  return t;
}

function nomeDebian(spdx) {
  return NOMES_DEBIAN[spdx] ?? spdx;
}

function autorDe(p) {
  if (typeof p.autor === "string") return p.autor;
  if (p.autor && typeof p.autor.name === "string") return p.autor.name;
  return null;
}

function copyrights(p, textos) {
  const linhas = [];
  for (const texto of textos) {
    for (const linha of texto.split(/\r?\n/)) {
      if (!LINHA_DE_COPYRIGHT.test(linha)) continue;
      const limpa = linha.trim().replace(/^copyright\s*(\(c\)|©)?\s*/i, "");
      if (!linhas.includes(limpa)) linhas.push(limpa);
    }
  }
  if (linhas.length) return linhas;
  const autor = autorDe(p);
  if (!autor) falhar(`${p.nome} ${p.versao}: no copyright line in its license and no author`);
  return [autor];
}

// A field's continuation lines: one leading space, an empty line as " .".
function continuacao(texto) {
  return texto
    .replace(/\r\n/g, "\n")
    .replace(/\s+$/, "")
    .split("\n")
    .map((l) => (l.trim() === "" ? " ." : ` ${l.trimEnd()}`))
    .join("\n");
}

function campo(nome, valores) {
  const [primeiro, ...resto] = valores;
  return [`${nome}: ${primeiro}`, ...resto.map((v) => ` ${v}`)].join("\n");
}

// The program's copyright line is written once, in the configuration the
// About box reads: "Copyright © 2026 Kelvaro" gives "2026 Kelvaro".
function donoDoPrograma() {
  const fonte = readFileSync(path.join(raiz, "src/configuracao/configuracao.cpp"), "utf8");
  const m = /"copyright":\s*"([^"]+)"/.exec(fonte);
  if (!m) falhar("the configuration holds no copyright line");
  return m[1].replace(/^copyright\s*(\(c\)|©)?\s*/i, "");
}

function main() {
  const raizPj = lerJson(path.join(raiz, "package.json"));
  const paragrafos = [
    [
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
      "Upstream-Name: Kelvaro",
      "Comment: The page libraries and fonts below are the npm packages of the",
      " program's package-lock.json, built into the page files that the program",
      " carries inside /usr/bin/kelvaro. Each license text is the one the",
      " package ships.",
    ].join("\n"),
  ];

  // The program's own files: the license package.json declares, its text
  // in LICENSE. With neither, the file says so rather than leave the
  // program out or guess a license.
  const propria = path.join(raiz, "LICENSE");
  const declarada = typeof raizPj.license === "string" && raizPj.license ? raizPj.license : null;
  if (existsSync(propria)) {
    if (!declarada) falhar("LICENSE exists but package.json names no license for it");
    const texto = readFileSync(propria, "utf8");
    const donos = copyrights({ nome: "kelvaro", versao: raizPj.version, autor: raizPj.author ?? donoDoPrograma() }, [
      texto,
    ]);
    paragrafos.push(
      [`Files: *`, campo("Copyright", donos), `License: ${nomeDebian(declarada)}`, continuacao(texto)].join("\n"),
    );
  } else if (declarada) {
    falhar(`package.json names the license ${declarada} but there is no LICENSE file with its text`);
  } else {
    paragrafos.push(
      [
        "Files: *",
        campo("Copyright", [donoDoPrograma()]),
        "License: all-rights-reserved",
        continuacao(
          "No license is declared for Kelvaro's own files: package.json names none\n" +
            "and the source has no LICENSE file. All rights are reserved by the\n" +
            "copyright holder.",
        ),
      ].join("\n"),
    );
  }

  const avulsas = new Map();  // Debian name → text, for packages with a choice
  for (const p of pacotesEmbutidos()) {
    const textos = textosDeLicenca(p);
    const ts = termos(p);
    const linhas = [
      `Files: node_modules/${p.nome}/*`,
      campo("Copyright", copyrights(p, textos)),
    ];
    if (ts.length === 1) {
      linhas.push(`License: ${nomeDebian(ts[0])}`, continuacao(textoOuReferencia(ts[0], textos.join("\n\n"))));
    } else {
      linhas.push(`License: ${ts.map(nomeDebian).join(" or ")}`);
      for (const t of ts) {
        const titulo = TITULOS[t];
        const texto = titulo && textos.find((x) => titulo.test(x));
        if (!texto) falhar(`${p.nome}: no file of its own holds the text of ${t}`);
        const nome = nomeDebian(t);
        if (avulsas.has(nome) && avulsas.get(nome) !== texto) {
          falhar(`${nome}: two packages ship different texts under one name`);
        }
        avulsas.set(nome, texto);
      }
    }
    linhas.push(`Comment: npm package ${p.nome} ${p.versao}`);
    paragrafos.push(linhas.join("\n"));
  }
  for (const [nome, texto] of avulsas) paragrafos.push(`License: ${nome}\n${continuacao(textoOuReferencia(nome, texto))}`);

  mkdirSync(path.dirname(saida), { recursive: true });
  writeFileSync(saida, paragrafos.join("\n\n") + "\n");
}

try {
  main();
} catch (e) {
  if (e instanceof FalhaDeLicenca) {
    console.error(`licencas: error: ${e.message}`);
    process.exit(1);
  }
  throw e;
}
