// Which line of the file a code editor should open at: the one the reader is
// looking at, or the one of the selection, the find hit or the edit cursor.
// Every number here is a 1-based line of the file as read, recovered from the
// line numbers the renderers leave on their elements. The reading road and
// marks reuse the reading edge and the selected range; the JSON view's text
// and the way back from its lines are the JSON kind's rule
// (tipos-de-documento.js).
//
// What only the features drawing the document know comes in as `leitor`:
// { linhaVisivel() → the line at the reading edge of a numbered view,
//   lineAtY(y, code) → the shown line element at height y of a numbered
//   block, or null, ocorrenciaAtual() → the Range of the find hit shown, or
//   null, linhaNoArquivo(linha) → { linha, aviso }, the file's line for a
//   line of a view that shows the file's text otherwise (its kind's rule,
//   tipos-de-documento.js); optional }.

import { scroller, shell, FOLGA_BORDA_PX } from '../nucleo/dom.js';
import { activeTab } from '../nucleo/estado.js';
import { countLines, reindentarJson, TETO_JSON, TETO_LINHAS_GUTTER } from './render-source.js';

// How far from the proportional position a JSON line is looked for: repeated
// keys (the same key in every element of an array) are told apart only by
// their neighbourhood.
export const JANELA_JSON = 200;
const PREFIXO_DO_VALOR = 24;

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

function inteiro(v) {
  const n = Number.parseInt(v, 10);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

// ---------------------------------------------------------------------------
// Points of the document

function elementoDoPonto(no, desloc, ehFim) {
  if (!no) return null;
  if (no.nodeType !== 1) return no.parentElement;
  const filhos = no.childNodes;
  if (filhos.length === 0) return no;
  const i = Math.min(Math.max(ehFim ? desloc - 1 : desloc, 0), filhos.length - 1);
  const filho = filhos[i];
  return filho.nodeType === 1 ? filho : no;
}

// Line n (1-based) of a text, CRLF and CR read as LF, without splitting the
// whole file.
function linhaDoTexto(texto, n) {
  const t = String(texto ?? '');
  const quebra = /\r\n|\r|\n/g;
  let inicio = 0;
  for (let atual = 1; atual < n; atual++) {
    const r = quebra.exec(t);
    if (!r) return null;
    inicio = quebra.lastIndex;
  }
  const fim = quebra.exec(t);
  return t.slice(inicio, fim ? fim.index : t.length);
}

// A fenced block's first source line is its fence, not its code; an
// indented block starts with code.
export function abreCerca(linha) {
  return typeof linha === 'string' && /^ {0,3}(```|~~~)/.test(linha);
}

function abreCercaNaAba(n) {
  return !!activeTab && abreCerca(linhaDoTexto(activeTab.text, n));
}

function quebrasAte(bloco, no, desloc) {
  const code = bloco.querySelector('code');
  if (!code || !(code === no || code.contains(no))) return 0;
  const r = document.createRange();
  r.setStart(code, 0);
  r.setEnd(no, desloc);
  return (r.toString().match(/\n/g) || []).length;
}

function linhaDoPonto(no, desloc, ehFim) {
  const el = elementoDoPonto(no, desloc, ehFim);
  if (!el) return 0;
  const cl = el.closest('.code-line');
  if (cl) return inteiro(cl.getAttribute('data-ln'));
  const bloco = el.closest('[data-ln-ini]');
  if (!bloco) return 0;
  let l = inteiro(bloco.getAttribute('data-ln-ini'));
  if (l && bloco.localName === 'pre') {
    if (abreCercaNaAba(l)) l += 1;
    l += quebrasAte(bloco, no, desloc);
  }
  return l;
}

function faixaDoPonto(no, desloc, ehFim) {
  const l = linhaDoPonto(no, desloc, ehFim);
  if (!l) return null;
  const el = elementoDoPonto(no, desloc, ehFim);
  if (el.closest('.code-line')) return { ini: l, fim: l };
  const bloco = el.closest('[data-ln-ini]');
  if (bloco.localName === 'pre') return { ini: l, fim: l };
  return { ini: l, fim: Math.max(l, inteiro(bloco.getAttribute('data-ln-fim'))) };
}

const dentroDoDocumento = (no) => !!shell && !!no && shell.contains(no);

export function intervaloNoDocumento() {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const r = sel.getRangeAt(0);
  if (!dentroDoDocumento(r.startContainer)) return null;
  const a = faixaDoPonto(r.startContainer, r.startOffset, false);
  if (sel.isCollapsed) return a;
  const b = dentroDoDocumento(r.endContainer) ? faixaDoPonto(r.endContainer, r.endOffset, true) : null;
  if (!a || !b) return a || b;
  return { ini: Math.min(a.ini, b.ini), fim: Math.max(a.fim, b.fim) };
}

function linhaDaSelecao() {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || sel.isCollapsed || sel.toString() === '') return 0;
  const r = sel.getRangeAt(0);
  const pontas = [
    [r.startContainer, r.startOffset, false],
    [r.endContainer, r.endOffset, true],
  ];
  if (!pontas.some(([no]) => dentroDoDocumento(no))) return 0;
  const linhas = pontas.map(([no, d, fim]) => linhaDoPonto(no, d, fim)).filter((l) => l > 0);
  return linhas.length ? Math.min(...linhas) : 0;
}

function linhaDaOcorrencia(leitor) {
  const r = leitor.ocorrenciaAtual();
  return r ? linhaDoPonto(r.startContainer, r.startOffset, false) : 0;
}

function linhaDoCursor() {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || !sel.isCollapsed) return 0;
  const f = intervaloNoDocumento();
  return f ? f.ini : 0;
}

// ---------------------------------------------------------------------------
// The reading edge

function alturaDaLinha(estilo) {
  const altura = Number.parseFloat(estilo.lineHeight);
  if (altura > 0) return altura;
  const fonte = Number.parseFloat(estilo.fontSize);
  return (fonte > 0 ? fonte : 14) * 1.2;
}

function linhaDentroDoCodigo(bloco, ini, borda) {
  let l = ini + (abreCercaNaAba(ini) ? 1 : 0);
  const code = bloco.querySelector('code');
  if (!code) return l;
  const estilo = getComputedStyle(code);
  const topo = code.getBoundingClientRect().top + (Number.parseFloat(estilo.paddingTop) || 0);
  return l + Math.max(0, Math.ceil((borda - topo - 1) / alturaDaLinha(estilo)));
}

// Blocks nested in a block (a list's items) are part of it: only the outer
// ones count.
function blocosDeTopo(md) {
  return [...md.querySelectorAll('[data-ln-ini]')].filter(
    (b) => !b.parentElement || !b.parentElement.closest('[data-ln-ini]'),
  );
}

export function linhaDaTelaNoMarkdown(md, borda) {
  const blocos = blocosDeTopo(md);
  if (blocos.length === 0) return 1;
  for (const b of blocos) {
    const caixa = b.getBoundingClientRect();
    if (caixa.bottom <= borda + FOLGA_BORDA_PX) continue;
    const ini = inteiro(b.getAttribute('data-ln-ini'));
    if (caixa.top >= borda - FOLGA_BORDA_PX) return ini || 1;
    if (b.localName === 'pre' && ini) return linhaDentroDoCodigo(b, ini, borda);
  }
  return inteiro(blocos[blocos.length - 1].getAttribute('data-ln-ini')) || 1;
}

export function linhaDaTela(leitor) {
  const md = shell ? shell.querySelector('.render.md') : null;
  if (md) return linhaDaTelaNoMarkdown(md, bordaDeLeitura());
  return leitor.linhaVisivel();
}

export function linhaNoPonto(alvo, clientY, leitor) {
  const el = alvo && (alvo.nodeType === 1 ? alvo : alvo.parentElement);
  if (!el || !dentroDoDocumento(el)) return null;
  const cl = el.closest('.code-line');
  if (cl) return inteiro(cl.getAttribute('data-ln')) || null;
  const code = el.closest('pre.numbered > code');
  if (code && typeof clientY === 'number') {
    const linha = leitor.lineAtY(clientY, code);
    const n = linha ? inteiro(linha.getAttribute('data-ln')) : 0;
    if (n) return n;
  }
  const bloco = el.closest('[data-ln-ini]');
  return bloco ? inteiro(bloco.getAttribute('data-ln-ini')) || null : null;
}

// ---------------------------------------------------------------------------
// From the JSON view's lines back to the file's

const escaparRegex = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const STRING_JSON = '"(?:[^"\\\\]|\\\\.)*"';
const PAR = new RegExp('^\\s*(' + STRING_JSON + ')\\s*:\\s*(.*?),?\\s*$');
const SO_STRING = new RegExp('^' + STRING_JSON + '$');

function assinaturaDaLinha(linha) {
  const par = PAR.exec(linha);
  if (par) {
    const [, chave, valor] = par;
    let v;
    if (valor === '{}') v = '\\{\\s*\\}';
    else if (valor === '[]') v = '\\[\\s*\\]';
    else if (valor.startsWith('{') || valor.startsWith('[')) v = escaparRegex(valor[0]);
    else v = escaparRegex(valor.slice(0, PREFIXO_DO_VALOR));
    return escaparRegex(chave) + '\\s*:\\s*' + v;
  }
  let s = linha.trim();
  if (s.endsWith(',')) s = s.slice(0, -1);
  if (!SO_STRING.test(s)) return null;
  if (s.slice(1, -1).replace(/\\./g, '.').length < 2) return null;
  return escaparRegex(s);
}

export function linhaDaFonteNoJson(fonte, ref, linhaRef) {
  const linhasRef = String(ref ?? '').split('\n');
  const n = Math.floor(Number(linhaRef));
  if (!(n >= 1) || n > linhasRef.length) return null;
  const assinatura = assinaturaDaLinha(linhasRef[n - 1]);
  if (assinatura === null) return null;
  const linhas = String(fonte ?? '').split(/\r\n|\r|\n/);
  const T = linhas.length;
  const R = Math.max(1, linhasRef.length);
  const p = Math.min(T - 1, Math.floor(((n - 1) / R) * T));
  const primeira = Math.max(0, p - JANELA_JSON);
  const ultima = Math.min(T - 1, p + JANELA_JSON);
  const janela = linhas.slice(primeira, ultima + 1).join('\n');
  const busca = new RegExp(assinatura, 'g');
  let melhor = null;
  let quebras = 0;
  let contadoAte = 0;
  for (let m = busca.exec(janela); m !== null; m = busca.exec(janela)) {
    for (let i = janela.indexOf('\n', contadoAte); i !== -1 && i < m.index; i = janela.indexOf('\n', i + 1)) quebras++;
    contadoAte = m.index;
    const linha = primeira + quebras;
    if (melhor === null || Math.abs(linha - p) < Math.abs(melhor - p)) melhor = linha;
    if (m[0] === '') busca.lastIndex++;
  }
  return melhor === null ? null : melhor + 1;
}

// ---------------------------------------------------------------------------
// The rule

export function linhaParaOEditor(leitor) {
  const tab = activeTab;
  const view = tab && tab.editor && tab.editor.view;
  if (view) {
    const estado = view.state;
    return { linha: estado.doc.lineAt(estado.selection.main.head).number, aviso: null };
  }
  if (tab && countLines(tab.text ?? '') > TETO_LINHAS_GUTTER) return { linha: 1, aviso: 'editor.bigFile' };
  const linha = linhaDaSelecao() || linhaDaOcorrencia(leitor) || linhaDoCursor() || linhaDaTela(leitor) || 1;
  return leitor.linhaNoArquivo ? leitor.linhaNoArquivo(linha) : { linha, aviso: null };
}

// ---------------------------------------------------------------------------
// The project folder

const semBarraFinal = (p) => String(p).replace(/[\\/]+$/, '');

function contem(pasta, caminho) {
  if (typeof pasta !== 'string' || pasta === '') return false;
  const p = semBarraFinal(pasta);
  return caminho.startsWith(p + '/') || caminho.startsWith(p + '\\');
}

// The innermost folder that holds the file: a repository inside an open
// folder is the project, not the whole folder.
export function raizDoProjetoCom(path, raizes, repoRoot) {
  const caminho = String(path ?? '');
  const candidatas = [...(Array.isArray(raizes) ? raizes : []), repoRoot].filter((p) => contem(p, caminho));
  let melhor = null;
  for (const c of candidatas) if (melhor === null || c.length > melhor.length) melhor = c;
  return melhor;
}
