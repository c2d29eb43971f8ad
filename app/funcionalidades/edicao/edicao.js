// Quick edit: a tab's document view turned into an editor on the file's
// source, and back. The host decides everything that touches the disk or the
// user's permission (kl_edit_begin, kl_write_file, the drafts); the page sends
// what the screen knows, the buffer and the base it last read, and asks the
// user what to do when the host refuses.
//
// The feature's parts, each importing only those before it: edicao-regras.js
// (the decisions), edicao-editor.js (the editor component),
// edicao-rascunhos.js (drafts), edicao-controles.js (what shows around the
// editor, the dirty state), edicao-modo.js (entering and leaving),
// edicao-disco.js (the disk under the editor, the differences tab),
// edicao-gravar.js (saving); here the questions before an edit could be
// lost, the window's close and quit handshake, and the wiring.

import { tr, nf } from '../../nucleo/i18n.js';
import { shell, perguntaAberta, ehTeclaDeIme } from '../../nucleo/dom.js';
import {
  tabs,
  activeTab,
  currentDoc,
  shortNameOf,
  edicaoSuja,
  estaEmEdicao,
  edicaoDisponivel,
  ouvir,
  EVENTOS,
  declararParteDaAba,
} from '../../nucleo/estado.js';
import { activateTabById } from '../../nucleo/ganchos.js';
import { hasNativeBridge, chamar, ouvirNativo, rotuloDaJanela, mensagemDeErro } from '../../ponte/ponte.js';
import { flashErro } from '../../nucleo/notas.js';
import { atualizarFacets, mostrarNoEditor } from './edicao-editor.js';
import { textoDoErro, entradasDeSaida } from '../../bibliotecas/edicao-regras.js';
import { registrarAcao } from '../../nucleo/acoes.js';
import { registrarPasso, ORDEM_DOS_PASSOS } from '../../nucleo/passos-de-render.js';
import { registrarBotaoDaBarra, ORDEM_DA_BARRA } from '../../nucleo/barra-do-documento.js';
import { registrarGuardaDoTexto, ORDEM_DAS_GUARDAS } from '../../nucleo/guardas-do-texto.js';
import { registrarVistaDeEdicao } from '../../nucleo/vista-de-edicao.js';
import { flushRascunho, flushTodos } from './edicao-rascunhos.js';
import {
  perguntar,
  botao,
  nomeDoEditorExterno,
  explicarNegado,
  botaoEditar,
  sincronizarBanner,
  desenharPrefsDeEdicao,
  alternarPermissao,
  abrirPastaDeBackup,
  hidratarEdicao,
} from './edicao-controles.js';
import {
  alternarEdicao,
  sairDaEdicao,
  encerrarEdicaoDaAba,
  cancelarEdicao,
  editarNasLinhas,
  podeEditarPeloMenu,
  ofertarRascunho,
  montarVistaDeEdicao,
} from './edicao-modo.js';
import { recargaComEditor, recarregarEDescartar, abrirDiferencas, rodapeDoDiff, fecharDiff } from './edicao-disco.js';
import { salvar, salvarAbaAtiva, sobrescreverDoDiff, avisarMovido } from './edicao-gravar.js';

// The whole feature answers here, as one module did before it had parts.
export * from './edicao-rascunhos.js';
export * from './edicao-controles.js';
export * from './edicao-modo.js';
export * from './edicao-disco.js';
export * from './edicao-gravar.js';
export { formatoDaAba } from '../../bibliotecas/edicao-regras.js';
export { trocaDoMiolo } from './edicao-editor.js';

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
    chamar('kl_close_ack').catch(() => {});
  } catch {
    // without a bridge there is no watchdog either
  }
}

// The question ended with the window kept: the host forgets the request,
// which it would otherwise carry out should this page die later.
function desistir() {
  try {
    chamar('kl_close_cancelled').catch(() => {});
  } catch {
    // without a bridge the host keeps nothing
  }
}

export async function aoPedirFechar() {
  // At once: without it the host asks natively after 3 s.
  reconhecer();
  if (pedidoEmCurso) return;
  pedidoEmCurso = true;
  let fechou = false;
  try {
    for (const t of tabs.filter((x) => edicaoSuja(x))) {
      if (!tabs.includes(t) || !edicaoSuja(t)) continue;
      if (t !== activeTab) activateTabById(t.id);
      if (!(await confirmarDescarte(t))) return;
    }
    await chamar('kl_close_confirmed');
    fechou = true;
  } catch (e) {
    flashErro(tr('edit.failed', { erro: textoDoErro(e) }));
  } finally {
    pedidoEmCurso = false;
    if (!fechou) desistir();
  }
}

export async function aoPedirSaida(lista) {
  reconhecer();
  if (pedidoEmCurso) return;
  const entradas = entradasDeSaida(lista);
  if (entradas.length === 0) {
    desistir();
    return;
  }
  pedidoEmCurso = true;
  let saiu = false;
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
      saiu = true;
    } else if (r === 'revisar') {
      irParaEntrada(entradas[0]);
    }
  } catch (e) {
    flashErro(tr('edit.failed', { erro: textoDoErro(e) }));
  } finally {
    pedidoEmCurso = false;
    if (!saiu) desistir();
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
    else if (escolha === 'continuar' && d.edicao.conflito) {
      d.edicao.conflito.dispensado = true;
      sincronizarBanner(d);
    }
  }
}

function aoTeclarNoDiff(e) {
  if (e.key !== 'Escape' || e.defaultPrevented || ehTeclaDeIme(e) || perguntaAberta('edicao')) return;
  const d = currentDoc;
  if (!d || d.edicao.diffDe === undefined || d.edicao.diffDe === null || !abaPorId(d.id)) return;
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
// keys, the menu, the document bar and the tabs reach these from the first
// frame.
// Edit mode's part of a tab's record (`tab.edicao`), each field with its
// default. The open editor itself stays on the record (`tab.editor`): every
// feature asks whether a tab is being edited, and only edit mode sets it.
function camposDaEdicao() {
  return {
    entrandoEmEdicao: false,
    // The editor's state at a clean exit, for the next entry on that text.
    estadoGuardado: null,
    // The file changed on disk under a dirty buffer: what it is now.
    conflito: null,
    ofertando: false,
    // The offer of a draft made when the tab opened (a promise).
    ofertaRascunho: null,
    // The id of the edited tab a differences tab was made for.
    diffDe: null,
  };
}

export function setupAcoesDeEdicao() {
  declararParteDaAba('edicao', camposDaEdicao);
  registrarAcao('save', () => salvarAbaAtiva());
  registrarAcao('edit-lines', (aba, linhas) => editarNasLinhas(aba, linhas), {
    disponivel: () => podeEditarPeloMenu(activeTab),
  });
  registrarAcao('editHere', () => {
    if (edicaoDisponivel() === true) alternarEdicao();
  });
  // Esc in the editor: the Done button's key.
  registrarAcao('edit-done', () => sairDaEdicao(activeTab, false), {
    disponivel: () => estaEmEdicao(activeTab),
  });
  registrarBotaoDaBarra({ nome: 'editar', ordem: ORDEM_DA_BARRA.editar, html: botaoEditar });
  registrarPasso({
    nome: 'rodapeDoDiff',
    ordem: ORDEM_DOS_PASSOS.rodapeDoDiff,
    rodar({ momento, doc, raiz }) {
      if (momento !== 'novo') return;
      const rodape = rodapeDoDiff(doc);
      if (rodape) raiz.insertAdjacentHTML('beforeend', rodape);
    },
  });
  registrarVistaDeEdicao({ nome: 'editor', montar: montarVistaDeEdicao, mostrarTrecho: mostrarNoEditor });
  registrarGuardaDoTexto({
    nome: 'edicao',
    ordem: ORDEM_DAS_GUARDAS.edicao,
    retem: edicaoSuja,
    confirmar: confirmarDescarte,
    largar: encerrarEdicaoDaAba,
    recarregar: (aba, payload) => (estaEmEdicao(aba) ? recargaComEditor(aba, payload) : undefined),
    antesDoEditor: antesDeAbrirNoEditor,
  });
  // After the marks of the file were asked for (marcas hears it first).
  ouvir(EVENTOS.abaAberta, ({ aba, doDisco }) => {
    if (doDisco) aba.edicao.ofertaRascunho = ofertarRascunho(aba);
  });
  ouvir(EVENTOS.edicaoSemArquivo, ({ aba }) => {
    avisarMovido(aba);
  });
}
