// Marks on the page: each tab with a path holds the marks document of its
// file as the host answered it; this module loads it, decides whether the
// anchors still fit the tab's text, saves every change and takes the host's
// merged answer back, follows the other windows through kl://marks-changed,
// paints the marks on the document, and hosts the popover, the hover hint,
// the side panel and the exports. The host owns the store; the anchors and
// re-anchoring live in ancoras.js and reancorar.js.

import { revelarTudo } from './primeira-tela.js';
import { tr, teclasDaPlataforma } from './i18n.js';
import { escapeHtml } from './catalog.js';
import { shell, scroller, alturaDaJanela, perguntarNoApp, prenderTab, ehTeclaDeIme, porId } from './dom.js';
import { countLines, TETO_LINHAS_GUTTER } from './render-source.js';
import { tabs, activeTab, currentDoc, previewOn, ouvir, EVENTOS } from './estado.js';
import { registrarPasso, ORDEM_DOS_PASSOS } from './passos-de-render.js';
import { hasNativeBridge, invokeNative, ouvirNativo } from './ponte.js';
import {
  applyReloadedText,
  copyText,
  linhasSelecionadas,
  isOnGutter,
  setAoAplicarDobras,
  irParaLinha,
  setFonteDoPainelDeMarcas,
  atualizarPainelDeMarcas,
  salvar as salvarEdicao,
  comboDoAtalho,
  abrirNoEditor,
  rotuloAbrirNaLinha,
} from './ganchos.js';
import { flashNote, flashErro, esconderNota } from './notas.js';
import { textoReformatado, intervaloNoDocumento, linhaDaTela, linhaNoPonto } from './abrir-editor.js';
import { criarAncora, linhasDe, inteiro } from './ancoras.js';
import { reancorarLista, reancorarTodas, reancorarDivergentes } from './reancorar.js';
import {
  copiarComoLista,
  copiarParaIA,
  sugestoesDoPatch,
  erroDoPatch,
  ehSensivel,
  ordenarPorLinha,
} from './marcas-exportar.js';
import { lineAtY, linhaVisivel, manterLinhasNaTela, ocorrenciaAtual } from './ganchos.js';
import { registrarAcao } from './acoes.js';

export { copiarComoLista, copiarParaIA, sugestoesDoPatch, relDe, cerca, erroDoPatch } from './marcas-exportar.js';
export { criarAncora, hashLinha, sha256Hex, localizada } from './ancoras.js';
export { reancorarNivel2 } from './reancorar.js';

export const ATRASO_DICA_MS = 300;
export const ZONA_MD = 16;
export const MAX_DICA = 3;
export const MAX_NOTA_DICA = 1200;
const REGRAVAR_ABAIXO_DE = 0.3;

// ===================================================================== model

export function sensivel(tab) {
  return ehSensivel(tab);
}

function versionar(tab) {
  tab.marksVersao = (tab.marksVersao || 0) + 1;
}

function disponivel(tab) {
  return !!tab && !!tab.path && hasNativeBridge();
}

function abaAberta(tab) {
  return tabs.includes(tab);
}

function textoDe(tab) {
  return typeof tab.text === 'string' ? tab.text : '';
}

function hashOuVazio(v) {
  return v === undefined || v === null ? '' : String(v);
}

function comoErro(e) {
  return e === undefined ? new Error(tr('marks.noAnswer')) : e;
}

// A tab holds the current text of its file only while it is polled: the
// active tab of a visible window. A tab in the background or in a hidden
// window may still show an older text.
function temTextoAtual(tab) {
  return tab === activeTab && !(typeof document !== 'undefined' && document.hidden);
}

// ===================================================================== loading

export function carregarMarcas(tab, { doEvento = false } = {}) {
  return carregar(tab, doEvento).catch((e) => {
    console.error('[marcas] carga falhou:', e);
    return false;
  });
}

async function carregar(tab, doEvento) {
  if (!disponivel(tab)) return false;
  if (countLines(textoDe(tab)) > TETO_LINHAS_GUTTER) {
    tab.marks = [];
    tab.marksIndisponivel = true;
    repintar(tab);
    return false;
  }
  tab.marksIndisponivel = false;
  let r;
  try {
    r = await invokeNative('kl_marks_get', { path: tab.path });
  } catch (e) {
    tab.marksErro = comoErro(e);
    return false;
  }
  if (!r || typeof r !== 'object') return false;
  tab.marksErro = null;
  tab.marksPath = typeof r.path === 'string' ? r.path : tab.path;
  tab.marksChave = typeof r.chave === 'string' ? r.chave : null;
  tab.marksAviso = r.aviso === true;
  tab.marksCandidato = r.candidato && typeof r.candidato === 'object' ? r.candidato : null;
  tab.marksRemovidas = Array.isArray(r.removidas) ? r.removidas : [];
  tab.marks = Array.isArray(r.marks) ? r.marks : [];
  tab.marksDocHash = typeof r.docHash === 'string' ? r.docHash : null;
  versionar(tab);

  if (tab.marksAviso) {
    tab.marksAviso = false;
    flashNote(tr('marks.corrupt'));
  } else if (r.indiceReconstruido === true) {
    // Only the index was rebuilt: this file's own marks were read whole, so
    // "starts without marks" would be untrue here.
    flashNote(tr('marks.indexRebuilt'));
  }
  if (tab.marks.length === 0) {
    repintar(tab);
    if (tab.marksCandidato && !tab.adocaoIgnorada) oferecerAdocao(tab);
    return true;
  }

  // The save may not write back what was computed against a text that is
  // perhaps not the file's any more (see temTextoAtual): the other window,
  // holding the newer text, saves its own result, and the two stop there.
  const podeGravar = !doEvento || temTextoAtual(tab);

  if (hashOuVazio(r.docHash) === hashOuVazio(tab.hash)) {
    const nivel0 = reancorarDivergentes(tab.marks, textoDe(tab));
    repintar(tab);
    if (nivel0.mudou && !nivel0.esgotado && podeGravar && !tab.marksSemRegravar) await salvarMarcas(tab);
    return true;
  }

  const run = reancorarTodas(tab.marks, textoDe(tab));
  if (run.esgotado) {
    repintar(tab);
    return true;
  }
  tab.marksDocHash = tab.hash ?? null;

  const trocado = typeof r.fileId === 'string' && typeof r.fileIdAtual === 'string' && r.fileId !== r.fileIdAtual;
  if (trocado && run.achadas < REGRAVAR_ABAIXO_DE * tab.marks.length && !tab.regravarRespondido) {
    tab.marksSemRegravar = true;
    repintar(tab);
    perguntarRegravar(tab, run.achadas);
    return true;
  }
  if (!tab.marksSemRegravar && podeGravar) await salvarMarcas(tab);
  repintar(tab);
  return true;
}

// ===================================================================== saving

function documentoDe(tab) {
  return {
    schema: 1,
    path: tab.marksPath || tab.path,
    fileId: null,
    // A store without marks yet has no text they were anchored to: the
    // first ones are anchored to the tab's, so that is the text they name.
    docHash: tab.marksDocHash || tab.hash || '',
    marks: Array.isArray(tab.marks) ? tab.marks : [],
    removidas: Array.isArray(tab.marksRemovidas) ? tab.marksRemovidas : [],
    chave: tab.marksChave ?? '',
  };
}

export async function salvarMarcas(tab) {
  if (!disponivel(tab)) return null;
  const docHash = tab.marksDocHash;
  const versao = tab.marksVersao || 0;
  const doc = documentoDe(tab);
  tab.marksSalvando = (tab.marksSalvando || 0) + 1;
  let r = null;
  try {
    r = await invokeNative('kl_marks_save', { path: tab.path, doc });
  } catch (e) {
    tab.marksErro = comoErro(e);
    r = null;
  } finally {
    tab.marksSalvando -= 1;
  }
  if (r && typeof r === 'object') {
    tab.marksErro = null;
    // A later change of the marks is already on its way in a newer save.
    if (tab.marksDocHash === docHash && (tab.marksVersao || 0) === versao) {
      if (Array.isArray(r.marks)) tab.marks = r.marks;
      tab.marksRemovidas = Array.isArray(r.removidas) ? r.removidas : [];
      if (typeof r.chave === 'string') tab.marksChave = r.chave;
      repintar(tab);
    }
  } else {
    r = null;
  }
  if (!tab.marksSalvando && tab.marksRecarregar) {
    tab.marksRecarregar = false;
    tab.marcasCarregadas = carregarMarcas(tab, { doEvento: true });
  }
  return r;
}

export function avisarFalhaDeGravacao(tab) {
  const e = tab && tab.marksErro;
  if (!e) return false;
  if (typeof e === 'object' && e.tipo === 'disco_cheio') {
    flashErro(tr('marks.diskFull'));
    return true;
  }
  const erro = typeof e === 'object' ? e.msg ?? e.motivo ?? e.message ?? e.tipo ?? String(e) : String(e);
  flashErro(tr('marks.saveFailed', { erro }));
  return true;
}

// ===================================================================== questions

function confirmarNoApp(texto, sim, nao) {
  return perguntarNoApp(
    texto,
    [
      { id: 'nao', rotulo: nao },
      { id: 'sim', rotulo: sim, primario: true },
    ],
    { id: 'marcaConfirma', esc: 'nao', grupo: 'marcas' },
  ).then((r) => r === 'sim');
}

async function oferecerAdocao(tab) {
  if (!tab.marksCandidato || tab.adocaoAberta) return;
  const c = tab.marksCandidato;
  tab.adocaoAberta = true;
  const antigo = String(c.path ?? '').split(/[\\/]/).pop();
  const sim = await confirmarNoApp(
    tr('marks.adopt', { antigo, n: c.n }),
    tr('marks.adopt.yes'),
    tr('marks.adopt.no'),
  );
  tab.adocaoAberta = false;
  if (!abaAberta(tab)) return;
  tab.adocaoIgnorada = true;
  if (!sim) return;
  try {
    await invokeNative('kl_marks_adopt', { de: c.path, para: tab.path });
  } catch (e) {
    tab.marksErro = comoErro(e);
    avisarFalhaDeGravacao(tab);
    return;
  }
  tab.marcasCarregadas = carregarMarcas(tab);
  await tab.marcasCarregadas;
}

async function perguntarRegravar(tab, achadas) {
  if (tab.regravarAberta) return;
  tab.regravarAberta = true;
  const n = Array.isArray(tab.marks) ? tab.marks.length : 0;
  const sim = await confirmarNoApp(
    tr('marks.replaced', { k: achadas, n }),
    tr('marks.replaced.yes'),
    tr('marks.replaced.no'),
  );
  tab.regravarAberta = false;
  tab.regravarRespondido = true;
  if (!sim || !abaAberta(tab)) return;
  tab.marksSemRegravar = false;
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
}

// ===================================================================== sync

export function aoMudarMarcas(chave) {
  for (const tab of tabs) {
    if (!tab.path) continue;
    if (chave !== '*' && (!tab.marksChave || tab.marksChave !== chave)) continue;
    if (tab.marksSalvando > 0) {
      tab.marksRecarregar = true;
      continue;
    }
    tab.marcasCarregadas = carregarMarcas(tab, { doEvento: true });
  }
}

let montado = false;

export function setupMarcas() {
  if (montado) return;
  montado = true;
  const botao = document.getElementById('setMarksClearAll');
  if (botao && botao.dataset.ligado !== '1') {
    botao.dataset.ligado = '1';
    botao.addEventListener('click', () => {
      Promise.resolve()
        .then(() => invokeNative('kl_marks_clear_all'))
        .catch((e) => {
          const erro = e && typeof e === 'object' ? e.msg ?? e.tipo ?? String(e) : String(e);
          flashErro(tr('marks.saveFailed', { erro }));
        });
    });
  }
  if (hasNativeBridge()) {
    ouvirNativo('kl://marks-changed', (ev) => {
      const p = ev ? ev.payload : undefined;
      if (typeof p === 'string') aoMudarMarcas(p);
    });
  }
}

// ===================================================================== re-anchoring on reload

export function reancorarNivel1(tab, antes, depois) {
  if (!tab || !Array.isArray(tab.marks) || tab.marks.length === 0) return false;
  versionar(tab);
  const r = reancorarLista(tab.marks, antes, depois);
  if (!r.esgotado) tab.marksDocHash = tab.hash ?? null;
  if (r.perdidas > 0 && tab === currentDoc) flashNote(tr('marks.orphansAfterReload', { n: r.perdidas }));
  if (tab.path && hasNativeBridge() && !tab.marksSemRegravar && !r.esgotado) salvarMarcas(tab);
  repintar(tab);
  return r.mudou;
}

// ===================================================================== painting

export function vistaReformatada(tab) {
  if (!tab || tab.kind !== 'json') return false;
  const emPrevia = tab === currentDoc ? previewOn : !!tab.previewOn;
  if (emPrevia) return false;
  const texto = textoDe(tab);
  if (tab.vistaJson && tab.vistaJson.texto === texto) return tab.vistaJson.valor;
  const outro = textoReformatado(texto);
  let valor = false;
  if (outro !== texto) {
    const a = linhasDe(texto);
    const b = linhasDe(outro);
    if (a.length > 1 && a[a.length - 1] === '') a.pop();
    if (b.length > 1 && b[b.length - 1] === '') b.pop();
    valor = a.length !== b.length || a.some((l, i) => l !== b[i]);
  }
  tab.vistaJson = { texto, valor };
  return valor;
}

function pintavel(tab) {
  return (
    !!tab &&
    !!tab.path &&
    hasNativeBridge() &&
    !tab.marksIndisponivel &&
    !vistaReformatada(tab) &&
    !(tab === currentDoc ? previewOn : tab.previewOn)
  );
}

function ancoradas(tab) {
  return ordenarPorLinha(
    (Array.isArray(tab && tab.marks) ? tab.marks : []).filter(
      (m) => m && m.orphan !== true && m.anchor && typeof m.anchor === 'object',
    ),
  );
}

function faixaDe(m) {
  const ini = inteiro(m.anchor.line);
  return { ini, fim: Math.max(ini, inteiro(m.anchor.endLine)) };
}

export function motivoSemMarcar(tab) {
  if (!disponivel(tab)) return tr('marks.button.unavailable');
  if (tab.marksIndisponivel || countLines(textoDe(tab)) > TETO_LINHAS_GUTTER) return tr('marks.tooBig');
  if (vistaReformatada(tab)) return tr('marks.jsonReformatted');
  return '';
}

export function botaoMarcar(d) {
  if (!d) return '';
  return '<button type="button" class="btn" id="markBtn">' + escapeHtml(tr('marks.button')) + '</button>';
}

export function atalhoDeMarcar() {
  return teclasDaPlataforma(comboDoAtalho('markLines') || '');
}

function sincronizarBotaoMarcar(tab) {
  const botao = document.getElementById('markBtn');
  if (!botao) return;
  botao.setAttribute('aria-label', tr('shortcuts.markLines'));
  const motivo = motivoSemMarcar(tab);
  if (motivo) {
    botao.setAttribute('aria-disabled', 'true');
    botao.title = motivo;
  } else {
    botao.removeAttribute('aria-disabled');
    const atalho = atalhoDeMarcar();
    botao.title = atalho ? tr('marks.button.title', { atalho }) : tr('shortcuts.markLines');
  }
}

function descricaoDaMarca(ini, fim, nota) {
  const n = String(nota ?? '').replace(/\s+/g, ' ').trim();
  if (ini === fim) return n ? tr('marks.barAriaOne', { n: ini, nota: n }) : tr('marks.tipOneNoNote', { n: ini });
  return n ? tr('marks.barAriaMany', { ini, fim, nota: n }) : tr('marks.tipManyNoNote', { ini, fim });
}

function spanDaBarra(marcas) {
  const s = document.createElement('span');
  s.className = 'marca-barra';
  s.setAttribute('role', 'img');
  s.setAttribute(
    'aria-label',
    marcas
      .map((m) => {
        const { ini, fim } = faixaDe(m);
        return descricaoDaMarca(ini, fim, m.note);
      })
      .join('; '),
  );
  return s;
}

function limparPintura() {
  if (!shell) return;
  for (const s of shell.querySelectorAll('.marca-barra')) s.remove();
  for (const el of shell.querySelectorAll('.marca-gutter')) el.classList.remove('marca-gutter');
  for (const el of shell.querySelectorAll('.marca-md')) el.classList.remove('marca-md');
  for (const el of shell.querySelectorAll('.marca-md-parcial')) {
    el.classList.remove('marca-md-parcial');
    el.removeAttribute('title');
  }
  for (const el of shell.querySelectorAll('[data-marcas]')) {
    el.removeAttribute('data-marcas');
    el.removeAttribute('title');
  }
}

function codigoNumerado() {
  return shell ? shell.querySelector('.render:not(.md) pre.numbered > code') : null;
}

function renderMd() {
  return shell ? shell.querySelector('.render.md') : null;
}

function linhaEl(code, n) {
  const filho = code.children[n - 1];
  if (filho && filho.getAttribute('data-ln') === String(n)) return filho;
  return code.querySelector(':scope > .code-line[data-ln="' + n + '"]');
}

function pintarFonte(code, marcas) {
  const porLinha = new Map();
  for (const m of marcas) {
    const { ini, fim } = faixaDe(m);
    for (let n = ini; n <= fim; n++) {
      if (!porLinha.has(n)) porLinha.set(n, []);
      porLinha.get(n).push(m);
    }
  }
  for (const [n, lista] of porLinha) {
    const el = linhaEl(code, n);
    if (!el) continue;
    el.classList.add('marca-gutter');
    const span = spanDaBarra(lista);
    const primeiro = el.firstElementChild;
    if (primeiro && primeiro.classList.contains('fold-toggle') && el.firstChild === primeiro) primeiro.after(span);
    else el.prepend(span);
  }
  pintarDobras(code);
}

function pintarDobras(code) {
  if (!code || !shell || !shell.contains(code)) return;
  for (const el of code.querySelectorAll('[data-marcas]')) {
    el.removeAttribute('data-marcas');
    el.removeAttribute('title');
  }
  const tab = currentDoc;
  if (!tab || !pintavel(tab)) return;
  const marcas = ancoradas(tab);
  if (marcas.length === 0) return;
  for (const linha of code.querySelectorAll('.code-line.folded')) {
    if (linha.classList.contains('fold-hidden')) continue;
    const primeira = inteiro(linha.getAttribute('data-ln')) + 1;
    const ultima = inteiro(linha.dataset.foldEnd) + 1;
    const k = marcas.filter((m) => {
      const { ini, fim } = faixaDe(m);
      return ini <= ultima && fim >= primeira;
    }).length;
    if (k > 0) {
      linha.setAttribute('data-marcas', String(k));
      linha.title = tr('marks.foldContains', { n: k });
    }
  }
}

const SEM_FILHO = new Set(['TABLE', 'HR', 'DL', 'IMG', 'svg', 'SVG']);

function blocosMd(md) {
  return [...md.querySelectorAll('[data-ln-ini]')].filter((b) => !b.parentElement.closest('[data-ln-ini]'));
}

function faixaDoBloco(b) {
  const ini = inteiro(b.getAttribute('data-ln-ini'));
  const fimAttr = b.getAttribute('data-ln-fim');
  return { ini, fim: fimAttr === null ? ini : Math.max(ini, inteiro(fimAttr)) };
}

function pintarMd(md, marcas) {
  for (const bloco of blocosMd(md)) {
    const { ini, fim } = faixaDoBloco(bloco);
    const cruzam = marcas.filter((m) => {
      const f = faixaDe(m);
      return f.ini <= fim && f.fim >= ini;
    });
    if (cruzam.length === 0) continue;
    bloco.classList.add('marca-md');
    const span = spanDaBarra(cruzam);
    if (bloco.tagName === 'UL' || bloco.tagName === 'OL') {
      const li = bloco.querySelector(':scope > li');
      (li || bloco).prepend(span);
    } else if (SEM_FILHO.has(bloco.tagName)) {
      bloco.before(span);
    } else {
      bloco.prepend(span);
    }
    const parciais = cruzam.filter((m) => {
      const f = faixaDe(m);
      return f.ini > ini || f.fim < fim;
    });
    if (parciais.length === 0) continue;
    bloco.classList.add('marca-md-parcial');
    bloco.title = parciais
      .map((m) => {
        const f = faixaDe(m);
        const a = Math.max(ini, f.ini);
        const z = Math.min(fim, f.fim);
        return a === z
          ? tr('marks.partialOne', { n: a, bIni: ini, bFim: fim })
          : tr('marks.partialMany', { ini: a, fim: z, bIni: ini, bFim: fim });
      })
      .join('\n');
  }
}

let aoPintar = null;

export function setAoPintarMarcas(fn) {
  aoPintar = typeof fn === 'function' ? fn : null;
}

export function pintarMarcas(tab = currentDoc) {
  if (!tab || tab !== currentDoc) return;
  sincronizarBotaoMarcar(tab);
  esconderDica();
  limparPintura();
  if (pintavel(tab)) {
    const marcas = ancoradas(tab);
    if (marcas.length > 0) {
      const code = codigoNumerado();
      const md = renderMd();
      if (code) pintarFonte(code, marcas);
      else if (md) pintarMd(md, marcas);
    }
  }
  renderizarPainel(tab);
  atualizarPainelDeMarcas();
  if (aoPintar) {
    try {
      aoPintar(tab);
    } catch (e) {
      console.error(e);
    }
  }
  if (popoverTab && popover && !popover.hidden) pintarAlvo();
}

export function repintar(tab) {
  if (tab && tab === currentDoc) pintarMarcas(tab);
}

// ===================================================================== lines of the document

function totalDeLinhas(tab) {
  return Math.max(1, linhasDe(textoDe(tab)).length);
}

export function trechoDe(texto, ini, fim) {
  return linhasDe(texto).slice(ini - 1, fim).join('\n');
}

function elementoDe(no) {
  return no && (no.nodeType === 1 ? no : no.parentElement);
}

// ===================================================================== popover

let popover = null;
let popoverTab = null;
let focoAntes = null;
const campos = {};

export function agora() {
  return new Date().toISOString();
}

function novoId() {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return 'm-' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10).padEnd(8, '0');
}

function montarPopover() {
  if (popover) return popover;
  const box = document.createElement('div');
  box.className = 'popover popover-marca';
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-labelledby', 'marcaTitulo');
  box.hidden = true;
  box.innerHTML =
    '<h2 class="marca-pop-title" id="marcaTitulo"></h2>' +
    '<div class="marca-pop-corpo">' +
    '<label class="marca-pop-campo marca-pop-linhas"><span class="marca-pop-rotulo"></span>' +
    '<input id="marcaLinhas" type="text" inputmode="numeric" autocomplete="off" spellcheck="false"></label>' +
    '<div class="marca-pop-campo"><label for="marcaNota"></label><textarea id="marcaNota" rows="3"></textarea></div>' +
    '<div class="marca-pop-campo"><label for="marcaSugestao"></label>' +
    '<textarea id="marcaSugestao" rows="4" spellcheck="false"></textarea>' +
    '<small id="marcaSensivel" class="marca-pop-sensivel" hidden></small></div>' +
    '</div>' +
    '<div class="marca-pop-actions"><button type="button" class="btn btn-cancelar"></button>' +
    '<button type="button" class="btn btn-primary btn-salvar"></button></div>';
  document.body.appendChild(box);
  popover = box;
  campos.titulo = box.querySelector('#marcaTitulo');
  campos.rotuloLinhas = box.querySelector('.marca-pop-rotulo');
  campos.linhas = box.querySelector('#marcaLinhas');
  campos.nota = box.querySelector('#marcaNota');
  campos.sugestao = box.querySelector('#marcaSugestao');
  campos.sensivel = box.querySelector('#marcaSensivel');
  campos.rotuloNota = box.querySelector('label[for="marcaNota"]');
  campos.rotuloSugestao = box.querySelector('label[for="marcaSugestao"]');
  campos.cancelar = box.querySelector('.btn-cancelar');
  campos.salvar = box.querySelector('.btn-salvar');
  box.addEventListener('input', aoDigitar);
  box.addEventListener('keydown', aoTeclarNoPopover);
  campos.cancelar.addEventListener('click', () => fecharPopoverMarca(false));
  campos.salvar.addEventListener('click', () => fecharPopoverMarca(true));
  window.addEventListener('resize', () => {
    if (popoverTab && !popover.hidden) posicionarPopover(popoverTab);
  });
  return box;
}

export function lerLinhas(valor, total) {
  const m = /^\s*(\d+)(?:\s*[-–—]\s*(\d+))?\s*$/.exec(String(valor ?? ''));
  if (!m) return null;
  let ini = Number(m[1]);
  let fim = m[2] === undefined ? ini : Number(m[2]);
  if (ini > fim) [ini, fim] = [fim, ini];
  if (ini < 1 || fim > total) return null;
  return { ini, fim };
}

function pintarTitulo(ini, fim) {
  const d = popoverTab && popoverTab.popoverMarca;
  let chave = d && d.id ? 'marks.popover.editTitle' : 'marks.popover.title';
  const params = ini === fim ? { n: '\ue000' } : { ini: '\ue000', fim: '\ue001' };
  if (ini === fim) chave += 'One';
  const texto = tr(chave, params);
  campos.titulo.replaceChildren();
  for (const pedaco of texto.split(/([\ue000\ue001])/)) {
    if (pedaco === '\ue000' || pedaco === '\ue001') {
      const s = document.createElement('span');
      s.className = 'marca-pop-num';
      s.textContent = String(pedaco === '\ue000' ? ini : fim);
      campos.titulo.appendChild(s);
    } else if (pedaco) {
      campos.titulo.appendChild(document.createTextNode(pedaco));
    }
  }
}

function mostrar(tab) {
  montarPopover();
  const estavaOculto = popover.hidden;
  popoverTab = tab;
  if (estavaOculto) focoAntes = document.activeElement;
  const d = tab.popoverMarca;
  campos.rotuloLinhas.textContent = tr('marks.popover.lines');
  campos.rotuloNota.textContent = tr('marks.popover.note');
  campos.rotuloSugestao.textContent = tr('marks.popover.suggestion');
  campos.cancelar.textContent = tr('marks.popover.cancel');
  campos.salvar.textContent = tr('marks.popover.save');
  campos.linhas.setAttribute('aria-label', tr('marks.popover.lines'));
  campos.linhas.value = d.linhasTexto ?? (d.ini === d.fim ? String(d.ini) : d.ini + '–' + d.fim);
  campos.linhas.setAttribute('aria-invalid', 'false');
  pintarTitulo(d.ini, d.fim);
  campos.nota.value = d.nota;
  if (sensivel(tab)) {
    campos.sugestao.disabled = true;
    campos.sugestao.value = '';
    campos.sensivel.textContent = tr('marks.popover.sensitive');
    campos.sensivel.hidden = false;
    campos.sugestao.setAttribute('aria-describedby', 'marcaSensivel');
  } else {
    campos.sugestao.disabled = false;
    campos.sugestao.value = d.sugestao;
    campos.sensivel.textContent = '';
    campos.sensivel.hidden = true;
    campos.sugestao.removeAttribute('aria-describedby');
  }
  popover.hidden = false;
  pintarAlvo();
  posicionarPopover(tab);
  campos.nota.focus({ preventScroll: true });
}

function posicionarPopover(tab) {
  if (!popover || !scroller) return;
  popover.style.maxHeight = '';
  const caixa = popover.getBoundingClientRect();
  const area = scroller.getBoundingClientRect();
  const margem = 8;
  const d = tab.popoverMarca;
  let left;
  let top;
  const code = codigoNumerado();
  const alvo = d && code && !vistaReformatada(tab) ? linhaEl(code, d.ini) : null;
  const r = alvo && !alvo.classList.contains('fold-hidden') ? alvo.getBoundingClientRect() : null;
  if (r && r.bottom > area.top && r.top < area.bottom) {
    left = r.left + 48;
    top = r.bottom + 6;
  } else {
    left = area.left + (area.width - caixa.width) / 2;
    top = area.top + 24;
  }
  const alturaJ = alturaDaJanela();
  left = Math.round(Math.min(Math.max(margem, left), window.innerWidth - caixa.width - margem));
  top = Math.round(Math.min(Math.max(margem, top), alturaJ - caixa.height - margem));
  popover.style.left = left + 'px';
  popover.style.top = top + 'px';
  popover.style.maxHeight = Math.max(0, alturaJ - top - margem) + 'px';
}

function limparAlvo() {
  if (!shell) return;
  for (const el of shell.querySelectorAll('.marca-alvo')) el.classList.remove('marca-alvo');
}

function pintarAlvo() {
  limparAlvo();
  const tab = popoverTab;
  const d = tab && tab.popoverMarca;
  if (!d || !popover || popover.hidden || tab !== currentDoc) return;
  const code = codigoNumerado();
  if (code) {
    for (let n = d.ini; n <= d.fim; n++) {
      const el = linhaEl(code, n);
      if (el) el.classList.add('marca-alvo');
    }
    return;
  }
  const md = renderMd();
  if (!md) return;
  for (const b of blocosMd(md)) {
    const f = faixaDoBloco(b);
    if (f.ini <= d.fim && f.fim >= d.ini) b.classList.add('marca-alvo');
  }
}

function esconder() {
  if (!popover || popover.hidden) return;
  popover.hidden = true;
  popoverTab = null;
  limparAlvo();
  const f = focoAntes;
  focoAntes = null;
  if (f && f.isConnected && f !== document.body && !popover.contains(f) && typeof f.focus === 'function') {
    f.focus({ preventScroll: true });
  } else if (popover.contains(document.activeElement)) {
    document.activeElement.blur();
  }
}

function aoDigitar(e) {
  const tab = popoverTab;
  const d = tab && tab.popoverMarca;
  if (!d) return;
  if (e.target === campos.nota) d.nota = campos.nota.value;
  else if (e.target === campos.sugestao) d.sugestao = campos.sugestao.value;
  else if (e.target === campos.linhas) {
    d.linhasTexto = campos.linhas.value;
    const f = lerLinhas(d.linhasTexto, totalDeLinhas(tab));
    campos.linhas.setAttribute('aria-invalid', f ? 'false' : 'true');
    if (!f) return;
    const intocada = d.sugestao === d.sugestaoOriginal;
    d.ini = f.ini;
    d.fim = f.fim;
    if (!sensivel(tab)) {
      d.sugestaoOriginal = trechoDe(textoDe(tab), f.ini, f.fim);
      if (intocada) {
        d.sugestao = d.sugestaoOriginal;
        campos.sugestao.value = d.sugestao;
      }
    }
    pintarTitulo(d.ini, d.fim);
    pintarAlvo();
  }
}

function focaveis() {
  return [...popover.querySelectorAll('input, textarea, button')].filter(
    (el) => !el.disabled && el.offsetParent !== null,
  );
}

function aoTeclarNoPopover(e) {
  if (ehTeclaDeIme(e)) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    fecharPopoverMarca(false);
  } else if (e.key === 'Enter' && !e.altKey && !e.shiftKey && (e.ctrlKey || e.metaKey || e.target === campos.linhas)) {
    e.preventDefault();
    e.stopPropagation();
    fecharPopoverMarca(true);
  } else if (e.key === 'Tab') {
    const lista = focaveis();
    prenderTab(e, lista.length > 0 ? lista : [...popover.querySelectorAll('input, textarea, button')].filter((el) => !el.disabled));
  }
}

function intervaloNoEditor(tab) {
  const view = tab.editor && tab.editor.view;
  if (!view) return null;
  const sel = view.state.selection.main;
  const ini = view.state.doc.lineAt(sel.from).number;
  const linhaFim = view.state.doc.lineAt(sel.to);
  let fim = linhaFim.number;
  if (sel.from !== sel.to && fim > ini && sel.to === linhaFim.from) fim -= 1;
  return { ini, fim };
}

function oferecerSalvarParaMarcar(tab, intervalo) {
  flashNote(tr('marks.saveToMark'), undefined, 8000);
  const nota = document.getElementById('klNote');
  if (!nota) return;
  const antes = document.activeElement;
  const botao = (texto, acao) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'kl-note-acao';
    b.textContent = texto;
    b.addEventListener('click', acao, { once: true });
    nota.append(' ', b, ' ');
    return b;
  };
  const primeiro = botao(tr('marks.saveAndMark'), async () => {
    esconderNota();
    const ok = await salvarEdicao(tab, {});
    if (ok && tab.editor && !tab.editor.dirty && tab === activeTab) abrirMarcacao(intervalo || undefined);
  });
  botao(tr('marks.popover.cancel'), () => {
    esconderNota();
    if (antes && antes.isConnected) antes.focus({ preventScroll: true });
  });
  nota.classList.add('tem-acao');
  primeiro.focus({ preventScroll: true });
}

export function abrirMarcacao(intervalo) {
  const tab = activeTab;
  if (!disponivel(tab)) return false;
  let faixa = intervalo && intervalo.ini !== undefined ? intervalo : null;
  if (tab.editor) {
    if (!faixa) faixa = intervaloNoEditor(tab);
    if (tab.editor.dirty) {
      oferecerSalvarParaMarcar(tab, faixa);
      return false;
    }
  }
  if (tab.marksIndisponivel || countLines(textoDe(tab)) > TETO_LINHAS_GUTTER) {
    flashNote(tr('marks.tooBig'));
    return false;
  }
  if (vistaReformatada(tab)) {
    flashNote(tr('marks.jsonReformatted'));
    return false;
  }
  if (tab.popoverMarca) {
    mostrar(tab);
    return true;
  }
  if (!faixa) faixa = linhasSelecionadas() || intervaloNoDocumento();
  if (!faixa) {
    const l = linhaDaTela({ linhaVisivel, lineAtY, ocorrenciaAtual });
    faixa = { ini: l, fim: l };
  }
  const total = totalDeLinhas(tab);
  const ini = Math.min(Math.max(1, inteiro(faixa.ini)), total);
  const fim = Math.min(Math.max(ini, inteiro(faixa.fim)), total);
  const texto = sensivel(tab) ? '' : trechoDe(textoDe(tab), ini, fim);
  tab.popoverMarca = { ini, fim, nota: '', sugestao: texto, sugestaoOriginal: texto, id: null, linhasTexto: null };
  mostrar(tab);
  return true;
}

export function editarMarcacao(tab, id) {
  const m = tab && Array.isArray(tab.marks) ? tab.marks.find((x) => x && x.id === id) : null;
  if (!m || !disponivel(tab) || (tab.editor && tab.editor.dirty)) return false;
  if (tab !== activeTab) return false;
  const d = tab.popoverMarca;
  if (!d || d.id !== id) {
    const a = m.anchor || {};
    const ini = inteiro(a.line) || 1;
    const fim = a.endLine !== undefined ? Math.max(ini, inteiro(a.endLine)) : ini;
    const texto = sensivel(tab) ? '' : trechoDe(textoDe(tab), ini, fim);
    tab.popoverMarca = {
      ini,
      fim,
      nota: String(m.note ?? ''),
      sugestao: sensivel(tab) ? '' : typeof m.suggestion === 'string' ? m.suggestion : texto,
      sugestaoOriginal: texto,
      id,
      linhasTexto: null,
    };
  }
  mostrar(tab);
  return true;
}

function criarOuAtualizar(tab, d) {
  const sugestao = sensivel(tab) || d.sugestao === d.sugestaoOriginal || d.sugestao === '' ? null : d.sugestao;
  if (!Array.isArray(tab.marks)) tab.marks = [];
  const t = agora();
  const existente = d.id ? tab.marks.find((m) => m && m.id === d.id) : null;
  let nova = false;
  if (existente) {
    const a = existente.anchor || {};
    if (inteiro(a.line) !== d.ini || inteiro(a.endLine) !== d.fim || existente.orphan === true) {
      existente.anchor = criarAncora(textoDe(tab), d.ini, d.fim, sensivel(tab));
      existente.orphan = false;
    }
    existente.note = d.nota;
    existente.suggestion = sugestao;
    existente.updated = t;
  } else {
    tab.marks.push({
      id: novoId(),
      created: t,
      updated: t,
      anchor: criarAncora(textoDe(tab), d.ini, d.fim, sensivel(tab)),
      note: d.nota,
      suggestion: sugestao,
      orphan: false,
    });
    nova = true;
  }
  if (tab.marksDocHash === null || tab.marksDocHash === undefined) tab.marksDocHash = tab.hash ?? null;
  tab.marksSemRegravar = false;
  versionar(tab);
  repintar(tab);
  return nova;
}

export async function fecharPopoverMarca(salvar) {
  const tab = popoverTab;
  const d = tab && tab.popoverMarca;
  if (!d) {
    esconder();
    return false;
  }
  if (salvar) {
    const f = lerLinhas(campos.linhas.value, totalDeLinhas(tab));
    if (!f) {
      campos.linhas.setAttribute('aria-invalid', 'true');
      campos.linhas.focus();
      return false;
    }
    d.ini = f.ini;
    d.fim = f.fim;
  }
  tab.popoverMarca = null;
  esconder();
  if (salvar && criarOuAtualizar(tab, d)) flashNote(tr('marks.added'));
  // Its panel may have just opened beside the text, laying it out narrower.
  if (salvar && tab === currentDoc) manterLinhasNaTela(d.ini, d.fim);
  const adiada = tab.recargaAdiada;
  tab.recargaAdiada = null;
  if (adiada) applyReloadedText(tab, adiada);
  if (!salvar) return false;
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

export function sincronizarPopoverMarca() {
  const tab = activeTab;
  if (popoverTab && popoverTab !== tab) esconder();
  if (tab && tabs.includes(tab) && tab.popoverMarca) mostrar(tab);
  else esconder();
}

// ===================================================================== hint

let dica = null;
let achadoAtual = null;
let temporizadorDica = null;
let marcasDoEditor = null;

export function setMarcasDoEditor(fn) {
  marcasDoEditor = typeof fn === 'function' ? fn : null;
}

function marcasNaFaixa(tab, ini, fim) {
  let lista;
  if (tab.editor && marcasDoEditor) {
    const ids = new Map((tab.marks || []).map((m) => [m.id, m]));
    lista = (marcasDoEditor() || [])
      .filter((x) => ids.has(x.id))
      .map((x) => ({ m: ids.get(x.id), ini: inteiro(x.line), fim: Math.max(inteiro(x.line), inteiro(x.endLine)) }));
  } else {
    lista = ancoradas(tab).map((m) => ({ m, ...faixaDe(m) }));
  }
  return lista
    .filter((x) => x.ini <= fim && x.fim >= ini)
    .sort((a, b) => a.fim - a.ini - (b.fim - b.ini) || a.ini - b.ini);
}

function achado(tab, ini, fim, el) {
  const itens = marcasNaFaixa(tab, ini, fim);
  return itens.length > 0 ? { tab, ini, fim, el, itens } : null;
}

function abaComBarra() {
  const tab = currentDoc;
  return tab && tab === activeTab && pintavel(tab) && Array.isArray(tab.marks) && tab.marks.length > 0 ? tab : null;
}

function alvoDoEvento(e) {
  const el = elementoDe(e.target);
  return el && shell && shell.contains(el) ? el : null;
}

function alvoDaBarra(e) {
  const tab = abaComBarra();
  const el = alvoDoEvento(e);
  if (!tab || !el) return null;
  if (tab.editor) {
    const celula = el.closest('.cm-kl-marks .cm-gutterElement');
    if (!celula || !celula.querySelector('.cm-kl-mark')) return null;
    const view = tab.editor.view;
    try {
      const bloco = view.lineBlockAtHeight(e.clientY - view.documentTop);
      const n = view.state.doc.lineAt(bloco.from).number;
      return achado(tab, n, n, celula);
    } catch {
      return null;
    }
  }
  if (el.closest('.fold-toggle')) return null;
  const linha = el.closest('.render:not(.md) .code-line.marca-gutter');
  if (linha) {
    if (!isOnGutter(e, linha)) return null;
    const n = inteiro(linha.getAttribute('data-ln'));
    return achado(tab, n, n, linha);
  }
  const md = renderMd();
  if (md && (md.contains(el) || el.contains(md))) {
    for (const b of md.querySelectorAll('.marca-md')) {
      const r = b.getBoundingClientRect();
      if (e.clientY >= r.top && e.clientY <= r.bottom && e.clientX >= r.left - ZONA_MD && e.clientX <= r.left + 2) {
        const f = faixaDoBloco(b);
        return achado(tab, f.ini, f.fim, b);
      }
    }
  }
  return null;
}

export function marcaNoPonto(e) {
  let a = alvoDaBarra(e);
  if (!a) {
    const tab = abaComBarra();
    const el = alvoDoEvento(e);
    if (tab && el) {
      if (tab.editor) {
        const view = tab.editor.view;
        if (view && view.dom && view.dom.contains(el)) {
          try {
            const n = view.state.doc.lineAt(view.lineBlockAtHeight(e.clientY - view.documentTop).from).number;
            a = achado(tab, n, n);
          } catch {
            a = null;
          }
        }
      } else if (renderMd()) {
        const b = el.closest('[data-ln-ini]');
        if (b) {
          const f = faixaDoBloco(b);
          a = achado(tab, f.ini, f.fim);
        }
      } else {
        const n = linhaNoPonto(el, e.clientY, { linhaVisivel, lineAtY, ocorrenciaAtual });
        if (n) a = achado(tab, n, n);
      }
    }
  }
  if (!a) return null;
  const x = a.itens[0];
  return { tab: a.tab, id: x.m.id, ini: x.ini, fim: x.fim };
}

export function abrirEdicaoDaMarca(tab, id) {
  if (tab && tab.editor && tab.editor.dirty) {
    flashNote(tr('marks.saveToEdit'));
    return false;
  }
  return editarMarcacao(tab, id);
}

function montarDica() {
  if (dica) return dica;
  dica = document.createElement('div');
  dica.className = 'marca-dica';
  dica.id = 'marcaDica';
  dica.setAttribute('role', 'tooltip');
  dica.hidden = true;
  document.body.appendChild(dica);
  return dica;
}

function preencherDica(a) {
  dica.replaceChildren();
  for (const { m, ini, fim } of a.itens.slice(0, MAX_DICA)) {
    const item = document.createElement('div');
    item.className = 'marca-dica-item';
    const nota = String(m.note ?? '').trim();
    const linhas = document.createElement('div');
    linhas.className = 'marca-dica-linhas';
    linhas.textContent = nota
      ? ini === fim
        ? tr('marks.tipOne', { n: ini })
        : tr('marks.tipMany', { ini, fim })
      : ini === fim
        ? tr('marks.tipOneNoNote', { n: ini })
        : tr('marks.tipManyNoNote', { ini, fim });
    item.appendChild(linhas);
    if (nota) {
      const n = document.createElement('div');
      n.className = 'marca-dica-nota';
      n.textContent = nota.length > MAX_NOTA_DICA ? nota.slice(0, MAX_NOTA_DICA) + '…' : nota;
      item.appendChild(n);
    }
    if (typeof m.suggestion === 'string') {
      const s = document.createElement('div');
      s.className = 'marca-dica-sug';
      s.textContent = '[' + tr('marks.hasSuggestion') + ']';
      item.appendChild(s);
    }
    dica.appendChild(item);
  }
  if (a.itens.length > MAX_DICA) {
    const mais = document.createElement('div');
    mais.className = 'marca-dica-mais';
    mais.textContent = tr('marks.tipMore', { n: a.itens.length - MAX_DICA });
    dica.appendChild(mais);
  }
}

function posicionarDica(x, y) {
  const margem = 8;
  dica.style.left = '0px';
  dica.style.top = '0px';
  const r = dica.getBoundingClientRect();
  const alturaJ = alturaDaJanela();
  let top = y + 18;
  if (top + r.height > alturaJ - margem) top = y - r.height - 10;
  let left = x + 12;
  left = Math.round(Math.min(Math.max(margem, left), window.innerWidth - r.width - margem));
  top = Math.round(Math.min(Math.max(margem, top), alturaJ - r.height - margem));
  dica.style.left = left + 'px';
  dica.style.top = top + 'px';
}

function mostrarDica(a) {
  montarDica();
  preencherDica(a);
  dica.hidden = false;
  posicionarDica(a.x, a.y);
}

export function esconderDica() {
  clearTimeout(temporizadorDica);
  temporizadorDica = null;
  achadoAtual = null;
  if (dica) dica.hidden = true;
}

function aoMoverPonteiro(e) {
  const visivel = dica && !dica.hidden;
  if (e.buttons) {
    if (visivel || temporizadorDica) esconderDica();
    return;
  }
  const a = alvoDaBarra(e);
  if (!a) {
    if (visivel || temporizadorDica) esconderDica();
    return;
  }
  if (achadoAtual && achadoAtual.el === a.el && achadoAtual.ini === a.ini && achadoAtual.fim === a.fim) return;
  a.x = e.clientX;
  a.y = e.clientY;
  clearTimeout(temporizadorDica);
  temporizadorDica = null;
  achadoAtual = a;
  if (visivel) {
    mostrarDica(a);
    return;
  }
  temporizadorDica = setTimeout(() => {
    temporizadorDica = null;
    if (achadoAtual === a && (!a.el || a.el.isConnected)) mostrarDica(a);
  }, ATRASO_DICA_MS);
}

function ligarDica() {
  if (!shell || typeof window === 'undefined') return;
  shell.addEventListener('pointermove', aoMoverPonteiro);
  shell.addEventListener('pointerleave', esconderDica);
  window.addEventListener('pointerdown', esconderDica, true);
  window.addEventListener('keydown', esconderDica, true);
  window.addEventListener('scroll', esconderDica, true);
  window.addEventListener('wheel', esconderDica, { capture: true, passive: true });
  window.addEventListener('blur', esconderDica);
  shell.addEventListener(
    'mousedown',
    (e) => {
      if (e.button === 0 && e.detail >= 2 && alvoDaBarra(e)) e.preventDefault();
    },
    true,
  );
  shell.addEventListener('dblclick', (e) => {
    if (e.button !== 0) return;
    const a = alvoDaBarra(e);
    if (!a) return;
    e.preventDefault();
    esconderDica();
    abrirEdicaoDaMarca(a.tab, a.itens[0].m.id);
  });
  // The Mark button: the lines are read on the press, before the click can
  // change the selection.
  let lembrado = null;
  shell.addEventListener(
    'pointerdown',
    (e) => {
      const el = elementoDe(e.target);
      if (!el || !el.closest('#markBtn')) return;
      if (currentDoc && currentDoc.editor) return;
      lembrado = linhasSelecionadas() || intervaloNoDocumento();
    },
    true,
  );
  shell.addEventListener('click', (e) => {
    const el = elementoDe(e.target);
    if (!el || !el.closest('#markBtn')) return;
    const faixa = lembrado;
    lembrado = null;
    const motivo = motivoSemMarcar(currentDoc);
    if (motivo) {
      flashNote(motivo);
      return;
    }
    abrirMarcacao(faixa || undefined);
  });
}

// ===================================================================== panel

export function rotuloDeLinhas(a) {
  const ini = inteiro(a.line);
  const fim = inteiro(a.endLine);
  return ini === fim ? 'L' + ini : 'L' + ini + '–' + fim;
}

export function notaFalada(nota) {
  const linhas = String(nota ?? '')
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter(Boolean);
  let r = '';
  for (const l of linhas) {
    if (r === '') r = l;
    else r += (/[.,;:!?…]$/.test(r) ? ' ' : ', ') + l;
  }
  return r;
}

function textoGuardado(m) {
  const a = m.anchor || {};
  const exact = Array.isArray(a.exact) ? a.exact : [];
  if (exact.length === 0) return rotuloDeLinhas(a);
  return (exact.length === 3 && String(exact[1]).startsWith('\u0000sha256:') ? [exact[0], '…', exact[2]] : exact).join('\n');
}

export function rotularAbaDeMarcas(botao, texto) {
  if (!botao) return;
  botao.replaceChildren();
  const m = /^(.*?) \((\d+)(.*)\)$/.exec(texto);
  const span = (classe, t) => {
    const s = document.createElement('span');
    s.className = classe;
    s.textContent = t;
    return s;
  };
  if (m) {
    botao.append(span('outline-tab-nome', m[1]), ' ', span('outline-tab-n', '(' + m[2]));
    if (m[3]) botao.append(span('outline-tab-det', m[3]));
    botao.append(span('outline-tab-n', ')'));
  } else {
    botao.append(span('outline-tab-nome', texto));
  }
  botao.setAttribute('aria-label', texto);
  botao.title = texto;
}

function botaoSimples(classes, texto, rotulo) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = classes;
  b.textContent = texto;
  if (rotulo) b.setAttribute('aria-label', rotulo);
  return b;
}

function itemDaMarca(tab, m, i, selecionada) {
  const li = document.createElement('li');
  li.id = 'marcaOpt-' + i;
  li.className = 'marca-item' + (selecionada ? ' is-sel' : '');
  li.setAttribute('role', 'listitem');
  li.dataset.id = m.id;
  const rot = rotuloDeLinhas(m.anchor);
  const temSug = typeof m.suggestion === 'string';
  const tag = '[' + tr('marks.hasSuggestion') + ']';
  const label = botaoSimples('marca-item-rotulo marca-item-texto', '', rot + ' — ' + notaFalada(m.note) + (temSug ? ' ' + tag : ''));
  label.tabIndex = selecionada ? 0 : -1;
  label.setAttribute('aria-pressed', selecionada ? 'true' : 'false');
  const corpo = document.createElement('span');
  corpo.className = 'marca-item-corpo';
  const linhas = document.createElement('span');
  linhas.className = 'marca-item-linhas';
  linhas.textContent = rot;
  const nota = document.createElement('span');
  nota.className = 'marca-item-nota';
  nota.textContent = String(m.note ?? '');
  corpo.append(linhas, ' — ', nota);
  if (temSug) {
    const s = document.createElement('span');
    s.className = 'marca-item-sug';
    s.textContent = tag;
    corpo.append(' ', s);
  }
  label.appendChild(corpo);
  const { ini, fim } = faixaDe(m);
  const umaLinha = ini === fim;
  const acoes = document.createElement('span');
  acoes.className = 'marca-item-acoes';
  acoes.append(
    botaoSimples(
      'btn marca-item-acao marca-item-editar',
      tr('marks.edit'),
      umaLinha ? tr('marks.editAriaOne', { n: ini }) : tr('marks.editAriaMany', { ini, fim }),
    ),
    botaoSimples(
      'btn marca-item-acao marca-item-apagar',
      tr('marks.delete'),
      umaLinha ? tr('marks.deleteAriaOne', { n: ini }) : tr('marks.deleteAriaMany', { ini, fim }),
    ),
  );
  li.append(label, acoes);
  if (selecionada && temSug) {
    const diff = document.createElement('div');
    diff.className = 'marca-diff';
    const del = document.createElement('del');
    del.textContent = trechoDe(textoDe(tab), ini, fim);
    const ins = document.createElement('ins');
    ins.textContent = m.suggestion;
    diff.append(del, ins);
    li.appendChild(diff);
  }
  return li;
}

function itemDaOrfa(m) {
  const li = document.createElement('li');
  li.className = 'marca-orfa';
  li.dataset.id = m.id;
  const pre = document.createElement('pre');
  pre.className = 'marca-orfa-texto';
  pre.textContent = textoGuardado(m);
  li.appendChild(pre);
  if (String(m.note ?? '') !== '') {
    const p = document.createElement('p');
    p.className = 'marca-orfa-nota';
    p.textContent = m.note;
    li.appendChild(p);
  }
  const acoes = document.createElement('div');
  acoes.className = 'marca-orfa-acoes';
  acoes.append(
    botaoSimples('btn marca-reposicionar', tr('marks.reposition')),
    botaoSimples('btn marca-apagar-orfa', tr('marks.delete')),
  );
  li.appendChild(acoes);
  return li;
}

export function escopoDosExports(tab) {
  const todos = porId('marksTodos');
  if (todos && todos.checked) return tabs.filter((t) => t.path && Array.isArray(t.marks) && t.marks.length > 0);
  return tab ? [tab] : [];
}

function montarAcoes(tab) {
  const caixa = porId('marksPanel') && porId('marksPanel').querySelector('.marks-actions');
  if (!caixa) return;
  caixa.replaceChildren();
  const escopo = escopoDosExports(tab);
  const temItens = escopo.some((t) => Array.isArray(t.marks) && t.marks.some((m) => m && m.anchor));
  const temPatch = sugestoesDoPatch(tab).length > 0;
  const temLocalizada = ancoradas(tab).length > 0;
  const rotuloEditor = rotuloAbrirNaLinha();
  const botoes = [
    ['lista', tr('marks.copyList'), !temItens],
    ['ia', tr('marks.copyAI'), !temItens],
    ['patch', tr('marks.exportPatch'), !temPatch],
    ['editor', rotuloEditor, !temLocalizada],
  ];
  for (const [acao, rotulo, desligado] of botoes) {
    const b = botaoSimples('btn', rotulo);
    b.dataset.acao = acao;
    b.disabled = desligado;
    if (desligado && acao !== 'editor') b.title = tr('marks.nothingToExport');
    caixa.appendChild(b);
  }
  const rodape = porId('marksPanel').querySelector('.marks-footer');
  if (rodape) rodape.textContent = tr('marks.footer');
}

// The panel's editor button names the editor chosen now: the choice can
// change in any window while the panel stays as it was built.
export function sincronizarRotuloDoEditor() {
  const painel = porId('marksPanel');
  const botao = painel && painel.querySelector('.marks-actions button[data-acao="editor"]');
  if (botao) botao.textContent = rotuloAbrirNaLinha();
}

export function renderizarPainel(tab) {
  const painel = porId('marksPanel');
  const lista = porId('marksList');
  if (!painel || !lista) return;
  const vazio = porId('marksEmpty');
  const aviso = porId('marksAviso');
  const orfas = porId('marksOrphans');
  const listaOrfas = porId('marksOrphansList');
  let foco = null;
  const ativo = document.activeElement;
  if (ativo && lista.contains(ativo)) {
    const li = ativo.closest('li');
    foco = {
      id: li && li.dataset.id,
      onde: ativo.classList.contains('marca-item-apagar') ? 'apagar' : ativo.classList.contains('marca-item-editar') ? 'editar' : 'rotulo',
    };
  }
  lista.replaceChildren();
  if (listaOrfas) listaOrfas.replaceChildren();
  if (!disponivel(tab)) {
    lista.hidden = true;
    if (vazio) vazio.hidden = true;
    if (aviso) aviso.hidden = true;
    if (orfas) orfas.hidden = true;
    return;
  }
  const todas = Array.isArray(tab.marks) ? tab.marks.filter((m) => m && typeof m === 'object') : [];
  const loc = ancoradas(tab);
  const nao = todas.filter((m) => m.orphan === true);
  rotularAbaDeMarcas(
    porId('outlineTabMarks'),
    nao.length > 0 ? tr('marks.tabOrphans', { n: todas.length, k: nao.length }) : tr('marks.tab', { n: todas.length }),
  );
  if (aviso) {
    const texto = tab.marksIndisponivel ? tr('marks.tooBig') : vistaReformatada(tab) ? tr('marks.jsonReformatted') : '';
    aviso.textContent = texto;
    aviso.hidden = !texto;
  }
  if (!loc.some((m) => m.id === tab.marcaSelecionada)) tab.marcaSelecionada = loc.length > 0 ? loc[0].id : null;
  lista.setAttribute('aria-label', tr('marks.listLabel'));
  loc.forEach((m, i) => lista.appendChild(itemDaMarca(tab, m, i, m.id === tab.marcaSelecionada)));
  lista.hidden = loc.length === 0;
  if (foco) {
    const li = foco.id ? [...lista.children].find((x) => x.dataset.id === foco.id) : null;
    let alvo = null;
    if (li && foco.onde !== 'rotulo') alvo = li.querySelector(foco.onde === 'apagar' ? '.marca-item-apagar' : '.marca-item-editar');
    if (!alvo) alvo = lista.querySelector('.marca-item.is-sel .marca-item-rotulo');
    if (!alvo) {
      painel.tabIndex = -1;
      alvo = painel;
    }
    alvo.focus({ preventScroll: true });
  }
  if (vazio) {
    vazio.hidden = todas.length > 0 || !!tab.marksIndisponivel;
    if (!vazio.hidden) {
      const html = escapeHtml(tr('marks.empty', { atalho: atalhoDeMarcar() }));
      vazio.innerHTML = html.replace(/\*\*(.+?)\*\*/g, '<b>$1</b>');
    }
  }
  if (orfas) {
    orfas.hidden = nao.length === 0;
    const titulo = porId('marksOrphansTitle');
    const dica2 = porId('marksOrphansHint');
    if (titulo) titulo.textContent = tr('marks.orphans.title');
    if (dica2) dica2.textContent = tr('marks.orphans.hint');
    if (listaOrfas) for (const m of nao) listaOrfas.appendChild(itemDaOrfa(m));
  }
  montarAcoes(tab);
}

export function selecionarMarca(tab, id) {
  if (!tab || !Array.isArray(tab.marks) || !tab.marks.some((m) => m && m.id === id)) return false;
  tab.marcaSelecionada = id;
  if (tab === currentDoc) renderizarPainel(tab);
  return true;
}

function irParaMarca(tab, id) {
  const m = tab && Array.isArray(tab.marks) ? tab.marks.find((x) => x && x.id === id) : null;
  if (!m || m.orphan === true || !m.anchor) return false;
  if (vistaReformatada(tab)) {
    flashNote(tr('marks.jsonReformatted'));
    return false;
  }
  const { ini, fim } = faixaDe(m);
  const md = tab === currentDoc ? renderMd() : null;
  revelarTudo();
  if (md) {
    const b = blocosMd(md).find((x) => {
      const f = faixaDoBloco(x);
      return f.ini <= fim && f.fim >= ini;
    });
    if (!b) return false;
    b.scrollIntoView({ block: 'start' });
    return true;
  }
  return irParaLinha(ini);
}

export function notaComDesfazer(texto, acao) {
  flashNote(texto, undefined, 5000);
  const nota = document.getElementById('klNote');
  if (!nota) return;
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'kl-note-acao';
  b.textContent = tr('marks.undo');
  b.addEventListener(
    'click',
    () => {
      esconderNota();
      acao();
    },
    { once: true },
  );
  nota.append(' ', b);
  nota.classList.add('tem-acao');
}

export async function apagarMarca(tab, id) {
  if (!disponivel(tab) || !Array.isArray(tab.marks)) return false;
  const i = tab.marks.findIndex((m) => m && m.id === id);
  if (i < 0) return false;
  const [m] = tab.marks.splice(i, 1);
  const em = agora();
  tab.marksRemovidas = [...(tab.marksRemovidas || []).filter((r) => r.id !== id), { id, em }];
  tab.marksSemRegravar = false;
  versionar(tab);
  repintar(tab);
  notaComDesfazer(tr('marks.deleted'), () => desfazerApagar(tab, m, i, em));
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

function umMsDepois(em) {
  const t = Date.parse(em);
  return Number.isFinite(t) ? new Date(t + 1).toISOString() : agora();
}

export async function desfazerApagar(tab, m, i, em) {
  if (!abaAberta(tab) || tab.marks.some((x) => x && x.id === m.id)) return false;
  let u = agora();
  if (!(u > em)) u = umMsDepois(em);
  m.updated = u;
  tab.marks.splice(Math.min(i, tab.marks.length), 0, m);
  tab.marksRemovidas = (tab.marksRemovidas || []).filter((r) => r.id !== m.id);
  tab.marcaSelecionada = m.id;
  versionar(tab);
  repintar(tab);
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

export async function reposicionar(tab, id, sel) {
  const m = tab && Array.isArray(tab.marks) ? tab.marks.find((x) => x && x.id === id) : null;
  if (!m || !disponivel(tab)) return false;
  if (vistaReformatada(tab)) {
    flashNote(tr('marks.jsonReformatted'));
    return false;
  }
  if (!sel) {
    flashNote(tr('marks.orphans.hint'));
    return false;
  }
  m.anchor = criarAncora(textoDe(tab), sel.ini, sel.fim, sensivel(tab));
  m.orphan = false;
  m.updated = agora();
  tab.marksSemRegravar = false;
  tab.marcaSelecionada = id;
  versionar(tab);
  repintar(tab);
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

function editarDoPainel(tab, id) {
  selecionarMarca(tab, id);
  const rotulo = porId('marksList') && porId('marksList').querySelector('.marca-item.is-sel .marca-item-rotulo');
  if (rotulo) rotulo.focus({ preventScroll: true });
  editarMarcacao(tab, id);
}

function focarSelecionada() {
  const lista = porId('marksList');
  const r = lista && !lista.hidden ? lista.querySelector('.marca-item.is-sel .marca-item-rotulo') : null;
  if (r) r.focus({ preventScroll: true });
  else {
    const painel = porId('marksPanel');
    if (painel) {
      painel.tabIndex = -1;
      painel.focus({ preventScroll: true });
    }
  }
}

function ligarPainel() {
  const lista = porId('marksList');
  if (!lista || lista.dataset.ligado === '1') return;
  lista.dataset.ligado = '1';
  lista.addEventListener('keydown', (e) => {
    if (ehTeclaDeIme(e) || e.ctrlKey || e.metaKey || e.altKey) return;
    if (!e.target.closest || !e.target.closest('.marca-item-rotulo')) return;
    const tab = currentDoc;
    if (!disponivel(tab)) return;
    const loc = ancoradas(tab);
    if (loc.length === 0) return;
    const i = Math.max(0, loc.findIndex((m) => m.id === tab.marcaSelecionada));
    let novo = null;
    if (e.key === 'ArrowDown') novo = Math.min(loc.length - 1, i + 1);
    else if (e.key === 'ArrowUp') novo = Math.max(0, i - 1);
    else if (e.key === 'Home') novo = 0;
    else if (e.key === 'End') novo = loc.length - 1;
    else if (e.key === 'Enter') irParaMarca(tab, loc[i].id);
    else if (e.key === 'Backspace' || e.key === 'Delete') apagarMarca(tab, loc[i].id).then(focarSelecionada);
    else if ((e.key === 'e' || e.key === 'E') && !e.shiftKey) editarDoPainel(tab, loc[i].id);
    else return;
    e.preventDefault();
    e.stopPropagation();
    if (novo !== null) selecionarMarca(tab, loc[novo].id);
  });
  lista.addEventListener('click', (e) => {
    const tab = currentDoc;
    const li = e.target.closest && e.target.closest('.marca-item');
    if (!li || !tab) return;
    const id = li.dataset.id;
    if (e.target.closest('.marca-item-editar')) editarDoPainel(tab, id);
    else if (e.target.closest('.marca-item-apagar')) apagarMarca(tab, id).then(focarSelecionada);
    else {
      selecionarMarca(tab, id);
      irParaMarca(tab, id);
    }
  });
  lista.addEventListener('dblclick', (e) => {
    const li = e.target.closest && e.target.closest('.marca-item');
    if (!li || e.target.closest('.marca-item-acao') || !currentDoc) return;
    editarDoPainel(currentDoc, li.dataset.id);
  });
  const painel = porId('marksPanel');
  const acoes = painel && painel.querySelector('.marks-actions');
  if (acoes) {
    acoes.addEventListener('click', (e) => {
      const b = e.target.closest && e.target.closest('button[data-acao]');
      if (!b || b.disabled || !disponivel(currentDoc)) return;
      acaoDoPainel(currentDoc, b.dataset.acao);
    });
  }
  const todos = porId('marksTodos');
  if (todos) todos.addEventListener('change', () => renderizarPainel(currentDoc));
  const orfas = porId('marksOrphansList');
  if (orfas) {
    let notada = null;
    orfas.addEventListener('pointerdown', (e) => {
      if (e.target.closest && e.target.closest('.marca-reposicionar')) notada = linhasSelecionadas();
    });
    orfas.addEventListener('click', (e) => {
      const li = e.target.closest && e.target.closest('.marca-orfa');
      if (!li || !currentDoc) return;
      if (e.target.closest('.marca-reposicionar')) {
        const sel = notada || linhasSelecionadas();
        notada = null;
        reposicionar(currentDoc, li.dataset.id, sel);
      } else if (e.target.closest('.marca-apagar-orfa')) {
        apagarMarca(currentDoc, li.dataset.id);
      }
    });
  }
}

// ===================================================================== exports

export async function acaoDoPainel(tab, acao) {
  if (acao === 'lista' || acao === 'ia') {
    const escopo = escopoDosExports(tab);
    const texto = acao === 'lista' ? copiarComoLista(escopo) : copiarParaIA(escopo);
    if (!texto) return;
    await copyText(texto);
    flashNote(tr('marks.copied'));
  } else if (acao === 'patch') {
    await exportarPatch(tab);
  } else if (acao === 'editor') {
    const loc = ancoradas(tab);
    const m = loc.find((x) => x.id === tab.marcaSelecionada) || loc[0];
    if (m) abrirNoEditor('menu', { linha: inteiro(m.anchor.line) });
  }
}

export async function exportarPatch(tab = currentDoc) {
  if (!disponivel(tab)) return null;
  if (tab.marcasCarregadas) {
    try {
      await tab.marcasCarregadas;
    } catch {
      // the export goes on with the marks the tab has
    }
  }
  if (hashOuVazio(tab.marksDocHash) !== hashOuVazio(tab.hash)) {
    tab.marcasCarregadas = carregarMarcas(tab);
    await tab.marcasCarregadas;
  }
  const sugestoes = sugestoesDoPatch(tab);
  if (sugestoes.length === 0) {
    flashNote(tr('marks.nothingToExport'));
    return null;
  }
  let previa;
  try {
    previa = await invokeNative('kl_marks_patch', { path: tab.path, sugestoes });
  } catch (e) {
    flashErro(erroDoPatch(e));
    return null;
  }
  if (!previa || typeof previa !== 'object' || !previa.texto) {
    const n = previa && typeof previa === 'object' ? previa.excluidas : sugestoes.length;
    flashNote(tr('marks.patchExcluded', { n }));
    return null;
  }
  const nome = (tab.name || String(tab.path).split(/[\\/]/).pop() || 'marcacoes') + '.patch';
  let salvo;
  try {
    salvo = await invokeNative('kl_marks_patch_save', { path: tab.path, sugestoes, nome_sugerido: nome });
  } catch (e) {
    flashErro(erroDoPatch(e));
    return null;
  }
  if (salvo === null || salvo === undefined) return null;
  const notas = [];
  if (previa.excluidas > 0) notas.push(tr('marks.patchExcluded', { n: previa.excluidas }));
  if (previa.modo === 'relativo_a_pasta') notas.push(tr('marks.patchFolderMode', { pasta: previa.pasta ?? '' }));
  if (notas.length > 0) flashNote(notas.join(' · '), undefined, 8000);
  else flashNote(tr('marks.patchSaved', { caminho: salvo }));
  return salvo;
}

// ===================================================================== set-up

// The part that needs no host; setupMarcas does the rest once the host may
// be asked.
export function setupPainelDeMarcas() {
  registrarAcao('markLines', (linhas) => abrirMarcacao(linhas));
  registrarAcao('edit-mark', (tab, id) => abrirEdicaoDaMarca(tab, id));
  setAoAplicarDobras(pintarDobras);
  registrarPasso({
    nome: 'marcas',
    ordem: ORDEM_DOS_PASSOS.marcas,
    rodar({ momento, doc }) {
      if (momento !== 'edicao') pintarMarcas(doc);
    },
  });
  ouvir(EVENTOS.abaAberta, ({ aba, doDisco }) => {
    if (doDisco) aba.marcasCarregadas = carregarMarcas(aba);
  });
  ouvir(EVENTOS.abaAtivada, () => sincronizarPopoverMarca());
  // With tabs left, the activation that followed the close already placed
  // the popover; with none, it must go.
  ouvir(EVENTOS.abaFechada, () => {
    if (!activeTab) sincronizarPopoverMarca();
  });
  setFonteDoPainelDeMarcas(() => {
    const tab = currentDoc;
    const ok = disponivel(tab);
    return { disponivel: ok, comConteudo: ok && Array.isArray(tab.marks) && tab.marks.length > 0 };
  });
  ligarPainel();
  ligarDica();
}

