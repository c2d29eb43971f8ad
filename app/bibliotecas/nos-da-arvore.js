// The sidebar's nodes as plain values: a node not yet read, which directory
// entries the sidebar shows at all, and the icon of a node. The find panel
// draws its file rows with the same nodes and icons.

import { extOf, classify, EXT_BINARIAS } from './catalog.js';
import { tipoDe } from './tipos-de-documento.js';

// Names the system writes beside the user's files, never worth a row.
const NOMES_DO_SISTEMA = new Set(['.DS_Store', '.localized', 'Icon\r']);

const ICONE_DA_EXTENSAO = new Map();
for (const [icone, lista] of [
  ['🐍', 'py'],
  ['💎', 'rb'],
  ['🦀', 'rs'],
  ['🐚', 'sh bash zsh fish'],
  ['🌐', 'html htm xhtml xml'],
  ['🖼', 'svg'],
  ['🎨', 'css scss sass less'],
  ['📊', 'csv tsv'],
  ['🗄', 'sql'],
  ['⚙️', 'yml yaml toml ini conf env plist'],
]) {
  for (const ext of lista.split(' ')) ICONE_DA_EXTENSAO.set(ext, icone);
}
export function noVazio(path, name, isDir, ilegivel = false) {
  return {
    path,
    name,
    isDir: !!isDir,
    // The name on disk is not UTF-8: `name` only shows it, and the host
    // cannot open what the page would name by it.
    ilegivel: !!ilegivel,
    expanded: false,
    children: null,
    loading: false,
    shown: 0,
    erro: null,
    maisCliques: 0,
  };
}

export function treeAceita(entrada) {
  if (!entrada || entrada.is_dir) return !!entrada;
  const nome = String(entrada.name ?? '');
  if (NOMES_DO_SISTEMA.has(nome)) return false;
  return !EXT_BINARIAS.has(extOf(nome));
}

export function treeIconeDe(no) {
  if (no.erro) return '⚠️';
  if (no.isDir) return no.expanded ? '📂' : '📁';
  const ext = extOf(no.name);
  if (ICONE_DA_EXTENSAO.has(ext)) return ICONE_DA_EXTENSAO.get(ext);
  return tipoDe(classify(no.name).kind).icone;
}
