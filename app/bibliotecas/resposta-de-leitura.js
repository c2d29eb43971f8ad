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

// The disk's facts of a read (aplicarFatosDoDisco): the path and the
// decoding loss are not among them, as a file read again keeps its tab's path
// and its loss is judged with the text.
export function fatosDaLeitura(p) {
  const { path, decodePerda, ...fatos } = metaDoPayload(p);
  return fatos;
}
