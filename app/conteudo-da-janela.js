// What this window shows, as the host keeps it: the folders of the sidebar
// and the files of the tabs. Should the page's process die, the host loads
// the page again and hands these back. A report goes only when the lists
// changed, once per burst of changes: thirty files opened together are one
// report, not thirty.

import { hasNativeBridge, invokeNative } from './ponte.js';
import { tabs } from './estado.js';

let raizes = [];
// A new page shows nothing, and the host holds nothing for it.
const VAZIO = JSON.stringify({ roots: [], files: [] });
let ultimo = VAZIO;
let agendado = false;

function arquivosDasAbas() {
  const vistos = new Set();
  for (const t of tabs) if (typeof t.path === 'string' && t.path !== '') vistos.add(t.path);
  return [...vistos];
}

function relatar() {
  agendado = false;
  const conteudo = { roots: raizes, files: arquivosDasAbas() };
  const texto = JSON.stringify(conteudo);
  if (texto === ultimo) return;
  ultimo = texto;
  Promise.resolve()
    .then(() => invokeNative('kl_set_window_contents', conteudo))
    .catch(() => {
      // Sent again with the next change: losing one only loses the window
      // back should the page die before then.
      ultimo = null;
    });
}

// After any change of the tab list.
export function relatarConteudo() {
  if (agendado || !hasNativeBridge()) return;
  agendado = true;
  queueMicrotask(relatar);
}

// After any change of the sidebar's folders.
export function relatarRaizes(lista) {
  raizes = Array.isArray(lista) ? lista.filter((p) => typeof p === 'string' && p !== '') : [];
  relatarConteudo();
}

// The sidebar's folders in opening order, as last reported: the features
// that need only the paths (find, the context menu, the editor launcher)
// read them here.
export function raizesDaJanela() {
  return [...raizes];
}
