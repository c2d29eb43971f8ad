// What the tests of the document view share: the page mounted in Portuguese
// with its renderers' libraries, and the tab module driving the document
// area as the reading road does.
import { montarPagina, urlDoModulo, ligarFuncionalidades } from './ambiente.mjs';
import { carregarBibliotecas } from './bibliotecas.mjs';

// `funcionalidades`: the features the test exercises, wired with the core.
export async function montarVista(funcionalidades) {
  montarPagina({ idioma: 'pt-BR' });
  carregarBibliotecas();
  await ligarFuncionalidades(funcionalidades);
}

export const shell = () => document.getElementById('shell');
export const linha = (n) => shell().querySelector(`.code-line[data-ln="${n}"]`);

export async function abrir(nome, texto, meta = {}) {
  const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
  const estado = await import(urlDoModulo('nucleo/estado.js'));
  await abas.showFile(nome, texto, { path: '/tmp/' + nome, ...meta });
  return estado.currentDoc;
}

// Large texts add up against the tabs' text budget: the tests that open
// them close their tabs, so later tests can still open theirs.
export async function fecharAbas() {
  const abas = await import(urlDoModulo('funcionalidades/abas/abas.js'));
  const estado = await import(urlDoModulo('nucleo/estado.js'));
  for (const t of [...estado.tabs]) await abas.closeTab(t.id);
}

// Selects from offset `ia` of node `a` to offset `ib` of node `b`.
export function selecionar(a, ia, b, ib) {
  const r = document.createRange();
  r.setStart(a, ia);
  r.setEnd(b, ib);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(r);
}
