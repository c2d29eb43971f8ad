// What the edit mode shows around the editor: the mirror of what the host
// said of edit mode (and its preferences section), the one question at a time
// and the notes of a refusal, the document bar's edit controls, the conflict
// banner, and the dirty state those follow.

import { tr, teclasDaPlataforma } from '../../nucleo/i18n.js';
import { shell, perguntarNoApp } from '../../nucleo/dom.js';
import { escapeHtml } from '../../bibliotecas/catalog.js';
import { currentDoc, invalidarRenderCache, edicaoDisponivel, definirEdicaoDisponivel, desenharAbas } from '../../nucleo/estado.js';
import { comboDoAtalho } from '../../bibliotecas/catalogo-de-atalhos.js';
import { campoDoErro, chamar, hasNativeBridge, mensagemDeErro } from '../../ponte/ponte.js';
import { flashNote, flashErro, notaComAcoes } from '../../nucleo/notas.js';
import { prepararCmNoOcio } from './edicao-editor.js';
import { textoDoErro, reacaoDeEntrada, mensagemDeGravacao } from '../../bibliotecas/edicao-regras.js';
import { rodarAcao } from '../../nucleo/acoes.js';
import { nomeDoEditor, rotuloDoBotao } from '../../bibliotecas/rotulos-do-editor.js';
import { mostrada, flushTodos, cancelarRascunho, apagarRascunhoDoBuffer } from './edicao-rascunhos.js';

// ---------------------------------------------------------------------------
// Availability: a mirror of what the host said of edit mode

// Whether edit mode exists at all is the core's (edicaoDisponivel), read by
// the keyboard and the menus too; the rest is this section's.
let habilitado = false;
let negados = [];
let pastaBackup = null;
let pronta = null;

export function edicaoPronta() {
  return pronta || Promise.resolve();
}

export function espelharEdicao(p) {
  const antes = edicaoDisponivel();
  const obj = p !== null && typeof p === 'object' ? p : {};
  definirEdicaoDisponivel(obj.edicao_disponivel === true);
  // Only what the host named is replaced: the refusal edicao_indisponivel
  // mirrors the availability alone and must not wipe the rest.
  if (Object.hasOwn(obj, 'editar_habilitado')) habilitado = obj.editar_habilitado === true;
  if (Array.isArray(obj.escrita_negados)) negados = obj.escrita_negados.filter((s) => typeof s === 'string');
  if (Object.hasOwn(obj, 'pasta_backup')) pastaBackup = typeof obj.pasta_backup === 'string' ? obj.pasta_backup : null;
  if (antes !== edicaoDisponivel()) {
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
  if (sec) sec.hidden = !(edicaoDisponivel() && hasNativeBridge());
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

export async function alternarPermissao() {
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

export function abrirPastaDeBackup() {
  if (!pastaBackup || !hasNativeBridge()) return;
  chamar('kl_reveal_path', { path: pastaBackup }).catch((e) => flashErro(mensagemDeErro(e)));
}

// ---------------------------------------------------------------------------
// Refusal notes and questions

function abrirNoEditorExterno(tab) {
  if (tab && tab.path) rodarAcao('open-in-editor', 'botao', { path: tab.path });
}

export function nomeDoEditorExterno() {
  const nome = nomeDoEditor();
  return typeof nome === 'string' && nome !== '' ? nome : 'editor';
}

export function notaNegado(tab) {
  notaComAcoes(tr('edit.denied.hint'), [
    { rotulo: tr('edit.denied.openEditor'), fn: () => abrirNoEditorExterno(tab) },
    { rotulo: tr('edit.denied.why'), fn: () => explicarNegado(tab) },
  ]);
}

export const botao = (id, chave, primario = false, params) => ({ id, rotulo: tr(chave, params), primario });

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
      jaEmEdicao(tab, campoDoErro(err, 'label'));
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

export function perguntar(titulo, botoes, id = 'editDirtyDialog', sinal = null) {
  flushTodos();
  return perguntarNoApp(titulo, botoes, { id, esc: 'cancelar', grupo: 'edicao', classe: 'edit-dialog', sinal });
}

// ---------------------------------------------------------------------------
// Edit controls in the document header

export function atalhoDeSalvar() {
  return teclasDaPlataforma(comboDoAtalho('save') || '⌘S');
}

export function botaoEditar(d) {
  if (!edicaoDisponivel() || !hasNativeBridge() || !d || !d.path) return '';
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

export function controleComFoco() {
  const f = document.activeElement;
  return f && CONTROLES.includes(f.id) ? f.id : null;
}

export function devolverFoco(id) {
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
// The dirty state

export function espelharSujeira(tab, valor) {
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
  desenharAbas();
}

// ---------------------------------------------------------------------------
// The conflict banner: the file on disk is no longer the one the edit started from

export function sincronizarBanner(tab) {
  if (!shell || !mostrada(tab)) return;
  const velho = document.getElementById('conflitoBanner');
  if (velho) velho.remove();
  const c = tab.edicao.conflito;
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
