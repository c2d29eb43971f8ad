// The decisions of the edit mode that depend on nothing but their inputs:
// which editor language a file gets, what each refusal of the host turns
// into, the draft timers' rules and the shape of what a save sends. Kept
// apart so that they can be read, and tested, without an editor or a host.

import { extOf } from './catalog.js';
import { campoDoErro, erroDaPonte, mensagemDeErro } from '../ponte/ponte.js';

// ---------------------------------------------------------------------------
// Languages

export const EXT_HTML = new Set(['html', 'htm', 'xhtml']);

// Catalogue language (the reading view's highlighting name) → editor loader.
export const LINGUAGEM = Object.freeze({
  javascript: { nome: 'javascript' },
  typescript: { nome: 'javascript', opcoes: { typescript: true } },
  json: { nome: 'json' },
  css: { nome: 'css' },
  scss: { nome: 'css' },
  less: { nome: 'css' },
  markdown: { nome: 'markdown' },
  python: { nome: 'python' },
  rust: { nome: 'rust' },
  yaml: { nome: 'yaml' },
  sql: { nome: 'sql' },
  java: { nome: 'java' },
  c: { nome: 'cpp' },
  cpp: { nome: 'cpp' },
  xml: { nome: 'xml' },
});

// The extension decides first: a .tsx file is "typescript" in the catalogue,
// and only its extension says that it also holds JSX.
export function linguagemDe(tab) {
  if (!tab) return null;
  const ext = extOf(String(tab.name ?? tab.path ?? ''));
  if (EXT_HTML.has(ext)) return { nome: 'html', opcoes: {} };
  if (ext === 'jsx') return { nome: 'javascript', opcoes: { jsx: true } };
  if (ext === 'tsx') return { nome: 'javascript', opcoes: { jsx: true, typescript: true } };
  const lang = typeof tab.lang === 'string' ? tab.lang : '';
  if (!Object.hasOwn(LINGUAGEM, lang)) return null;
  const l = LINGUAGEM[lang];
  return { nome: l.nome, opcoes: { ...(l.opcoes || {}) } };
}

// ---------------------------------------------------------------------------
// What a save sends

export const MAX_BYTES_EDICAO = 25 * 1024 * 1024;
export const PRAZO_SALVAR_MS = 30000;
const EOLS = new Set(['lf', 'crlf', 'cr', 'misto']);

export function formatoDaAba(tab) {
  return {
    encoding: tab && typeof tab.encoding === 'string' && tab.encoding !== '' ? tab.encoding : 'UTF-8',
    bom: !!(tab && tab.bom),
    eol: tab && EOLS.has(tab.eol) ? tab.eol : 'lf',
  };
}

export function opcoesDaGravacao(opcoes, tab) {
  const o = opcoes || {};
  const r = {
    aceitar_eol_misto: !!o.aceitar_eol_misto,
    salvar_como_utf8: !!o.salvar_como_utf8,
    sobrescrever: !!o.sobrescrever,
  };
  if (o.recriar) r.recriar = formatoDaAba(tab);
  return r;
}

export function baseDaAba(tab) {
  return { modified: tab.lastModified, size: tab.size, hash: tab.hash };
}

// ---------------------------------------------------------------------------
// Refusals

// The text a refusal shows when nothing more specific fits.
export function textoDoErro(err) {
  return mensagemDeErro(err);
}

export function tipoDoErro(err) {
  return erroDaPonte(err).tipo;
}

// A refusal of kl_edit_begin → what the page does.
const REACAO_DE_ENTRADA = Object.freeze({
  nao_desbloqueado: { acao: 'nada' },
  edicao_indisponivel: { acao: 'indisponivel' },
  caminho_negado: { acao: 'negado' },
  ja_em_edicao: { acao: 'outraJanela' },
  somente_leitura: { acao: 'bloquear', chave: 'edit.blocked.readonly' },
  decode_perda: { acao: 'bloquear', chave: 'edit.blocked.decode' },
  muito_grande: { acao: 'bloquear', chave: 'edit.blocked.size' },
});

export function reacaoDeEntrada(err) {
  const tipo = tipoDoErro(err);
  if (tipo !== null && Object.hasOwn(REACAO_DE_ENTRADA, tipo)) return REACAO_DE_ENTRADA[tipo];
  return { acao: 'nota', chave: 'edit.failed', params: { erro: textoDoErro(err) } };
}

// A refusal of a save that asks the user and tries again with one option.
// `opcao` is the answer already given: met on a second attempt, the refusal
// is not asked again.
export const PERGUNTAS_DE_GRAVACAO = Object.freeze({
  conflito: {
    opcao: 'sobrescrever',
    id: 'editConflictDialog',
    chave: 'edit.conflict.dialog',
    botoes: [
      ['cancelar', 'edit.cancel'],
      ['sobrescrever', 'edit.conflict.overwrite'],
      ['comparar', 'edit.conflict.compare'],
    ],
  },
  eol_misto: {
    opcao: 'aceitar_eol_misto',
    id: 'editEolDialog',
    chave: 'edit.eolMixed',
    botoes: [
      ['cancelar', 'edit.cancel'],
      ['salvarAssim', 'edit.eolMixed.save'],
    ],
  },
  arquivo_sumiu: {
    opcao: 'recriar',
    id: 'editDeletedDialog',
    chave: 'edit.deleted',
    botoes: [
      ['cancelar', 'edit.cancel'],
      ['recriar', 'edit.deleted.save'],
    ],
  },
  caractere_sem_mapa: {
    opcao: 'salvar_como_utf8',
    id: 'editNoMapDialog',
    chave: 'edit.noMap',
    botoes: [
      ['cancelar', 'edit.cancel'],
      ['utf8', 'edit.saveAsUtf8'],
    ],
  },
});

// The refusal becomes a question (its entry), the moved-file question
// ('movido'), or null when it goes to the messages.
export function perguntaDoErro(err, opcoes) {
  const tipo = tipoDoErro(err);
  if (tipo === 'movido') return 'movido';
  if (tipo === null || !Object.hasOwn(PERGUNTAS_DE_GRAVACAO, tipo)) return null;
  const p = PERGUNTAS_DE_GRAVACAO[tipo];
  if (opcoes && opcoes[p.opcao]) return null;
  return p;
}

// The answer that retries, per question: the button id → the option it sets.
export const RESPOSTA_QUE_REPETE = Object.freeze({
  sobrescrever: 'sobrescrever',
  salvarAssim: 'aceitar_eol_misto',
  recriar: 'recriar',
  utf8: 'salvar_como_utf8',
});

// Every other refusal of a write, a save-as or a diff → what is shown.
// `nota` is a status note (error style unless `simples`); `negado`,
// `outraJanela` and `bloquear` are the refusal notes and questions.
export function mensagemDeGravacao(err) {
  const tipo = tipoDoErro(err);
  switch (tipo) {
    case 'nada_a_salvar':
      return { acao: 'nota', chave: 'edit.nothingToSave', simples: true };
    case 'limite':
      return { acao: 'nota', chave: 'edit.limit', params: { n: campoDoErro(err, 'segundos') } };
    case 'caminho_negado':
      return { acao: 'negado' };
    case 'ja_em_edicao':
      return { acao: 'outraJanela' };
    case 'somente_leitura':
      return { acao: 'bloquear', chave: 'edit.blocked.readonly' };
    case 'decode_perda':
      return { acao: 'nota', chave: 'edit.blocked.decode' };
    case 'nuvem':
      return { acao: 'nota', chave: 'edit.cloudNotDownloaded' };
    case 'muito_grande':
      return { acao: 'nota', chave: 'edit.blocked.size' };
    case 'prazo_salvar':
      return { acao: 'nota', chave: 'edit.saveTimeout', params: { n: Math.round(PRAZO_SALVAR_MS / 1000) } };
    default:
      return { acao: 'nota', chave: 'edit.saveFailed', params: { erro: textoDoErro(err) } };
  }
}

// ---------------------------------------------------------------------------
// Draft timers

export const RASCUNHO_PARADO_MS = 5000;
export const RASCUNHO_TETO_MS = 30000;

export function novoRasc() {
  return { t5: null, t30: null, pendente: false, gravado: false, seq: 0, semEspaco: false };
}

// Every change restarts the idle timer; the ceiling timer is armed by the
// first change after a write and left alone by the rest, so continuous
// typing is kept at least every 30 s.
export function agendarTimers(rasc, disparar, relogio = globalThis) {
  if (rasc.t5 !== null) relogio.clearTimeout(rasc.t5);
  rasc.t5 = relogio.setTimeout(disparar, RASCUNHO_PARADO_MS);
  if (rasc.t30 === null) rasc.t30 = relogio.setTimeout(disparar, RASCUNHO_TETO_MS);
  rasc.pendente = true;
}

export function pararTimers(rasc, relogio = globalThis) {
  if (rasc.t5 !== null) relogio.clearTimeout(rasc.t5);
  if (rasc.t30 !== null) relogio.clearTimeout(rasc.t30);
  rasc.t5 = null;
  rasc.t30 = null;
  rasc.pendente = false;
}

// ---------------------------------------------------------------------------
// Replacing a buffer's text by another

// The editor keeps LF breaks only: it splits lines at CRLF, CR and LF alike
// and gives its text back joined by LF. A text from the disk or a draft is
// compared with the buffer, and swapped into it, in that form; compared as
// it came, a CRLF text differs from its own buffer on every line.
export function formaDoEditor(texto) {
  return texto.indexOf('\r') < 0 ? texto : texto.replace(/\r\n?/g, '\n');
}

// The differing middle of two texts, by UTF-16 units: the common prefix and
// then the common suffix, which never reaches into the prefix.
export function miolo(a, b) {
  const max = Math.min(a.length, b.length);
  let ini = 0;
  while (ini < max && a.charCodeAt(ini) === b.charCodeAt(ini)) ini++;
  let fim = 0;
  const maxFim = max - ini;
  while (fim < maxFim && a.charCodeAt(a.length - 1 - fim) === b.charCodeAt(b.length - 1 - fim)) fim++;
  return { from: ini, to: a.length - fim, insert: b.slice(ini, b.length - fim) };
}

// ---------------------------------------------------------------------------
// Selecting lines from a range of the reading view

export function faixaDeLinhas(faixa, total) {
  const n = Math.max(1, total);
  const limitar = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const ini = limitar(Math.trunc(Number(faixa.ini)) || 1, 1, n);
  const fimBruto = Math.trunc(Number(faixa.fim)) || 0;
  const fim = limitar(fimBruto === 0 ? ini : fimBruto, ini, n);
  return { ini, fim };
}

// ---------------------------------------------------------------------------
// Quit question

export function entradasDeSaida(lista) {
  return Array.isArray(lista)
    ? lista.filter((e) => e !== null && typeof e === 'object' && typeof e.label === 'string' && typeof e.path === 'string')
    : [];
}
