// Printing's pure parts: how the print preferences read, what the paper's
// header says, and what the print call sends to the host. Nothing here
// touches the page or storage; the caller passes the stored texts, the tab
// and the translation function in.
//
// This engine draws neither page-margin boxes nor page numbers and ignores
// the sizes and margins of @page: the host sets paper, orientation and
// margins from the call's page setup and draws the header and footer on
// every printed page from the call's header texts. A browser without the
// host gets them once, as the page's own elements in the document's flow.

import { KL_KEYS } from '../nucleo/keys.js';

export const CHAVES_DA_IMPRESSAO = Object.freeze({
  margem: KL_KEYS.PRINT_MARGIN,
  papel: KL_KEYS.PRINT_SIZE,
  orientacao: KL_KEYS.PRINT_ORIENT,
  nome: KL_KEYS.PRINT_NAME,
  caminho: KL_KEYS.PRINT_PATH,
  carimbo: KL_KEYS.PRINT_STAMP,
  pagina: KL_KEYS.PRINT_PAGE,
});

export const MARGEM_PADRAO = 12;
export const MARGEM_MAXIMA = 50;

// The number at the start of the text, within 0..50; anything that does not
// begin with a finite number is the default, so an emptied field gives 12,
// not 0.
export function lerMargem(texto) {
  if (typeof texto !== 'string' && typeof texto !== 'number') return MARGEM_PADRAO;
  const n = Number.parseFloat(String(texto));
  if (!Number.isFinite(n)) return MARGEM_PADRAO;
  return Math.min(MARGEM_MAXIMA, Math.max(0, n));
}

export function lerPapel(v) {
  return v === 'A4' || v === 'letter' ? v : 'auto';
}

export function lerOrientacao(v) {
  return v === 'portrait' || v === 'landscape' ? v : 'auto';
}

// The four switches are on unless stored as "off".
export function lerInterruptor(v) {
  return v !== 'off';
}

// All seven print preferences from a reader of stored texts (a key gives its
// text, or null when absent or storage is blocked).
export function lerPreferenciasDeImpressao(ler) {
  const c = CHAVES_DA_IMPRESSAO;
  return {
    margem: lerMargem(ler(c.margem)),
    papel: lerPapel(ler(c.papel)),
    orientacao: lerOrientacao(ler(c.orientacao)),
    nome: lerInterruptor(ler(c.nome)),
    caminho: lerInterruptor(ler(c.caminho)),
    carimbo: lerInterruptor(ler(c.carimbo)),
    pagina: lerInterruptor(ler(c.pagina)),
  };
}

const doisDigitos = (n) => String(n).padStart(2, '0');

// DD/MM/YYYY HH:MM:SS in local time.
export function formatarCarimbo(data) {
  const dia = `${doisDigitos(data.getDate())}/${doisDigitos(data.getMonth() + 1)}/${String(data.getFullYear()).padStart(4, '0')}`;
  const hora = `${doisDigitos(data.getHours())}:${doisDigitos(data.getMinutes())}:${doisDigitos(data.getSeconds())}`;
  return `${dia} ${hora}`;
}

// The last component of a path, whichever separator it uses.
export function nomeCurto(caminho) {
  const partes = String(caminho ?? '').split(/[\\/]/);
  return partes[partes.length - 1];
}

// The header data for the active tab at the moment of printing.
// aba: {nome, caminho} or null; naoSalvo: the tab is being edited with unsaved
// changes; textoDoEditor: the editor's whole text while in edit mode, else
// null; tr(key, vars): the page's translation.
export function dadosDaImpressao({ aba, naoSalvo = false, textoDoEditor = null, prefs, agora, tr }) {
  let nome = '';
  if (aba && (prefs.nome || naoSalvo)) {
    const partes = [];
    if (prefs.nome) partes.push(aba.nome || nomeCurto(aba.caminho));
    if (naoSalvo) partes.push(tr('edit.print.unsaved'));
    nome = partes.join(' · ');
  }
  const dados = {
    nome,
    caminho: aba && prefs.caminho ? aba.caminho || '' : '',
    carimbo: prefs.carimbo ? tr('print.stamp', { data: formatarCarimbo(agora) }) : '',
    // The placeholders stay for whoever numbers the pages.
    pagina: prefs.pagina ? tr('print.page', { n: '{n}', total: '{total}' }) : '',
  };
  if (textoDoEditor !== null && textoDoEditor !== undefined) dados.texto = textoDoEditor;
  return dados;
}

// The lines of the paper header (element printHead) and footer (printFoot):
// a text for each line to show, null for each to leave out. The path line
// is left out when it would only repeat the name.
export function linhasDoPapel({ aba, naoSalvo = false, prefs, dados }) {
  const nome = aba && (prefs.nome || naoSalvo) ? dados.nome : null;
  let caminho = null;
  if (aba && prefs.caminho) {
    const completo = aba.caminho || aba.nome || '';
    if (completo && completo !== (aba.nome || nomeCurto(aba.caminho))) caminho = completo;
  }
  return { nome, caminho, rodape: prefs.carimbo && dados.carimbo ? dados.carimbo : null };
}

// The room above and below the text for the header and footer, in mm. It
// follows the switches, not the texts: the unsaved label printed with the
// name and path switches off gets none.
export function alturasDasMargens(prefs) {
  const linhas = (prefs.nome ? 1 : 0) + (prefs.caminho ? 1 : 0);
  return { cabeca: [0, 15, 20][linhas], pe: prefs.carimbo || prefs.pagina ? 13 : 0 };
}

// The arguments of kl_print; `documento`, the tab's path, names the file a
// print to a file proposes. The editor's text stays out: the host does not
// use it, and it can be tens of megabytes.
export function argumentosDeImprimir(dados, prefs, documento = null) {
  const { nome, caminho, carimbo, pagina } = dados;
  const args = {
    cabecalho: { nome, caminho, carimbo, pagina },
    pagina: { margem: prefs.margem, papel: prefs.papel, orientacao: prefs.orientacao, ...alturasDasMargens(prefs) },
  };
  if (typeof documento === 'string' && documento) args.documento = documento;
  return args;
}

// A CSS string: no file name can end it or start a rule after it.
export function escaparCss(texto) {
  let s = '"';
  for (const ch of String(texto)) {
    const c = ch.codePointAt(0);
    if (ch === '\\' || ch === '"') s += `\\${ch}`;
    else if (c <= 0x1f || c === 0x7f) s += `\\${c.toString(16)} `;
    else s += ch;
  }
  return `${s}"`;
}
