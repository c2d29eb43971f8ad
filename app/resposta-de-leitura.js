// What the host answers to a read of a file, and the tab fields it fills.
// Every module that reads a file through the host takes the answer apart
// here, so a field of the answer has one name on the page.

export function payloadDeArquivo(v) {
  return v !== null && typeof v === 'object' && typeof v.text === 'string';
}

const META_DO_PAYLOAD = [
  ['path', 'path'],
  ['modified', 'lastModified'],
  ['size', 'size'],
  ['encoding', 'encoding'],
  ['hash', 'hash'],
  ['repo_root', 'repoRoot'],
  ['bom', 'bom'],
  ['eol', 'eol'],
  ['eol_contagem', 'eolContagem'],
  ['decode_perda', 'decodePerda'],
  ['escrita_negada', 'escritaNegada'],
  ['sensivel', 'sensivel'],
];

// The one place where the host's snake-case payload becomes a tab's fields.
export function metaDoPayload(p) {
  const meta = {};
  if (p === null || typeof p !== 'object') return meta;
  for (const [de, para] of META_DO_PAYLOAD) if (Object.hasOwn(p, de)) meta[para] = p[de];
  return meta;
}

// Disk facts that hold even when the text did not change.
export function aplicarMetaDoDisco(tab, p) {
  if (!tab || p === null || typeof p !== 'object') return;
  if (Object.hasOwn(p, 'hash')) tab.hash = p.hash;
  if (Object.hasOwn(p, 'repo_root')) tab.repoRoot = p.repo_root;
  if (Object.hasOwn(p, 'bom')) tab.bom = p.bom;
  if (Object.hasOwn(p, 'eol')) tab.eol = p.eol;
  if (Object.hasOwn(p, 'eol_contagem')) tab.eolContagem = p.eol_contagem;
  if (Object.hasOwn(p, 'escrita_negada')) tab.escritaNegada = p.escrita_negada === true;
  if (Object.hasOwn(p, 'sensivel')) tab.sensivel = p.sensivel === true;
}
