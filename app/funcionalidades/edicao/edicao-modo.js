// Edit mode itself: entering (the host's permission first), leaving, Cancel
// with its undo, the editor put in the document area, the context menu's
// "edit these lines", and a draft kept from an earlier session offered when
// its file opens and taken up by entering with its text.

import { tr, I18N_NUM } from '../../nucleo/i18n.js';
import { shell } from '../../nucleo/dom.js';
import {
  tabs,
  activeTab,
  shortNameOf,
  ouvir,
  invalidarRenderCache,
  setPreviewOn,
  EVENTOS,
  edicaoDisponivel,
  desenharAbas,
  disporDocumento,
  aplicarFatosDoDisco,
} from '../../nucleo/estado.js';
import { activateTabById } from '../../nucleo/ganchos.js';
import { chamar, hasNativeBridge, logar } from '../../ponte/ponte.js';
import { pastaContem } from '../../bibliotecas/caminhos.js';
import { raizesDaJanela } from '../../nucleo/conteudo-da-janela.js';
import { flashNote, flashErro, notaComAcoes } from '../../nucleo/notas.js';
import {
  carregarCm,
  criarEditor,
  carregarLinguagem,
  atualizarFacets,
  segurarEnterVazado,
  trocaDoMiolo,
} from './edicao-editor.js';
import { MAX_BYTES_EDICAO, textoDoErro, faixaDeLinhas, formaDoEditor } from '../../bibliotecas/edicao-regras.js';
import { tipoDe } from '../../bibliotecas/tipos-de-documento.js';
import {
  mostrada,
  agendarRascunho,
  cancelarRascunho,
  flushRascunho,
  apagarRascunho,
} from './edicao-rascunhos.js';
import {
  edicaoPronta,
  notaNegado,
  bloquear,
  tratarErroDeEntrada,
  perguntar,
  botao,
  atalhoDeSalvar,
  controleComFoco,
  devolverFoco,
  espelharSujeira,
  aoMudar,
  sincronizarBanner,
} from './edicao-controles.js';

const NOTA_DESFAZER_MS = 5000;

// ---------------------------------------------------------------------------
// Entering

function raizProposta(tab) {
  const candidatas = raizesDaJanela().filter((r) => pastaContem(r, tab.path));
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
  if (t.edicao.entrandoEmEdicao || !edicaoDisponivel() || !hasNativeBridge() || !t.path) return false;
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
  t.edicao.entrandoEmEdicao = true;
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
      disporDocumento();
      t.editor.view.focus();
      segurarEnterVazado(t.editor.view);
    }
    carregarLinguagem(t);
    if (mostrada(t)) {
      const nota = tipoDe(t.kind).notaAoEditar;
      if (nota) flashNote(tr(nota));
      else if (t.editor.semRascunho) flashNote(tr('edit.draft.sensitive'));
    }
    return true;
  } finally {
    t.edicao.entrandoEmEdicao = false;
    if (ocupado && ocupado.isConnected) {
      ocupado.textContent = tr('edit.button');
      ocupado.removeAttribute('aria-busy');
      ocupado.disabled = false;
    }
  }
}

// ---------------------------------------------------------------------------
// Leaving

function encerrar(tab) {
  const ed = tab.editor;
  if (!ed) return;
  tab.editor = null;
  cancelarRascunho(ed);
  tab.edicao.conflito = null;
  if (ed.dirty) espelharSujeira(tab, false);
  tab.edicao.estadoGuardado = ed.dirty
    ? null
    : { state: ed.view.state, texto: tab.text, c: ed.c, facets: ed.facets, langPronta: ed.langPronta };
  ed.view.destroy();
  if (tab.path) chamar('kl_edit_end', { path: tab.path }).catch(() => {});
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
    disporDocumento();
    devolverFoco(foco);
  }
  desenharAbas();
  return true;
}

export function encerrarEdicaoDaAba(tab) {
  if (!tab || !tab.editor) return;
  encerrar(tab);
  tab.edicao.estadoGuardado = null;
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
    tab.edicao.estadoGuardado = { ...g };
    const ok = await entrarEmEdicao(tab);
    if (!ok) tab.edicao.estadoGuardado = null;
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

export function podeEditarPeloMenu(tab) {
  return !!tab && edicaoDisponivel() && hasNativeBridge() && !!tab.path && !tab.escritaNegada && !tab.editor;
}

export async function editarNasLinhas(tab, faixa) {
  const t = tab ?? activeTab;
  const ok = await entrarEmEdicao(t);
  const ed = t && t.editor;
  // A view that shows the file's text otherwise (JSON re-indented) has lines
  // that are not the file's.
  if (!ed || !faixa || !faixa.ini || tipoDe(t.kind).textoNaTela) return ok;
  const doc = ed.view.state.doc;
  const { ini, fim } = faixaDeLinhas(faixa, doc.lines);
  const sel = { anchor: doc.line(ini).from, head: doc.line(fim).to };
  const { EditorView } = await carregarCm();
  ed.view.dispatch({ selection: sel, effects: EditorView.scrollIntoView(sel.anchor, { y: 'center' }) });
  if (mostrada(t)) ed.view.focus();
  return ok;
}

// ---------------------------------------------------------------------------
// A draft kept from before

function dataDoRascunho(ts) {
  const n = typeof ts === 'number' && Number.isFinite(ts) ? ts : 0;
  return new Date(n).toLocaleString(I18N_NUM);
}

// True once `tab` is the document on screen; false once it left the list.
function quandoNaTela(tab) {
  if (!tabs.includes(tab)) return Promise.resolve(false);
  if (mostrada(tab)) return Promise.resolve(true);
  return new Promise((resolve) => {
    const soltar = [];
    const fim = (valor) => {
      for (const f of soltar.splice(0)) f();
      resolve(valor);
    };
    soltar.push(ouvir(EVENTOS.documentoNaTela, ({ doc }) => {
      if (doc === tab) fim(true);
    }));
    soltar.push(ouvir(EVENTOS.abaFechada, ({ aba }) => {
      if (aba === tab) fim(false);
    }));
  });
}

// The question is about one file: asked only while its tab is on screen, put
// away when another document takes the screen and asked again when the tab
// comes back. With other tabs open it names its file, which it could
// otherwise be taken to be about.
async function perguntarNaAba(tab, r) {
  const data = dataDoRascunho(r.ts);
  const descartado = r.descartado === true;
  const botoes = descartado
    ? [botao('apagar', 'edit.draft.delete'), botao('recuperar', 'edit.draft.recover', true)]
    : [botao('descartar', 'edit.draft.discard'), botao('recuperar', 'edit.draft.recover', true)];
  for (;;) {
    if (!(await quandoNaTela(tab)) || tab.editor) return null;
    const nome = shortNameOf(tab.name);
    const chave = tabs.length > 1
      ? (descartado ? 'edit.draft.discardedNamed' : 'edit.draft.offerNamed')
      : (descartado ? 'edit.draft.discarded' : 'edit.draft.offer');
    const titulo = tr(chave, { data, nome });
    // The log tells afterwards what a user was offered, and over which tab,
    // after a crash above all.
    logar('info', 'rascunho oferecido' + (descartado ? ' (descartado)' : '') + ' na aba de ' + nome);
    const saida = new AbortController();
    const soltar = ouvir(EVENTOS.documentoNaTela, ({ doc }) => {
      if (doc !== tab) saida.abort();
    });
    let resposta;
    try {
      resposta = await perguntar(titulo, botoes, 'editDraftDialog', saida.signal);
    } finally {
      soltar();
    }
    // Taken away, or replaced by another question, because the tab left
    // the screen: not the user's answer.
    if ((resposta === null || resposta === 'cancelar') && !mostrada(tab) && tabs.includes(tab)) continue;
    return resposta;
  }
}

export async function ofertarRascunho(tab) {
  if (!tab || !tab.path || tab.editor || tab.edicao.ofertando || !hasNativeBridge()) return false;
  tab.edicao.ofertando = true;
  try {
    // A tab opened at boot arrives before the host said whether edit mode
    // exists at all.
    await edicaoPronta();
    if (!edicaoDisponivel() || tab.editor) return false;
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
    const resposta = await perguntarNaAba(tab, r);
    if (resposta === 'descartar' || resposta === 'apagar') {
      apagarRascunho(tab.path);
      return false;
    }
    if (resposta !== 'recuperar') return false;
    return recuperarRascunho(tab, r);
  } finally {
    tab.edicao.ofertando = false;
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
    tab.edicao.conflito = { modified: tab.lastModified, size: tab.size, hash: tab.hash, rascunho: true, dispensado: false };
    // The draft was made on the file as it was then: a save is based on
    // that, so the host answers with a conflict instead of writing over the
    // change.
    aplicarFatosDoDisco(tab, { hash: r.base_hash });
    sincronizarBanner(tab);
  }
  return true;
}
