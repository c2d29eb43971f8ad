// What a file is, decided from its name alone: the renderer, the
// highlighting language and the badge of the document bar. The table is the
// program's one list of recognised formats; the open dialog, the preferences
// and the test of whether a link names a viewable file all derive from it.

import { tr, nf, I18N_NUM } from '../nucleo/i18n.js';

// Language id → keys. Written grouped by language, which is how a format is
// added; the lookup table is built from it once.
const POR_LINGUAGEM = {
  ada: ['ada', 'adb', 'ads'],
  applescript: ['applescript', 'scpt'],
  asciidoc: ['adoc', 'asciidoc'],
  awk: ['awk'],
  bash: ['env', 'sh', 'bash', 'zsh', 'fish', 'ksh', 'bashrc', 'zshrc', 'bash_profile', 'zprofile', 'profile'],
  c: ['c', 'h'],
  clojure: ['clj', 'cljs', 'cljc', 'edn'],
  cmake: ['cmake'],
  cobol: ['cob', 'cbl'],
  cpp: ['cpp', 'cc', 'cxx', 'hpp', 'hh', 'hxx', 'metal', 'cu'],
  crystal: ['cr'],
  csharp: ['cs', 'csx'],
  css: ['css'],
  d: ['d'],
  dart: ['dart'],
  delphi: ['pas', 'pp'],
  diff: ['diff', 'patch'],
  dockerfile: ['dockerfile', 'containerfile'],
  dos: ['bat', 'cmd'],
  elixir: ['ex', 'exs'],
  elm: ['elm'],
  erb: ['erb'],
  erlang: ['erl', 'hrl'],
  fortran: ['f', 'f90', 'f95'],
  fsharp: ['fs', 'fsx', 'fsi'],
  glsl: ['glsl', 'hlsl'],
  gml: ['gml'],
  go: ['go'],
  graphql: ['graphql', 'gql'],
  groovy: ['groovy', 'gradle', 'jenkinsfile'],
  haskell: ['hs', 'lhs', 'purs', 'agda', 'idr'],
  hcl: ['hcl', 'tf', 'tfvars'],
  ini: ['toml', 'ini', 'cfg', 'conf', 'editorconfig', 'gitmodules', 'gitconfig', 'npmrc', 'yarnrc', 'inputrc',
    'htaccess', 'config'],
  java: ['java'],
  javascript: ['js', 'mjs', 'cjs', 'jsx', 'gs'],
  json: ['json', 'json5', 'jsonc', 'geojson', 'ndjson', 'babelrc', 'eslintrc', 'prettierrc', 'stylelintrc', 'ipynb'],
  julia: ['jl'],
  kotlin: ['kt', 'kts'],
  latex: ['tex', 'latex', 'bib'],
  less: ['less'],
  lua: ['lua'],
  makefile: ['makefile', 'gnumakefile', 'justfile', 'mk'],
  markdown: ['md', 'markdown', 'mdx'],
  nim: ['nim'],
  nix: ['nix'],
  objectivec: ['m', 'mm'],
  ocaml: ['ml', 'mli'],
  perl: ['pod', 'pl', 'pm'],
  pgsql: ['psql'],
  php: ['php', 'phtml'],
  plaintext: ['rst', 'org', 'textile', 'wiki', 'csv', 'tsv', 'v', 'sed', 'caddyfile', 'procfile', 'gitignore',
    'gitattributes', 'gitkeep', 'dockerignore', 'npmignore', 'eslintignore', 'prettierignore', 'nvmrc', 'license',
    'readme', 'changelog', 'authors', 'contributing', 'copying', 'notice', 'codeowners', 'prisma', 'thrift',
    'cairo', 'move', 'gd', 'wgsl', 'lean', 'coq', 'txt', 'text', 'log', 'key'],
  powershell: ['ps1', 'psm1'],
  properties: ['properties'],
  protobuf: ['proto'],
  python: ['py', 'pyw', 'pyi', 'bazel', 'bzl', 'vy'],
  r: ['r'],
  ruby: ['rb', 'gemfile', 'rakefile', 'podfile', 'brewfile', 'vagrantfile', 'fastfile'],
  rust: ['rs'],
  scala: ['scala', 'sc', 'sbt'],
  scss: ['scss', 'sass'],
  solidity: ['sol'],
  sql: ['sql', 'plsql', 'cql'],
  stylus: ['styl'],
  swift: ['swift'],
  tcl: ['tcl'],
  typescript: ['ts', 'tsx', 'mts', 'cts'],
  vala: ['vala'],
  vbnet: ['vb', 'vba'],
  vbscript: ['vbs'],
  verilog: ['sv'],
  vhdl: ['vhd', 'vhdl'],
  wasm: ['wat', 'wast'],
  x86asm: ['asm', 's'],
  xml: ['xml', 'plist', 'html', 'htm', 'xhtml', 'svg', 'vue', 'svelte', 'astro'],
  yaml: ['yml', 'yaml'],
  zig: ['zig'],
};

function montarMapa() {
  const mapa = Object.create(null);
  for (const [lang, chaves] of Object.entries(POR_LINGUAGEM)) {
    for (const chave of chaves) {
      // A key under two languages would make one of them unreachable.
      if (chave in mapa) throw new Error('catalog: key listed twice: ' + chave);
      mapa[chave] = lang;
    }
  }
  return Object.freeze(mapa);
}

export const EXT_MAP = montarMapa();

// Display form only; matching always uses the lower-cased name.
export const NOMES_DE_ARQUIVO = Object.freeze({
  dockerfile: 'Dockerfile',
  containerfile: 'Containerfile',
  makefile: 'Makefile',
  gnumakefile: 'GNUmakefile',
  justfile: 'justfile',
  jenkinsfile: 'Jenkinsfile',
  caddyfile: 'Caddyfile',
  procfile: 'Procfile',
  gemfile: 'Gemfile',
  rakefile: 'Rakefile',
  podfile: 'Podfile',
  brewfile: 'Brewfile',
  vagrantfile: 'Vagrantfile',
  fastfile: 'Fastfile',
  license: 'LICENSE',
  readme: 'README',
  changelog: 'CHANGELOG',
  authors: 'AUTHORS',
  contributing: 'CONTRIBUTING',
  copying: 'COPYING',
  notice: 'NOTICE',
  codeowners: 'CODEOWNERS',
  config: 'config',
});

// highlight.js paints these with its "xml" grammar, but the user opened an
// HTML, SVG or component file and the badge says so.
const BADGE_OVERRIDE = Object.freeze({
  html: 'html',
  htm: 'html',
  xhtml: 'html',
  svg: 'svg',
  vue: 'vue',
  svelte: 'svelte',
  astro: 'astro',
});

// The kind of document (tipos-de-documento.js) each language is read as;
// every other language is source code.
const TIPO_DA_LINGUAGEM = Object.freeze({ markdown: 'markdown', json: 'json', plaintext: 'text' });

export function extOf(name) {
  const texto = String(name ?? '');
  const partes = texto.split(/[/\\]/);
  let segmento = partes[partes.length - 1];
  if (segmento === '') segmento = texto;
  const ponto = segmento.lastIndexOf('.');
  if (ponto < 0) return segmento.toLowerCase();
  return segmento.slice(ponto + 1).toLowerCase();
}

export function classify(name) {
  const chave = extOf(name);
  const lang = Object.hasOwn(EXT_MAP, chave) ? EXT_MAP[chave] : 'plaintext';
  const kind = Object.hasOwn(TIPO_DA_LINGUAGEM, lang) ? TIPO_DA_LINGUAGEM[lang] : 'code';
  if (lang === 'plaintext') return { kind, lang, badge: tr('badge.text') };
  return { kind, lang, badge: Object.hasOwn(BADGE_OVERRIDE, chave) ? BADGE_OVERRIDE[chave] : lang };
}

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const A_ESCAPAR = /[&<>"']/g;

export function escapeHtml(s) {
  const texto = String(s ?? '');
  // Most lines of a source file have nothing to escape; testing first spares
  // a replace call per line.
  A_ESCAPAR.lastIndex = 0;
  if (!A_ESCAPAR.test(texto)) return texto;
  A_ESCAPAR.lastIndex = 0;
  return texto.replace(A_ESCAPAR, (c) => ESCAPES[c]);
}

// Never read, whatever their size: a 2 GB video is named for what it is
// instead of failing the read ceiling.
export const EXT_BINARIAS = new Set(
  (
    'pdf doc docx xls xlsx ppt pptx odt ods odp rtf pages numbers epub mobi zip tar gz tgz bz2 xz zst 7z rar ' +
    'jar war mp3 wav flac aac ogg opus m4a mp4 mov avi mkv webm wmv m4v png jpg jpeg gif webp avif bmp ico ' +
    'icns heic heif tiff tif psd ai sketch fig blend stl obj fbx glb gltf ttf otf woff woff2 eot exe dll so ' +
    'dylib msi bin iso img dmg pkg wasm class pyc o a db sqlite sqlite3 realm mdb accdb'
  ).split(' '),
);

export const FIND_ARQUIVOS_TETO = 50;

// Made on first use, as nf's: building a formatter loads the locale's data.
let formatoKb = null;

// Below a kilobyte the exact number; above, one decimal is enough.
export function fmtBytes(n) {
  if (n < 1024) return nf(n) + ' B';
  if (!formatoKb) formatoKb = new Intl.NumberFormat(I18N_NUM, { maximumFractionDigits: 1 });
  if (n < 1024 * 1024) return formatoKb.format(n / 1024) + ' KB';
  return formatoKb.format(n / 1048576) + ' MB';
}
