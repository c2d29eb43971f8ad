#!/usr/bin/env node
// Builds the page's third-party files from the installed npm packages.
//
//   node scripts/build-vendor.mjs [OUTPUT_DIR]     (default: app/vendor)
//
// Files are rewritten only when their bytes change, so a build system that
// watches their timestamps does not redo work after a no-op run. The notes
// file MANIFEST.md in the output folder is written by hand and left alone.

import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, readdirSync, unlinkSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const saida = path.resolve(process.argv[2] ?? path.join(raiz, "app", "vendor"));
const modulos = path.join(raiz, "node_modules");

// Order matters: the grammars register in this order at page load.
const GRAMATICAS_EXTRAS = [
  "ada", "applescript", "asciidoc", "awk", "clojure", "cmake", "crystal", "d", "dart", "delphi",
  "dockerfile", "dos", "elixir", "elm", "erb", "erlang", "fortran", "fsharp", "glsl", "gml",
  "groovy", "haskell", "julia", "latex", "nim", "nix", "ocaml", "pgsql", "powershell", "properties",
  "protobuf", "scala", "stylus", "tcl", "vala", "vbscript", "verilog", "vhdl", "x86asm",
];

const HLJS = "@highlightjs/cdn-assets";

// Output path (relative to the output folder) → source inside node_modules.
const COPIAS = {
  "highlight.min.js": `${HLJS}/highlight.min.js`,
  "highlight-github.min.css": `${HLJS}/styles/github.min.css`,
  "highlight-github-dark.min.css": `${HLJS}/styles/github-dark.min.css`,
  "marked.min.js": "marked/marked.min.js",
  "purify.min.js": "dompurify/dist/purify.min.js",
  "fonts/inter-latin.woff2": "@fontsource-variable/inter/files/inter-latin-wght-normal.woff2",
  "fonts/space-grotesk-latin.woff2": "@fontsource-variable/space-grotesk/files/space-grotesk-latin-wght-normal.woff2",
  "fonts/jetbrains-mono-latin.woff2": "@fontsource-variable/jetbrains-mono/files/jetbrains-mono-latin-wght-normal.woff2",
};

const PASTA_CM = "codemirror";
const ENTRADA_CM = "codemirror.bundle.mjs";

class FalhaDeBuild extends Error {}

function falhar(msg) {
  throw new FalhaDeBuild(msg);
}

function lerFonte(relativo) {
  const caminho = path.join(modulos, relativo);
  if (!existsSync(caminho)) {
    falhar(`source file missing: node_modules/${relativo} (run npm ci first?)`);
  }
  return readFileSync(caminho);
}

function versaoDe(pacote) {
  const pj = path.join(modulos, pacote, "package.json");
  if (!existsSync(pj)) falhar(`package not installed: ${pacote} (run npm ci first?)`);
  return JSON.parse(readFileSync(pj, "utf8")).version;
}

function ehTexto(relativo) {
  return /\.(m?js|css)$/.test(relativo);
}

// The checksums are defined over LF line ends; storing the text files that way
// keeps `sha256sum -c` and the definition in agreement.
function comFinaisLf(buf) {
  return buf.includes(0x0d) ? Buffer.from(buf.toString("utf8").replace(/\r\n/g, "\n"), "utf8") : buf;
}

function concatenarGramaticas() {
  const vistos = new Set();
  const partes = [];
  for (const nome of GRAMATICAS_EXTRAS) {
    if (vistos.has(nome)) falhar(`grammar listed twice: ${nome}`);
    vistos.add(nome);
    const relativo = `${HLJS}/languages/${nome}.min.js`;
    if (!existsSync(path.join(modulos, relativo))) {
      falhar(`unknown highlight.js grammar "${nome}": node_modules/${relativo} does not exist`);
    }
    let texto = lerFonte(relativo).toString("utf8");
    if (!texto.endsWith("\n")) texto += "\n";
    partes.push(texto);
  }
  return Buffer.from(partes.join(""), "utf8");
}

async function construirCodemirror() {
  let esbuild;
  try {
    esbuild = await import("esbuild");
  } catch (e) {
    falhar(`esbuild is not installed (run npm ci first?): ${e.message}`);
  }
  const fontes = path.join(raiz, "scripts", "vendor");
  const entradas = [path.join(fontes, ENTRADA_CM)];
  for (const nome of readdirSync(path.join(fontes, PASTA_CM)).sort()) {
    if (nome.endsWith(".mjs")) entradas.push(path.join(fontes, PASTA_CM, nome));
  }
  for (const e of entradas) if (!existsSync(e)) falhar(`bundle entry missing: ${path.relative(raiz, e)}`);

  let resultado;
  try {
    resultado = await esbuild.build({
      entryPoints: entradas,
      absWorkingDir: raiz,
      outbase: fontes,
      // A fixed dummy folder: the names in the output are all that is used.
      outdir: path.join(raiz, ".vendor-out"),
      bundle: true,
      splitting: true,
      format: "esm",
      platform: "browser",
      target: "es2020",
      minify: true,
      charset: "ascii",
      outExtension: { ".js": ".mjs" },
      entryNames: "[dir]/[name]-[hash]",
      chunkNames: `${PASTA_CM}/chunk-[hash]`,
      write: false,
      logLevel: "silent",
    });
  } catch (e) {
    const msgs = (e.errors ?? []).map((m) => `  ${m.location?.file ?? ""}: ${m.text}`).join("\n");
    falhar(`esbuild failed:\n${msgs || e.message}`);
  }
  for (const w of resultado.warnings) {
    console.warn(`build-vendor: esbuild warning: ${w.text}`);
  }

  const base = path.join(raiz, ".vendor-out");
  const nomeEntradaComHash = new RegExp(`^${ENTRADA_CM.replace(/\.mjs$/, "").replace(/\./g, "\\.")}-[A-Z0-9]{8}\\.mjs$`);
  const arquivos = new Map();
  let nomeOriginal = null;
  for (const f of resultado.outputFiles) {
    let rel = path.relative(base, f.path).split(path.sep).join("/");
    // The page imports the entry by a fixed name; the language modules and
    // chunks keep their hashes. Nothing imports the entry, so renaming it
    // leaves every import specifier valid (checked below).
    if (nomeEntradaComHash.test(rel)) {
      nomeOriginal = rel;
      rel = ENTRADA_CM;
    }
    arquivos.set(rel, Buffer.from(f.contents));
  }
  if (!nomeOriginal) falhar("esbuild produced no entry module");
  for (const [rel, buf] of arquivos) {
    if (buf.toString("utf8").includes(nomeOriginal)) {
      falhar(`${rel} imports the entry module by its hashed name; it cannot be renamed`);
    }
  }
  return arquivos;
}

function escreverSeMudou(relativo, conteudo) {
  const destino = path.join(saida, ...relativo.split("/"));
  if (existsSync(destino) && readFileSync(destino).equals(conteudo)) return false;
  mkdirSync(path.dirname(destino), { recursive: true });
  writeFileSync(destino, conteudo);
  return true;
}

async function main() {
  for (const p of [HLJS, "marked", "dompurify", "esbuild"]) versaoDe(p);

  const saidas = new Map();
  for (const [destino, fonte] of Object.entries(COPIAS)) saidas.set(destino, lerFonte(fonte));
  saidas.set("highlight-languages.min.js", concatenarGramaticas());
  const cm = await construirCodemirror();
  for (const [rel, buf] of cm) saidas.set(rel, buf);

  for (const [rel, buf] of saidas) if (ehTexto(rel)) saidas.set(rel, comFinaisLf(buf));

  mkdirSync(saida, { recursive: true });
  let escritos = 0;
  for (const [rel, buf] of saidas) if (escreverSeMudou(rel, buf)) escritos++;

  // Hashed names change with every CodeMirror update; stale ones would
  // otherwise be embedded in the program forever.
  const pastaCm = path.join(saida, PASTA_CM);
  let removidos = 0;
  if (existsSync(pastaCm)) {
    for (const nome of readdirSync(pastaCm)) {
      if (nome.endsWith(".mjs") && !saidas.has(`${PASTA_CM}/${nome}`)) {
        unlinkSync(path.join(pastaCm, nome));
        removidos++;
      }
    }
  }

  const linhas = [...saidas.keys()]
    .sort()
    .map((rel) => `${createHash("sha256").update(saidas.get(rel)).digest("hex")}  ${rel}\n`);
  if (escreverSeMudou("SHA256SUMS", Buffer.from(linhas.join(""), "utf8"))) escritos++;

  console.log(
    `build-vendor: ${saidas.size} library files in ${path.relative(process.cwd(), saida) || "."}` +
      ` (${escritos} written, ${removidos} stale removed)`,
  );
}

main().catch((e) => {
  if (e instanceof FalhaDeBuild) {
    console.error(`build-vendor: error: ${e.message}`);
  } else {
    console.error("build-vendor: unexpected failure:", e);
  }
  process.exit(1);
});
