#!/usr/bin/env node
// Builds the page the program serves from the page's sources.
//
//   node scripts/build-page.mjs APP_DIR OUTPUT_DIR
//
// The page's modules (every `<script type="module">` of index.html and what
// they import) become one module file, pagina.js, taking the place of the
// last module tag; every other file of APP_DIR is copied as it is. A module
// graph of thirty files costs the engine a fetch, a parse and a link step per
// file, discovered level by level, before the first line runs; one file of
// the same code starts about 70 ms sooner on a machine without a GPU. The
// code is not minified, so an error the page logs still names a readable
// line.
//
// Files are rewritten only when their bytes change, and files left over from
// an earlier build are removed, so the folder always holds exactly the page.

import { existsSync, mkdirSync, readFileSync, readdirSync, realpathSync, rmSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const PACOTE = "pagina.js";
const ENTRADA = "entrada-da-pagina.js";
const MARCA_DE_MODULO = /<script type="module" src="([^"]+)"><\/script>\n?/g;

class FalhaDeBuild extends Error {}

function falhar(msg) {
  throw new FalhaDeBuild(msg);
}

function gravarSeMudou(destino, bytes) {
  if (existsSync(destino)) {
    const atual = readFileSync(destino);
    if (Buffer.compare(atual, Buffer.from(bytes)) === 0) return;
  }
  mkdirSync(path.dirname(destino), { recursive: true });
  writeFileSync(destino, bytes);
}

// Relative paths ("a/b.js") of every file under a folder, hidden ones left
// out as the embedding tool leaves them out.
function arquivosDe(pasta, base = pasta) {
  const lista = [];
  for (const nome of readdirSync(pasta)) {
    if (nome.startsWith(".")) continue;
    const caminho = path.join(pasta, nome);
    if (statSync(caminho).isDirectory()) lista.push(...arquivosDe(caminho, base));
    else lista.push(path.relative(base, caminho).split(path.sep).join("/"));
  }
  return lista;
}

// The shell with its module tags taken out and the bundle's tag where the
// last of them was, so it still runs after the classic scripts before it.
export function paginaComPacote(html) {
  const modulos = [];
  let ultimo = -1;
  let semModulos = "";
  let desde = 0;
  for (const m of html.matchAll(MARCA_DE_MODULO)) {
    modulos.push(m[1]);
    semModulos += html.slice(desde, m.index);
    ultimo = semModulos.length;
    desde = m.index + m[0].length;
  }
  semModulos += html.slice(desde);
  if (modulos.length === 0) falhar("index.html has no module script");
  for (const m of modulos) {
    if (!/^(?!vendor\/)(?:[A-Za-z0-9_-]+\/)*[A-Za-z0-9_-]+\.js$/.test(m)) falhar(`unexpected module address in index.html: ${m}`);
  }
  const marca = `<script type="module" src="${PACOTE}"></script>\n`;
  return { modulos, html: semModulos.slice(0, ultimo) + marca + semModulos.slice(ultimo) };
}

const bibliotecasDeFora = {
  name: "vendor",
  setup(b) {
    b.onResolve({ filter: /(^|\/)vendor\// }, (a) => ({ path: "./vendor/" + a.path.split("/vendor/").pop(), external: true }));
  },
};

async function construir(pastaApp, saida) {
  const indice = path.join(pastaApp, "index.html");
  if (!existsSync(indice)) falhar(`no index.html in ${pastaApp}`);
  const { modulos, html } = paginaComPacote(readFileSync(indice, "utf8"));
  if (modulos.includes(PACOTE) || existsSync(path.join(pastaApp, PACOTE))) {
    falhar(`${PACOTE} is the bundle's own name and cannot be a page file`);
  }

  let esbuild;
  try {
    esbuild = await import("esbuild");
  } catch (e) {
    falhar(`esbuild is not installed (run npm ci first?): ${e.message}`);
  }
  const empacotar = async (entrada) => {
    try {
      return await esbuild.build({
        stdin: { contents: entrada, resolveDir: pastaApp, sourcefile: ENTRADA, loader: "js" },
        bundle: true,
        format: "esm",
        // The libraries are loaded on demand by the page, from app/vendor/,
        // which is beside the bundle whatever folder imports them.
        plugins: [bibliotecasDeFora],
        charset: "utf8",
        legalComments: "none",
        metafile: true,
        write: false,
        outfile: path.join(saida, PACOTE),
        logLevel: "silent",
      });
    } catch (e) {
      const msgs = (e.errors ?? []).map((x) => `${x.location?.file ?? ""}:${x.location?.line ?? ""} ${x.text}`).join("\n");
      falhar(`esbuild failed:\n${msgs || e.message}`);
    }
  };
  // First the shell's modules in their order, to learn the whole graph.
  const ordem = modulos.map((m) => `import './${m}';\n`).join("");
  const relativos = (r) =>
    Object.keys(r.metafile.inputs)
      .filter((k) => !k.startsWith("<"))
      .map((k) => path.relative(pastaApp, path.resolve(k)).split(path.sep).join("/"))
      .filter((r) => r !== ENTRADA);
  const grafo = relativos(await empacotar(ordem)).filter((r) => r.endsWith(".js"));
  // Then the same order, and, for the end-to-end tests alone (a page driven
  // by WebDriver), each module's namespace under its file name (unique across
  // the page's folders), as a dynamic
  // import of the separate file would have given it. Importing modules that
  // have all run already changes no order.
  const nomes = [...modulos, ...grafo.filter((g) => !modulos.includes(g)).sort()];
  const entrada =
    ordem +
    nomes.map((n, i) => `import * as m${i} from './${n}';\n`).join("") +
    "if (globalThis.navigator && globalThis.navigator.webdriver) {\n" +
    `  const modulos = Object.freeze({ ${nomes.map((n, i) => `${JSON.stringify(path.posix.basename(n))}: m${i}`).join(", ")} });\n` +
    "  Object.defineProperty(globalThis, '__klModulo', {\n" +
    "    value: (nome) => Object.hasOwn(modulos, nome) ? Promise.resolve(modulos[nome]) : Promise.reject(new Error('no module ' + nome)),\n" +
    "  });\n" +
    "}\n";
  const resultado = await empacotar(entrada);
  // Reading through a namespace a function the module does not have yet
  // (checked with typeof before the call) is meant; every other warning is
  // shown.
  for (const w of resultado.warnings) {
    if (w.id !== "import-is-undefined") console.warn(`build-page: esbuild warning: ${w.text}`);
  }
  if (resultado.outputFiles.length !== 1) falhar("esbuild wrote more than one file");

  // What the bundle holds is not served on its own.
  const noPacote = new Set(relativos(resultado));

  const escritos = new Set([PACOTE, "index.html"]);
  gravarSeMudou(path.join(saida, PACOTE), resultado.outputFiles[0].contents);
  gravarSeMudou(path.join(saida, "index.html"), html);
  for (const rel of arquivosDe(pastaApp)) {
    if (rel === "index.html" || noPacote.has(rel)) continue;
    gravarSeMudou(path.join(saida, rel), readFileSync(path.join(pastaApp, rel)));
    escritos.add(rel);
  }
  for (const rel of arquivosDe(saida)) {
    if (!escritos.has(rel)) rmSync(path.join(saida, rel));
  }
}

const [pastaApp, saida] = process.argv.slice(2);
// Run as a program, not imported by the tests. Compared as URLs of the real
// path, so a checkout under a folder with spaces or links still builds.
const comoPrograma = !!process.argv[1] && pathToFileURL(realpathSync(process.argv[1])).href === import.meta.url;
if (comoPrograma) {
  if (!pastaApp || !saida) {
    console.error("usage: node scripts/build-page.mjs APP_DIR OUTPUT_DIR");
    process.exit(2);
  }
  try {
    await construir(path.resolve(pastaApp), path.resolve(saida));
  } catch (e) {
    if (e instanceof FalhaDeBuild) {
      console.error(`build-page: ${e.message}`);
      process.exit(1);
    }
    throw e;
  }
}
