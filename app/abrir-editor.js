// Placeholder until opening in an external editor exists: only the two
// helpers the reading road shares with it, the reading edge and the text of
// the JSON view.

import { scroller, shell } from './dom.js';
import { reindentarJson, TETO_JSON } from './render-source.js';

export function bordaDeLeitura() {
  const topo = scroller ? scroller.getBoundingClientRect().top : 0;
  const barra = shell ? shell.querySelector(':scope > .doc-meta') : null;
  const fim = barra ? barra.getBoundingClientRect().bottom : -Infinity;
  return Math.max(topo, fim);
}

// Exactly what the JSON view shows, through the view's own re-indenting:
// marks and reloads compare these lines with the file's. Serialising the
// parsed value again would differ wherever the view keeps a literal as
// written (1.0, 1e400, duplicate keys), and on deeply nested input its
// indentation grows with the square of the depth, holding the page for
// seconds before it fails.
export function textoReformatado(texto) {
  const t = String(texto ?? '');
  if (t.length > TETO_JSON) return t;
  try {
    JSON.parse(t);
  } catch {
    return t;
  }
  const reindentado = reindentarJson(t, TETO_JSON);
  return reindentado === null ? t : reindentado;
}
