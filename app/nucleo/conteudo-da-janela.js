// What this window shows, as the host keeps it: the folders of the sidebar,
// the files of the tabs and the one on screen. Should the page's process
// die, the host loads the page again and hands these back. A report goes
// only when they changed, once per burst of changes: thirty files opened
// together are one report, not thirty.

import { hasNativeBridge, chamar } from '../ponte/ponte.js';
import { tabs, activeTab } from './estado.js';

let raizes = [];
// A new page shows nothing, and the host holds nothing for it.
const VAZIO = JSON.stringify({ roots: [], files: [], active: null });
let ultimo = VAZIO;
let agendado = false;

function arquivosDasAbas() {
  const vistos = new Set();
  for (const t of tabs) if (typeof t.path === 'string' && t.path !== '') vistos.add(t.path);
  return [...vistos];
}

function relatar() {
  agendado = false;
  const ativo = activeTab && typeof activeTab.path === 'string' && activeTab.path !== '' ? activeTab.path : null;
  const conteudo = { roots: raizes, files: arquivosDasAbas(), active: ativo };
  const texto = JSON.stringify(conteudo);
  if (texto === ultimo) return;
  ultimo = texto;
  chamar('kl_set_window_contents', conteudo)
    .catch(() => {
      // Sent again with the next change: losing one only loses the window
      // back should the page die before then.
      ultimo = null;
    });
}

// After any change of the tab list or of the active tab.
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
