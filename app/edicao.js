// Quick edit: a tab's document view turned into an editor on the file's
// source, and back. The host decides everything that touches the disk or the
// user's permission (kl_edit_begin, kl_write_file, the drafts); the page sends
// what the screen knows, the buffer and the base it last read, and asks the
// user what to do when the host refuses.

import { tr, nf, I18N_NUM, teclasDaPlataforma } from './i18n.js';
import { shell, perguntarNoApp, perguntaAberta, ehTeclaDeIme } from './dom.js';
import { escapeHtml } from './catalog.js';
import {
  tabs,
  activeTab,
  currentDoc,
  definirTexto,
  invalidarRenderCache,
  perdaDeDecode,
  shortNameOf,
  setPreviewOn,
  publicar,
  EVENTOS,
  publicarListaDeAbas,
  publicarDocumentoMudou,
} from './estado.js';
import {
  showFile,
  activateTabById,
  treeRoots,
  comboDoAtalho,
  reancorarNivel1,
  abrirNoEditor,
  nomeDoEditor,
  rotuloDoBotao,
} from './ganchos.js';
import { hasNativeBridge, invokeNative, logar, ouvirNativo, rotuloDaJanela, mensagemDeErro } from './ponte.js';
import { pastaContem } from './caminhos.js';
import { flashNote, flashErro, esconderNota, notaComAcoes } from './notas.js';
import {
  carregarCm,
  prepararCmNoOcio,
  criarEditor,
  carregarLinguagem,
  atualizarFacets,
  segurarEnterVazado,
  semearMarcas,
  trocaDoMiolo,
} from './edicao-editor.js';
import {
  MAX_BYTES_EDICAO,
  PRAZO_SALVAR_MS,
  formatoDaAba,
  opcoesDaGravacao,
  baseDaAba,
  textoDoErro,
  tipoDoErro,
  reacaoDeEntrada,
  perguntaDoErro,
  RESPOSTA_QUE_REPETE,
  mensagemDeGravacao,
  agendarTimers,
  pararTimers,
  faixaDeLinhas,
  entradasDeSaida,
  formaDoEditor,
} from './edicao-regras.js';
import { registrarAcao, rodarAcao } from './acoes.js';
import { aplicarMetaDoDisco } from './resposta-de-leitura.js';

export { formatoDaAba } from './edicao-regras.js';
export { trocaDoMiolo } from './edicao-editor.js';

const NOTA_DESFAZER_MS = 5000;
const NOTA_SALVO_MS = 2000;
const NOTA_SALVO_COM_AVISOS_MS = 4000;
const NOTA_SEM_ESPACO_MS = 8000;

// A call that always answers with a promise, even when the bridge is missing
// and the call throws at once.
function chamar(cmd, args) {
  return Promise.resolve().then(() => invokeNative(cmd, args));
}

function mostrada(tab) {
  return !!tab && tab === currentDoc;
}

// ---------------------------------------------------------------------------
// Availability: a mirror of what the host said of edit mode

// `var`, not `let`: modules that render during their own evaluation may ask
// before this module has run, and must get "unavailable", not an error.
/* eslint-disable no-var */
var disponivel = false;
var habilitado = false;
var negados = [];
var pastaBackup = null;
var pronta = null;
/* eslint-enable no-var */

export function edicaoDisponivel() {
  return disponivel === true;
}

export function edicaoPronta() {
  return pronta || Promise.resolve();
}

export function espelharEdicao(p) {
  const antes = disponivel;
  const obj = p !== null && typeof p === 'object' ? p : {};
  disponivel = obj.edicao_disponivel === true;
  // Only what the host named is replaced: the refusal edicao_indisponivel
  // mirrors the availability alone and must not wipe the rest.
  if (Object.hasOwn(obj, 'editar_habilitado')) habilitado = obj.editar_habilitado === true;
  if (Array.isArray(obj.escrita_negados)) negados = obj.escrita_negados.filter((s) => typeof s === 'string');
  if (Object.hasOwn(obj, 'pasta_backup')) pastaBackup = typeof obj.pasta_backup === 'string' ? obj.pasta_backup : null;
  if (antes !== disponivel) {
    // Documents kept aside were drawn with the old controls.
    invalidarRenderCache();
    if (currentDoc) sincronizarBotao(currentDoc);
  }
  desenharPrefsDeEdicao();
}

export function hidratarEdicao() {
  if (!hasNativeBridge()) {
    pronta = Promise.resolve();
    return pronta;
  }
  pronta = chamar('kl_get_system_prefs').then(
    (p) => espelharEdicao(p),
    () => {},
  );
  return pronta;
}

let negadosMostrados = null;

export function desenharPrefsDeEdicao() {
  if (typeof document === 'undefined') return;
  const sec = document.getElementById('setEditSec');
  if (sec) sec.hidden = !(disponivel && hasNativeBridge());
  const chave = document.getElementById('setEditEnable');
  if (chave) chave.setAttribute('aria-checked', habilitado ? 'true' : 'false');
  const lista = document.getElementById('negadosLista');
  if (lista && (negadosMostrados === null || negadosMostrados.join('\u0000') !== negados.join('\u0000') ||
      negadosMostrados.length !== negados.length || lista.children.length !== negados.length)) {
    lista.replaceChildren(
      ...negados.map((n) => {
        const li = document.createElement('li');
        const code = document.createElement('code');
        code.textContent = n;
        li.appendChild(code);
        return li;
      }),
    );
    negadosMostrados = [...negados];
  }
  const backups = document.getElementById('setEditBackups');
  if (backups) backups.hidden = !pastaBackup;
}

async function alternarPermissao() {
  const antes = habilitado;
  habilitado = !habilitado;
  desenharPrefsDeEdicao();
  if (!hasNativeBridge()) return;
  try {
    await chamar('kl_set_edit_enabled', { valor: habilitado });
  } catch (e) {
    habilitado = antes;
    desenharPrefsDeEdicao();
    flashErro(tr('edit.failed', { erro: textoDoErro(e) }));
  }
}

function abrirPastaDeBackup() {
  if (!pastaBackup || !hasNativeBridge()) return;
  chamar('kl_reveal_path', { path: pastaBackup }).catch((e) => flashErro(mensagemDeErro(e)));
}

// ---------------------------------------------------------------------------
// Refusal notes and questions

function abrirNoEditorExterno(tab) {
  if (tab && tab.path) abrirNoEditor('botao', { path: tab.path });
}

function nomeDoEditorExterno() {
  const nome = nomeDoEditor();
  return typeof nome === 'string' && nome !== '' ? nome : 'editor';
}

export function notaNegado(tab) {
  notaComAcoes(tr('edit.denied.hint'), [
    { rotulo: tr('edit.denied.openEditor'), fn: () => abrirNoEditorExterno(tab) },
    { rotulo: tr('edit.denied.why'), fn: () => explicarNegado(tab) },
  ]);
}

const botao = (id, chave, primario = false, params) => ({ id, rotulo: tr(chave, params), primario });

export async function explicarNegado(tab) {
  const r = await perguntar(
    tr('edit.denied.body'),
    [botao('cancelar', 'edit.cancel'), botao('abrir', 'edit.denied.openEditor', true)],
    'negadoPopover',
  );
  if (r === 'abrir') abrirNoEditorExterno(tab);
  return r;
}

export async function bloquear(tab, chave) {
  const r = await perguntar(
    tr(chave),
    [botao('cancelar', 'edit.cancel'), { id: 'abrir', rotulo: rotuloDoBotao(), primario: true }],
    'editBlockDialog',
  );
  if (r === 'abrir') abrirNoEditorExterno(tab);
  return r;
}

export async function jaEmEdicao(tab, label) {
  const r = await perguntar(
    tr('edit.alreadyElsewhere'),
    [botao('cancelar', 'edit.cancel'), botao('irParaLa', 'edit.goThere', true)],
    'editElsewhereDialog',
  );
  if (r === 'irParaLa' && typeof label === 'string' && label !== '' && tab && tab.path) {
    chamar('kl_send_to_window', { label, paths: [tab.path] }).catch((e) => flashErro(mensagemDeErro(e)));
  }
  return r;
}

function reagir(tab, reacao, err) {
  switch (reacao.acao) {
    case 'nada':
      return;
    case 'indisponivel':
      espelharEdicao({ edicao_disponivel: false });
      return;
    case 'negado':
      notaNegado(tab);
      return;
    case 'outraJanela':
      jaEmEdicao(tab, err && err.label);
      return;
    case 'bloquear':
      bloquear(tab, reacao.chave);
      return;
    default:
      flashNote(tr(reacao.chave, reacao.params), reacao.simples ? undefined : 'erro');
  }
}

export function tratarErroDeEntrada(tab, err) {
  reagir(tab, reacaoDeEntrada(err), err);
}

export function tratarErroDeEscrita(tab, err) {
  reagir(tab, mensagemDeGravacao(err), err);
}

// ---------------------------------------------------------------------------
// The edit-mode question: one at a time, and every pending draft written
// before it opens (the user may not come back from a question).

export function perguntar(titulo, botoes, id = 'editDirtyDialog') {
  flushTodos();
  return perguntarNoApp(titulo, botoes, { id, esc: 'cancelar', grupo: 'edicao', classe: 'edit-dialog' });
}

// ---------------------------------------------------------------------------
// Tab state

export function estaEmEdicao(tab) {
  return !!(tab && tab.editor);
}

export function edicaoSuja(tab) {
  return !!(tab && tab.editor && tab.editor.dirty);
}

export function textoDoEditor(tab) {
  return tab && tab.editor ? tab.editor.view.state.doc.toString() : null;
}

// ---------------------------------------------------------------------------
// Edit controls in the document header

function atalhoDeSalvar() {
  return teclasDaPlataforma(comboDoAtalho('save') || '⌘S');
}

export function botaoEditar(d) {
  if (disponivel !== true || !hasNativeBridge() || !d || !d.path) return '';
  const e = escapeHtml;
  if (d.escritaNegada && !d.editor) {
    const dica = e(tr('edit.denied.hint'));
    return (
      '<span id="editNegado" class="edit-negado" title="' + dica + '">' +
      '<button type="button" id="editBtn" class="btn" disabled aria-disabled="true" title="' + dica + '">' +
      e(tr('edit.button')) + '</button><span class="edit-negado-dica">' + dica + '</span></span>'
    );
  }
  if (d.editor && d.editor.dirty) {
    return (
      '<button type="button" id="editCancelBtn" class="btn btn-edit-cancelar" title="' +
      e(tr('edit.discard.title')) + '">' + e(tr('edit.cancel')) + '</button>' +
      '<button type="button" id="editSaveBtn" class="btn btn-edit-salvar" aria-keyshortcuts="Control+S" title="' +
      e(tr('edit.save.title', { atalho: atalhoDeSalvar() })) + '">' + e(tr('edit.save')) + '</button>'
    );
  }
  if (d.editor) {
    return (
      '<button type="button" id="editBtn" class="btn" aria-keyshortcuts="Escape" title="' +
      e(tr('edit.done.title')) + '">' + e(tr('edit.done')) + '</button>'
    );
  }
  prepararCmNoOcio();
  return '<button type="button" id="editBtn" class="btn">' + e(tr('edit.button')) + '</button>';
}

const CONTROLES = ['editBtn', 'editSaveBtn', 'editCancelBtn'];

function controleComFoco() {
  const f = document.activeElement;
  return f && CONTROLES.includes(f.id) ? f.id : null;
}

function devolverFoco(id) {
  if (!id) return;
  const alvo = document.getElementById(id) || document.getElementById('editSaveBtn') || document.getElementById('editBtn');
  if (alvo && !alvo.disabled && document.activeElement !== alvo) alvo.focus({ preventScroll: true });
}

export function sincronizarBotao(tab) {
  if (!shell || !mostrada(tab)) return;
  const acoes = shell.querySelector('.doc-meta .doc-actions');
  if (!acoes) return;
  const foco = controleComFoco();
  for (const id of ['editNegado', ...CONTROLES]) {
    const el = acoes.querySelector('#' + id);
    if (el) el.remove();
  }
  acoes.insertAdjacentHTML('afterbegin', botaoEditar(tab));
  devolverFoco(foco);
}

// ---------------------------------------------------------------------------
// Entering

function raizProposta(tab) {
  const candidatas = treeRoots().filter((r) => pastaContem(r, tab.path));
  if (typeof tab.repoRoot === 'string' && pastaContem(tab.repoRoot, tab.path)) candidatas.push(tab.repoRoot);
  let melhor = null;
  for (const c of candidatas) if (melhor === null || c.length > melhor.length) melhor = c;
  return melhor;
}

const GANCHOS = { aoMudar: (tab, state) => aoMudar(tab, state), agendarRascunho: (tab) => agendarRascunho(tab) };

export function alternarEdicao(tab) {
  const t = tab ?? activeTab;
  if (!t) return Promise.resolve(false);
  return t.editor ? sairDaEdicao(t, false) : entrarEmEdicao(t);
}

export async function entrarEmEdicao(tab) {
  const t = tab ?? activeTab;
  if (!t) return false;
  if (t.editor) return true;
  if (t.entrandoEmEdicao || !disponivel || !hasNativeBridge() || !t.path) return false;
  if (t.escritaNegada) {
    notaNegado(t);
    return false;
  }
  if (t.decodePerda) {
    bloquear(t, 'edit.blocked.decode');
    return false;
  }
  if (typeof t.size === 'number' && t.size > MAX_BYTES_EDICAO) {
    bloquear(t, 'edit.blocked.size');
    return false;
  }
  t.entrandoEmEdicao = true;
  const ocupado = mostrada(t) ? document.getElementById('editBtn') : null;
  if (ocupado) {
    ocupado.textContent = tr('edit.opening');
    ocupado.setAttribute('aria-busy', 'true');
    ocupado.disabled = true;
  }
  try {
    try {
      await chamar('kl_edit_begin', { path: t.path, raiz: raizProposta(t) });
    } catch (e) {
      tratarErroDeEntrada(t, e);
      return false;
    }
    try {
      await carregarCm();
    } catch (e) {
      chamar('kl_edit_end', { path: t.path }).catch(() => {});
      flashErro(tr('edit.failed', { erro: textoDoErro(e) }));
      return false;
    }
    if (!tabs.includes(t)) {
      chamar('kl_edit_end', { path: t.path }).catch(() => {});
      return false;
    }
    invalidarRenderCache(t);
    criarEditor(t, GANCHOS);
    if (mostrada(t)) {
      t.previewOn = false;
      setPreviewOn(false);
      publicarDocumentoMudou();
      t.editor.view.focus();
      segurarEnterVazado(t.editor.view);
    }
    carregarLinguagem(t);
    if (mostrada(t)) {
      if (t.kind === 'json') flashNote(tr('edit.jsonSource'));
      else if (t.editor.semRascunho) flashNote(tr('edit.draft.sensitive'));
    }
    publicar(EVENTOS.edicaoIniciada, { aba: t });
    return true;
  } finally {
    t.entrandoEmEdicao = false;
    if (ocupado && ocupado.isConnected) {
      ocupado.textContent = tr('edit.button');
      ocupado.removeAttribute('aria-busy');
      ocupado.disabled = false;
    }
  }
}

// ---------------------------------------------------------------------------
// The dirty state

function espelharSujeira(tab, valor) {
  if (!tab.path || !hasNativeBridge()) return;
  chamar('kl_set_dirty', { path: tab.path, valor: !!valor }).catch(() => {});
}

export function aoMudar(tab, state) {
  const ed = tab && tab.editor;
  if (!ed || ed.aplicandoDisco) return;
  const doc = (state || ed.view.state).doc;
  const dirty = !(doc.length === ed.docSalvo.length && doc.eq(ed.docSalvo));
  if (dirty === ed.dirty) return;
  ed.dirty = dirty;
  espelharSujeira(tab, dirty);
  if (!dirty) {
    cancelarRascunho(ed);
    // A clean exit must leave no offer behind; a discarded draft is the
    // user's choice and stays.
    if (ed.rasc.gravado) apagarRascunhoDoBuffer(tab);
  }
  if (mostrada(tab) && ed.view.dom.isConnected) sincronizarBotao(tab);
  publicarListaDeAbas();
}

// ---------------------------------------------------------------------------
// Leaving

function encerrar(tab) {
  const ed = tab.editor;
  if (!ed) return;
  tab.editor = null;
  cancelarRascunho(ed);
  tab.conflito = null;
  if (ed.dirty) espelharSujeira(tab, false);
  tab.estadoGuardado = ed.dirty
    ? null
    : { state: ed.view.state, texto: tab.text, c: ed.c, facets: ed.facets, langPronta: ed.langPronta };
  ed.view.destroy();
  if (tab.path) chamar('kl_edit_end', { path: tab.path }).catch(() => {});
  publicar(EVENTOS.edicaoEncerrada, { aba: tab });
}

export async function sairDaEdicao(tab, forcar) {
  const t = tab ?? activeTab;
  if (!t || !t.editor) return true;
  if (t.editor.dirty && !forcar) {
    flashErro(tr('edit.exitDirty', { atalho: atalhoDeSalvar() }));
    return false;
  }
  const foco = mostrada(t) ? controleComFoco() : null;
  encerrar(t);
  if (mostrada(t)) {
    publicarDocumentoMudou();
    devolverFoco(foco);
  }
  publicarListaDeAbas();
  return true;
}

export function encerrarEdicaoDaAba(tab) {
  if (!tab || !tab.editor) return;
  encerrar(tab);
  tab.estadoGuardado = null;
}

export async function cancelarEdicao(tab) {
  const t = tab ?? activeTab;
  const ed = t && t.editor;
  if (!ed) return true;
  if (ed.salvando) return false;
  if (!ed.dirty) return sairDaEdicao(t, false);
  await flushRascunho(t, true);
  if (t.editor !== ed || !ed.dirty) return t.editor ? sairDaEdicao(t, false) : true;
  const guardado = {
    state: ed.view.state,
    docSalvo: ed.docSalvo,
    c: ed.c,
    facets: ed.facets,
    langPronta: ed.langPronta,
    texto: t.text,
    hash: t.hash,
  };
  await sairDaEdicao(t, true);
  if (mostrada(t)) {
    notaComAcoes(tr('edit.discarded'), [{ rotulo: tr('marks.undo'), fn: () => desfazerCancelamento(t, guardado) }], undefined, NOTA_DESFAZER_MS);
  }
  return true;
}

export async function desfazerCancelamento(tab, g) {
  if (!tabs.includes(tab) || tab.editor) return false;
  if (tab !== activeTab) activateTabById(tab.id);
  if (tab.text === g.texto && tab.hash === g.hash) {
    tab.estadoGuardado = { ...g };
    const ok = await entrarEmEdicao(tab);
    if (!ok) tab.estadoGuardado = null;
    return ok;
  }
  return recuperarRascunho(tab, { texto: g.state.doc.toString(), base_hash: g.hash, descartado: true });
}

// ---------------------------------------------------------------------------
// Mounting in the document area

export function montarVistaDeEdicao(tab, cabecalho) {
  const ed = tab && tab.editor;
  if (!ed || !shell) return;
  shell.classList.remove('is-preview');
  const meta = shell.querySelector(':scope > .doc-meta');
  if (ed.view.dom.parentNode === shell && meta) {
    // Re-attaching the editor on every zoom or settings change would lose the
    // cursor's focus: only the header is replaced.
    const foco = controleComFoco();
    const molde = document.createElement('template');
    molde.innerHTML = cabecalho;
    meta.replaceWith(molde.content);
    devolverFoco(foco);
  } else {
    shell.innerHTML = cabecalho;
    shell.appendChild(ed.view.dom);
    ed.view.requestMeasure();
  }
  sincronizarBanner(tab);
  atualizarFacets(tab);
}

// ---------------------------------------------------------------------------
// Context menu

function podeEditarPeloMenu(tab) {
  return !!tab && disponivel && hasNativeBridge() && !!tab.path && !tab.escritaNegada && !tab.editor;
}

export async function editarNasLinhas(tab, faixa) {
  const t = tab ?? activeTab;
  const ok = await entrarEmEdicao(t);
  const ed = t && t.editor;
  // The re-indented JSON view's lines are not the file's.
  if (!ed || !faixa || !faixa.ini || t.kind === 'json') return ok;
  const doc = ed.view.state.doc;
  const { ini, fim } = faixaDeLinhas(faixa, doc.lines);
  const sel = { anchor: doc.line(ini).from, head: doc.line(fim).to };
  const { EditorView } = await carregarCm();
  ed.view.dispatch({ selection: sel, effects: EditorView.scrollIntoView(sel.anchor, { y: 'center' }) });
  if (mostrada(t)) ed.view.focus();
  return ok;
}

// ---------------------------------------------------------------------------
// Saving

function esconderNotaDeSalvo() {
  const nota = document.getElementById('klNote');
  if (!nota || !nota.classList.contains('show') || nota.classList.contains('is-erro')) return;
  if (!String(nota.textContent).startsWith(tr('edit.saved'))) return;
  esconderNota();
}

export function notaDeSalvo(tab, r) {
  const avisos = typeof r.aviso === 'string' ? r.aviso.split('\n').filter((s) => s !== '') : [];
  const texto = [tr('edit.saved'), ...avisos].join(' · ');
  flashNote(texto, undefined, avisos.length > 0 ? NOTA_SALVO_COM_AVISOS_MS : NOTA_SALVO_MS);
}

function comPrazo(promessa, ms) {
  let relogio;
  const prazo = new Promise((_, rejeitar) => {
    relogio = setTimeout(() => rejeitar({ tipo: 'prazo_salvar' }), ms);
  });
  return Promise.race([promessa, prazo]).finally(() => clearTimeout(relogio));
}

export function salvarAbaAtiva() {
  if (!activeTab || !activeTab.editor) return Promise.resolve(false);
  return salvar(activeTab);
}

export async function salvar(tab, opcoes = {}) {
  const t = tab ?? activeTab;
  const ed = t && t.editor;
  // Ctrl+S and the menu item may both arrive for one key press.
  if (!ed || ed.salvando || !ed.dirty) return false;
  esconderNotaDeSalvo();
  const state = ed.view.state;
  const texto = state.doc.toString();
  const enviadas = opcoesDaGravacao(opcoes, t);
  const formato = formatoDaAba(t);
  ed.salvando = true;
  let r;
  let erro = null;
  try {
    r = await comPrazo(
      chamar('kl_write_file', { path: t.path, texto, base: baseDaAba(t), opcoes: enviadas }),
      PRAZO_SALVAR_MS,
    );
  } catch (e) {
    erro = e ?? {};
  } finally {
    ed.salvando = false;
  }
  if (erro !== null) {
    esconderNotaDeSalvo();
    return depoisDoErro(t, erro, opcoes);
  }
  if (r === null || typeof r !== 'object' || typeof r.hash !== 'string') {
    flashErro(tr('edit.saveFailed', { erro: '—' }));
    return false;
  }
  const antigo = t.text;
  definirTexto(t, texto);
  t.hash = r.hash;
  t.lastModified = r.modified;
  t.size = r.size;
  t.decodePerda = false;
  t.conflito = null;
  t.sondaParada = false;
  if (enviadas.recriar) {
    t.encoding = formato.encoding;
    t.bom = formato.bom;
  }
  sincronizarBanner(t);
  if (enviadas.salvar_como_utf8 && typeof t.encoding === 'string' && t.encoding !== '' && t.encoding !== 'UTF-8') {
    t.encoding = 'UTF-8';
    t.bom = false;
  }
  if (t.editor === ed) {
    ed.docSalvo = state.doc;
    ed.rasc.gravado = false;
    aoMudar(t, ed.view.state);
    if (!ed.dirty) cancelarRascunho(ed);
  }
  apagarRascunho(t.path);
  try {
    reancorarNivel1(t, antigo, texto);
  } catch (e) {
    console.error('[marcas] reancoragem ao salvar falhou:', e);
  }
  if (t.editor === ed && ed.view.state.doc === state.doc) semearMarcas(t);
  if (mostrada(t)) publicarDocumentoMudou();
  notaDeSalvo(t, r);
  return true;
}

function paramsDaPergunta(tab, tipo, err) {
  if (tipo === 'eol_misto') return { n: nf(typeof err.mudam === 'number' ? err.mudam : 0) };
  if (tipo === 'caractere_sem_mapa') {
    return {
      c: typeof err.caractere === 'string' ? err.caractere : '?',
      enc: typeof err.codificacao === 'string' ? err.codificacao : tab.encoding || '?',
    };
  }
  return undefined;
}

function perguntaDeGravacao(tab, p, tipo, err) {
  const ultimo = p.botoes.length - 1;
  return perguntar(
    tr(p.chave, paramsDaPergunta(tab, tipo, err)),
    p.botoes.map(([id, chave], i) => botao(id, chave, i === ultimo)),
    p.id,
  );
}

async function depoisDoErro(tab, err, opcoes) {
  const p = perguntaDoErro(err, opcoes);
  if (p === 'movido') return avisarMovido(tab);
  if (p === null) {
    tratarErroDeEscrita(tab, err);
    return false;
  }
  const tipo = tipoDoErro(err);
  if (tipo === 'conflito') {
    tab.conflito = {
      modified: err.modified,
      size: err.size,
      hash: typeof err.hash === 'string' ? err.hash : null,
      rascunho: false,
      dispensado: false,
    };
    sincronizarBanner(tab);
  }
  const r = await perguntaDeGravacao(tab, p, tipo, err);
  if (RESPOSTA_QUE_REPETE[r] === p.opcao) return salvar(tab, { ...opcoes, [p.opcao]: true });
  if (r === 'comparar') abrirDiferencas(tab);
  return false;
}

// ---------------------------------------------------------------------------
// The disk changing under the editor

export function recargaComEditor(tab, payload) {
  const ed = tab && tab.editor;
  if (!ed || ed.salvando || !payload || typeof payload.text !== 'string') return false;
  if (!ed.dirty) return aplicarDisco(tab, payload, false);
  // The hash stays the save's base: it is what makes the host refuse with a
  // conflict instead of writing over the outside version.
  if (Object.hasOwn(payload, 'modified')) tab.lastModified = payload.modified;
  if (Object.hasOwn(payload, 'size')) tab.size = payload.size;
  const hash = typeof payload.hash === 'string' ? payload.hash : null;
  if (!tab.conflito || tab.conflito.hash !== hash) {
    tab.conflito = { modified: payload.modified, size: payload.size, hash, rascunho: false, dispensado: false };
    sincronizarBanner(tab);
  }
  return false;
}

function aplicarDisco(tab, p, historico) {
  const ed = tab.editor;
  const antigo = tab.text;
  if (Object.hasOwn(p, 'modified')) tab.lastModified = p.modified;
  if (Object.hasOwn(p, 'size')) tab.size = p.size;
  if (Object.hasOwn(p, 'encoding')) tab.encoding = p.encoding;
  aplicarMetaDoDisco(tab, p);
  tab.decodePerda = perdaDeDecode(p.decode_perda, p.text);
  tab.conflito = null;
  const atual = ed.view.state.doc.toString();
  const novo = formaDoEditor(p.text);
  let mudou = false;
  if (atual !== novo) {
    ed.aplicandoDisco = true;
    try {
      ed.view.dispatch(trocaDoMiolo(ed.view.state, atual, novo, historico));
      mudou = true;
    } finally {
      ed.aplicandoDisco = false;
    }
  }
  const textoMudou = antigo !== p.text;
  definirTexto(tab, p.text);
  ed.docSalvo = ed.view.state.doc;
  aoMudar(tab, ed.view.state);
  if (textoMudou) {
    try {
      reancorarNivel1(tab, antigo, p.text);
    } catch (e) {
      console.error('[marcas] reancoragem na recarga falhou:', e);
    }
    semearMarcas(tab);
  }
  if (mostrada(tab)) publicarDocumentoMudou();
  else sincronizarBanner(tab);
  return mudou || textoMudou;
}

export function sincronizarBanner(tab) {
  if (!shell || !mostrada(tab)) return;
  const velho = document.getElementById('conflitoBanner');
  if (velho) velho.remove();
  const c = tab.conflito;
  if (!tab.editor || !c || c.dispensado) return;
  const meta = shell.querySelector(':scope > .doc-meta');
  if (!meta) return;
  const faixa = document.createElement('div');
  faixa.id = 'conflitoBanner';
  faixa.className = 'conflito-banner';
  faixa.setAttribute('role', 'alert');
  const texto = document.createElement('span');
  texto.textContent = tr(c.rascunho ? 'edit.draft.conflict' : 'edit.conflict.banner');
  faixa.appendChild(texto);
  for (const [escolha, chave] of [
    ['verDiferencas', 'edit.conflict.seeDiff'],
    ['recarregar', 'edit.conflict.reloadDiscard'],
    ['continuar', 'edit.conflict.continue'],
  ]) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'btn';
    b.dataset.conflito = escolha;
    b.textContent = tr(chave);
    faixa.appendChild(b);
  }
  meta.after(faixa);
}

export async function recarregarEDescartar(tab) {
  if (!tab || !tab.editor || !tab.path) return false;
  let p;
  try {
    p = await chamar('kl_read_file', { path: tab.path });
  } catch (e) {
    flashErro(mensagemDeErro(e));
    return false;
  }
  const ed = tab.editor;
  if (!ed || !p || typeof p.text !== 'string') return false;
  await flushRascunho(tab, true);
  if (tab.editor !== ed) return false;
  aplicarDisco(tab, p, true);
  return true;
}

// ---------------------------------------------------------------------------
// The diff tab

export async function abrirDiferencas(tab) {
  if (!tab || !tab.editor || !tab.path) return false;
  let d;
  try {
    d = await chamar('kl_diff', { path: tab.path, texto: textoDoEditor(tab) });
  } catch (e) {
    tratarErroDeEscrita(tab, e);
    return false;
  }
  if (typeof d !== 'string') {
    flashErro(tr('edit.saveFailed', { erro: '—' }));
    return false;
  }
  if (d === '') {
    flashNote(tr('edit.diff.none'));
    return false;
  }
  if (!tabs.includes(tab)) return false;
  for (const velha of tabs.filter((t) => t.diffDe === tab.id)) await rodarAcao('close-tab', velha);
  await showFile(tr('edit.diff.tabName', { nome: shortNameOf(tab.name) }), d);
  const diff = activeTab;
  if (!diff || diff === tab) return false;
  Object.assign(diff, { kind: 'code', lang: 'diff', badge: 'diff', preview: null, diffDe: tab.id });
  invalidarRenderCache(diff);
  publicarDocumentoMudou();
  publicarListaDeAbas();
  return true;
}

export function rodapeDoDiff(d) {
  if (!d || d.diffDe === undefined || d.diffDe === null) return '';
  const e = escapeHtml;
  return (
    '<div class="diff-acoes" role="group" aria-label="' + e(tr('edit.diff.actions')) + '">' +
    '<button type="button" id="diffCancel" class="btn">' + e(tr('edit.diff.cancel')) + '</button>' +
    '<button type="button" id="diffOverwrite" class="btn btn-primary">' + e(tr('edit.diff.overwrite')) + '</button></div>'
  );
}

export async function fecharDiff(d) {
  if (!d) return;
  const fonte = tabs.find((t) => t.id === d.diffDe);
  await rodarAcao('close-tab', d);
  if (fonte && tabs.includes(fonte)) {
    activateTabById(fonte.id);
    if (fonte.editor) fonte.editor.view.focus();
  }
}

export async function sobrescreverDoDiff(d) {
  if (!d) return false;
  const fonte = tabs.find((t) => t.id === d.diffDe);
  await fecharDiff(d);
  if (!fonte || !fonte.editor) return false;
  return salvar(fonte, { sobrescrever: true });
}

// ---------------------------------------------------------------------------
// Moved or deleted under the editor

export async function avisarMovido(tab) {
  if (!tab || !tab.editor) return false;
  const r = await perguntar(
    tr('edit.moved'),
    [botao('descartar', 'edit.moved.discard'), botao('salvarEm', 'edit.moved.saveTo', true)],
    'editMovedDialog',
  );
  if (r === 'salvarEm') return salvarEm(tab);
  if (r === 'descartar') {
    await flushRascunho(tab, true);
    await sairDaEdicao(tab, true);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Save as

export async function salvarEm(tab, opcoes = {}) {
  const t = tab ?? activeTab;
  const ed = t && t.editor;
  if (!ed || ed.salvando || !t.path) return false;
  const state = ed.view.state;
  const texto = state.doc.toString();
  const formato = formatoDaAba(t);
  // The UTF-8 answer of the question below: the same text, in UTF-8 without
  // a byte-order mark, as Ctrl+S writes it.
  const utf8 = opcoes.salvar_como_utf8 === true;
  ed.salvando = true;
  let r;
  try {
    r = await chamar('kl_write_file_as', {
      texto,
      nome_sugerido: shortNameOf(t.name),
      encoding: utf8 ? 'UTF-8' : formato.encoding,
      bom: utf8 ? false : formato.bom,
      eol: formato.eol,
    });
  } catch (e) {
    ed.salvando = false;
    if (!utf8 && tipoDoErro(e) === 'caractere_sem_mapa') return perguntarUtf8DoSalvarEm(t, e);
    tratarErroDeEscrita(t, e);
    return false;
  }
  ed.salvando = false;
  if (r === null || typeof r !== 'object' || typeof r.path !== 'string' || typeof r.hash !== 'string') return false;
  const velho = t.path;
  if (ed.dirty) espelharSujeira(t, false);
  ed.dirty = false;
  chamar('kl_edit_end', { path: velho }).catch(() => {});
  cancelarRascunho(ed);
  apagarRascunho(velho);
  // A draft write of the old path still travelling decides nothing now.
  ed.rasc.gravado = false;
  ed.rasc.seq += 1;
  t.path = r.path;
  const nome = r.path.slice(Math.max(r.path.lastIndexOf('/'), r.path.lastIndexOf('\\')) + 1);
  if (nome !== '') t.name = nome;
  definirTexto(t, texto);
  t.hash = r.hash;
  t.lastModified = r.modified;
  t.size = r.size;
  t.escritaNegada = false;
  t.sensivel = r.sensivel === true;
  ed.semRascunho = t.sensivel;
  t.decodePerda = false;
  t.sondaParada = false;
  t.conflito = null;
  if (utf8) {
    t.encoding = 'UTF-8';
    t.bom = false;
  }
  ed.docSalvo = state.doc;
  aoMudar(t, ed.view.state);
  if (mostrada(t)) publicarDocumentoMudou();
  publicarListaDeAbas();
  notaDeSalvo(t, r);
  return true;
}

async function perguntarUtf8DoSalvarEm(tab, err) {
  const p = perguntaDoErro(err, {});
  const r = await perguntaDeGravacao(tab, p, 'caractere_sem_mapa', err);
  if (RESPOSTA_QUE_REPETE[r] !== p.opcao) return false;
  return salvarEm(tab, { [p.opcao]: true });
}

// ---------------------------------------------------------------------------
// Drafts

function relogioDeRascunho() {
  return globalThis;
}

export function agendarRascunho(tab) {
  const ed = tab && tab.editor;
  if (!ed || ed.semRascunho || !tab.path || !hasNativeBridge()) return;
  agendarTimers(ed.rasc, () => flushRascunho(tab), relogioDeRascunho());
}

export function cancelarRascunho(ed) {
  if (ed) pararTimers(ed.rasc, relogioDeRascunho());
}

export async function flushRascunho(tab, descartado = false) {
  const ed = tab && tab.editor;
  if (!ed) return false;
  const havia = ed.rasc.pendente;
  cancelarRascunho(ed);
  if (!ed.dirty || (!havia && !descartado)) return false;
  if (ed.semRascunho || !tab.path || !hasNativeBridge()) return false;
  ed.rasc.seq += 1;
  const seq = ed.rasc.seq;
  // The user chose this: no later return to clean may delete it.
  if (descartado) ed.rasc.gravado = false;
  try {
    await chamar('kl_draft_save', {
      path: tab.path,
      texto: ed.view.state.doc.toString(),
      base_hash: typeof tab.hash === 'string' ? tab.hash : '',
      descartado: !!descartado,
    });
  } catch (e) {
    console.error('[edição] rascunho não gravado:', e);
    // With the drafts folder full, this buffer has no crash recovery until a
    // draft fits again: the user is told once, on the tab it concerns, not at
    // every timer.
    if (tipoDoErro(e) === 'rascunhos_cheios' && !ed.rasc.semEspaco && mostrada(tab)) {
      ed.rasc.semEspaco = true;
      flashNote(tr('edit.draft.full'), 'erro', NOTA_SEM_ESPACO_MS);
    }
    return false;
  }
  ed.rasc.semEspaco = false;
  if (!descartado && seq === ed.rasc.seq) {
    ed.rasc.gravado = true;
    if (tab.editor === ed && !ed.dirty) apagarRascunhoDoBuffer(tab);
  }
  return true;
}

function flushTodos() {
  for (const t of tabs) if (t.editor && t.editor.rasc.pendente) flushRascunho(t);
}

export function apagarRascunho(path) {
  if (!path || !hasNativeBridge()) return;
  chamar('kl_draft_discard', { path }).catch(() => {});
}

export function apagarRascunhoDoBuffer(tab) {
  if (tab.editor) tab.editor.rasc.gravado = false;
  apagarRascunho(tab.path);
}

function dataDoRascunho(ts) {
  const n = typeof ts === 'number' && Number.isFinite(ts) ? ts : 0;
  return new Date(n).toLocaleString(I18N_NUM);
}

export async function ofertarRascunho(tab) {
  if (!tab || !tab.path || tab.editor || tab.ofertando || !hasNativeBridge()) return false;
  tab.ofertando = true;
  try {
    // A tab opened at boot arrives before the host said whether edit mode
    // exists at all.
    await edicaoPronta();
    if (!disponivel || tab.editor) return false;
    let r;
    try {
      r = await chamar('kl_draft_get', { path: tab.path });
    } catch {
      return false;
    }
    if (r === null || typeof r !== 'object' || typeof r.texto !== 'string') return false;
    if (!tabs.includes(tab) || tab.editor) return false;
    if (formaDoEditor(r.texto) === formaDoEditor(tab.text)) {
      apagarRascunho(tab.path);
      return false;
    }
    const data = dataDoRascunho(r.ts);
    // The log tells afterwards what a user was offered, after a crash above all.
    logar('info', 'rascunho oferecido' + (r.descartado === true ? ' (descartado)' : ''));
    const resposta = r.descartado === true
      ? await perguntar(tr('edit.draft.discarded', { data }),
          [botao('apagar', 'edit.draft.delete'), botao('recuperar', 'edit.draft.recover', true)], 'editDraftDialog')
      : await perguntar(tr('edit.draft.offer', { data }),
          [botao('descartar', 'edit.draft.discard'), botao('recuperar', 'edit.draft.recover', true)], 'editDraftDialog');
    if (resposta === 'descartar' || resposta === 'apagar') {
      apagarRascunho(tab.path);
      return false;
    }
    if (resposta !== 'recuperar') return false;
    return recuperarRascunho(tab, r);
  } finally {
    tab.ofertando = false;
  }
}

export async function recuperarRascunho(tab, r) {
  const ok = await entrarEmEdicao(tab);
  const ed = tab.editor;
  if (!ok || !ed) return false;
  ed.rasc.gravado = r.descartado !== true;
  const atual = ed.view.state.doc.toString();
  if (atual !== formaDoEditor(r.texto)) ed.view.dispatch(trocaDoMiolo(ed.view.state, atual, r.texto, true));
  if (typeof r.base_hash === 'string' && r.base_hash !== '' && r.base_hash !== tab.hash) {
    tab.conflito = { modified: tab.lastModified, size: tab.size, hash: tab.hash, rascunho: true, dispensado: false };
    tab.hash = r.base_hash;
    sincronizarBanner(tab);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Questions before work could be lost

export async function antesDeAbrirNoEditor(tab) {
  if (!edicaoSuja(tab)) return true;
  await flushRascunho(tab);
  const r = await perguntar(tr('editor.dirty.title'), [
    botao('cancelar', 'editor.dirty.cancel'),
    botao('abrirSemSalvar', 'editor.dirty.openNoSave'),
    botao('salvarEAbrir', 'editor.dirty.saveOpen', true, { nome: nomeDoEditorExterno() }),
  ]);
  if (r === 'salvarEAbrir') return salvar(tab);
  if (r === 'abrirSemSalvar') {
    await sairDaEdicao(tab, true);
    return true;
  }
  return false;
}

export async function confirmarDescarte(tab) {
  if (!edicaoSuja(tab)) return true;
  const r = await perguntar(
    tr('edit.close.title', { nome: shortNameOf(tab.name) }),
    [botao('cancelar', 'edit.cancel'), botao('descartar', 'edit.close.discard'), botao('salvar', 'edit.close.save', true)],
    'editCloseDialog',
  );
  if (r === 'salvar') {
    const ok = await salvar(tab);
    return ok && !edicaoSuja(tab);
  }
  if (r === 'descartar') {
    await flushRascunho(tab, true);
    await sairDaEdicao(tab, true);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Closing the window and quitting: the page's half of the host's handshake

let pedidoEmCurso = false;

// Sent before anything else runs, not on a later turn: the host's watchdog
// is counting.
function reconhecer() {
  try {
    Promise.resolve(invokeNative('kl_close_ack')).catch(() => {});
  } catch {
    // without a bridge there is no watchdog either
  }
}

export async function aoPedirFechar() {
  // At once: without it the host asks natively after 3 s.
  reconhecer();
  if (pedidoEmCurso) return;
  pedidoEmCurso = true;
  try {
    for (const t of tabs.filter((x) => edicaoSuja(x))) {
      if (!tabs.includes(t) || !edicaoSuja(t)) continue;
      if (t !== activeTab) activateTabById(t.id);
      if (!(await confirmarDescarte(t))) return;
    }
    await chamar('kl_close_confirmed');
  } catch (e) {
    flashErro(tr('edit.failed', { erro: textoDoErro(e) }));
  } finally {
    pedidoEmCurso = false;
  }
}

export async function aoPedirSaida(lista) {
  reconhecer();
  const entradas = entradasDeSaida(lista);
  if (entradas.length === 0 || pedidoEmCurso) return;
  pedidoEmCurso = true;
  try {
    const n = entradas.length;
    const titulo = n === 1 ? tr('edit.quit.titleOne') : tr('edit.quit.title', { n: nf(n) });
    const r = await perguntar(
      titulo,
      [botao('cancelar', 'edit.cancel'), botao('descartarTodos', 'edit.quit.discardAll'), botao('revisar', 'edit.quit.review', true)],
      'editQuitDialog',
    );
    if (r === 'descartarTodos') {
      for (const t of tabs.filter((x) => edicaoSuja(x))) await flushRascunho(t, true);
      await chamar('kl_quit_confirmed');
    } else if (r === 'revisar') {
      irParaEntrada(entradas[0]);
    }
  } catch (e) {
    flashErro(tr('edit.failed', { erro: textoDoErro(e) }));
  } finally {
    pedidoEmCurso = false;
  }
}

function irParaEntrada(e) {
  const meu = rotuloDaJanela() ?? 'main';
  if (e.label === meu) {
    const t = tabs.find((x) => x.path === e.path);
    if (t) activateTabById(t.id);
    return;
  }
  chamar('kl_send_to_window', { label: e.label, paths: [e.path] }).catch((err) => flashErro(mensagemDeErro(err)));
}

function escutarFechamento() {
  // Addressed to this window only: an untargeted listener would make every
  // window ask. A failed registration leaves the host's native question.
  ouvirNativo('kl://close-requested', () => aoPedirFechar(), true);
  ouvirNativo('kl://quit-requested', (ev) => aoPedirSaida(ev ? ev.payload : null), true);
}

// ---------------------------------------------------------------------------
// Set-up

function abaPorId(id) {
  return tabs.find((t) => t.id === id) || null;
}

function aoClicarNoDocumento(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo) return;
  const d = currentDoc;
  if (alvo.closest('#editNegado')) {
    explicarNegado(d);
    return;
  }
  const el = alvo.closest('button');
  if (!el) return;
  if (el.id === 'editBtn') alternarEdicao(d);
  else if (el.id === 'editSaveBtn') salvar(d);
  else if (el.id === 'editCancelBtn') cancelarEdicao(d);
  else if (el.id === 'diffOverwrite') sobrescreverDoDiff(d);
  else if (el.id === 'diffCancel') fecharDiff(d);
  else if (el.dataset && el.dataset.conflito && d) {
    const escolha = el.dataset.conflito;
    if (escolha === 'verDiferencas') abrirDiferencas(d);
    else if (escolha === 'recarregar') recarregarEDescartar(d);
    else if (escolha === 'continuar' && d.conflito) {
      d.conflito.dispensado = true;
      sincronizarBanner(d);
    }
  }
}

function aoTeclarNoDiff(e) {
  if (e.key !== 'Escape' || e.defaultPrevented || ehTeclaDeIme(e) || perguntaAberta('edicao')) return;
  const d = currentDoc;
  if (!d || d.diffDe === undefined || d.diffDe === null || !abaPorId(d.id)) return;
  e.preventDefault();
  fecharDiff(d);
}

function atualizarTodos() {
  for (const t of tabs) if (t.editor) atualizarFacets(t);
}

export function setupEdicao() {
  if (shell) shell.addEventListener('click', aoClicarNoDocumento);
  window.addEventListener('keydown', aoTeclarNoDiff);
  const chave = document.getElementById('setEditEnable');
  if (chave) chave.addEventListener('click', alternarPermissao);
  const backups = document.getElementById('setEditBackups');
  if (backups) backups.addEventListener('click', abrirPastaDeBackup);
  window.addEventListener('blur', flushTodos);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) flushTodos();
  });
  desenharPrefsDeEdicao();
  if (typeof MutationObserver === 'function') {
    new MutationObserver(atualizarTodos).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    if (document.body) new MutationObserver(atualizarTodos).observe(document.body, { attributes: true, attributeFilter: ['class'] });
  }
  if (hasNativeBridge()) {
    hidratarEdicao();
    escutarFechamento();
  }
}

// Apart from setupEdicao, which the boot runs once the host can answer: the
// keys and the menu reach these from the first frame.
export function setupAcoesDeEdicao() {
  registrarAcao('save', () => salvarAbaAtiva());
  registrarAcao('edit-lines', (aba, linhas) => editarNasLinhas(aba, linhas), {
    disponivel: () => podeEditarPeloMenu(activeTab),
  });
  registrarAcao('editHere', () => {
    if (edicaoDisponivel() === true) alternarEdicao();
  });
}
