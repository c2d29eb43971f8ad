// stand-in until catalog lands: a few formats, enough to classify the files
// the tabs and the reading road are exercised with.

export const EXT_MAP = Object.freeze({
  md: 'markdown',
  markdown: 'markdown',
  json: 'json',
  js: 'javascript',
  mjs: 'javascript',
  ts: 'typescript',
  py: 'python',
  c: 'c',
  h: 'c',
  cpp: 'cpp',
  cc: 'cpp',
  hpp: 'cpp',
  rs: 'rust',
  go: 'go',
  sh: 'bash',
  css: 'css',
  html: 'xml',
  htm: 'xml',
  svg: 'xml',
  xml: 'xml',
  yaml: 'yaml',
  yml: 'yaml',
  toml: 'ini',
  ini: 'ini',
  txt: 'plaintext',
  log: 'plaintext',
});

export const NOMES_DE_ARQUIVO = Object.freeze({});

export function extOf(name) {
  const texto = String(name ?? '');
  const segmento = texto.split(/[\\/]/).pop() || texto;
  const ponto = segmento.lastIndexOf('.');
  return (ponto === -1 ? segmento : segmento.slice(ponto + 1)).toLowerCase();
}

export function classify(name) {
  const lang = EXT_MAP[extOf(name)];
  if (!lang || lang === 'plaintext') return { kind: 'text', lang: 'plaintext', badge: 'texto' };
  if (lang === 'markdown') return { kind: 'markdown', lang, badge: 'markdown' };
  if (lang === 'json') return { kind: 'json', lang, badge: 'json' };
  return { kind: 'code', lang, badge: lang };
}

export function escapeHtml(s) {
  return String(s ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}
