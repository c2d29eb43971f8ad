// Platform markers of the user manual. One manual text serves every system;
// what differs between systems (shortcut keys, the file manager's name,
// printing to PDF, notes that hold on one system only) is written as a
// {{marker}} and resolved here for the running system. Uses no page element
// and imports nothing, so it can be tested and reused on its own.

// "site" is the copy published outside the program: it shows the "*"
// variants, which the program itself never shows.
export const PLATAFORMAS_DO_MANUAL = Object.freeze(['mac', 'win', 'linux', 'site']);

const PREFIXO_DA_PLATAFORMA = Object.freeze({ mac: 'mac', win: 'win', linux: 'linux', site: '*' });
const PREFIXOS = Object.freeze(['mac', 'win', 'linux', 'pc', '*']);

// A body never holds a brace or a line break, so a marker cannot nest or
// span lines, and a "{{" left open is plain text.
const MARCADOR = /\{\{([^{}\r\n]+)\}\}/g;

function prefixoDe(pedaco) {
  const i = pedaco.indexOf(':');
  if (i < 0) return null;
  const prefixo = pedaco.slice(0, i);
  return PREFIXOS.includes(prefixo) ? prefixo : null;
}

function resolverVariante(marcador, pedacos, plataforma) {
  const variantes = new Map();
  for (const pedaco of pedacos) {
    const prefixo = prefixoDe(pedaco);
    if (prefixo === null) throw new Error('manual: variante sem sistema em ' + marcador);
    // Spaces are part of the text: a variant may begin a sentence fragment.
    variantes.set(prefixo, pedaco.slice(prefixo.length + 1));
  }
  const propria = PREFIXO_DA_PLATAFORMA[plataforma];
  if (variantes.has(propria)) return variantes.get(propria);
  if (plataforma !== 'mac' && variantes.has('pc')) return variantes.get('pc');
  // A system without a variant shows nothing, not the marker.
  return '';
}

function resolverAtalho(pedacos, plataforma, rotular) {
  const canonico = pedacos[0].trim();
  if (plataforma === 'mac') return '`' + canonico + '`';
  const literal = pedacos.length > 1 ? pedacos[1].trim() : '';
  return '`' + (literal || rotular(canonico)) + '`';
}

export function resolverMarcadoresDoManual(texto, { plataforma, rotular = (s) => s } = {}) {
  if (!PLATAFORMAS_DO_MANUAL.includes(plataforma)) {
    throw new Error('manual: plataforma desconhecida: ' + plataforma);
  }
  return String(texto).replace(MARCADOR, (marcador, corpo) => {
    // The version is filled in by the manual tab, before this runs.
    if (corpo === 'versao') return marcador;
    const pedacos = corpo.split('|');
    if (prefixoDe(pedacos[0]) !== null) return resolverVariante(marcador, pedacos, plataforma);
    return resolverAtalho(pedacos, plataforma, rotular);
  });
}
