// The code-editor section of the preferences window: the editors the host
// found, the one chosen, and the two switches that go with the choice. The
// host keeps the choice; the page mirrors it between reads.

import { KL_KEYS } from './keys.js';
import { tr } from './i18n.js';
import { flashErro } from './notas.js';
import { syncSettings } from './ganchos.js';
import { hasNativeBridge, invokeNative, mensagemDeErro, ouvirNativo } from './ponte.js';

let editorPref = null;
let editorAsk = false;
let editorProject = false;
let editoresCache = null;

export function espelhosDoEditor() {
  return { editorPref, editorAsk, editorProject };
}

function registroEscolhido(e) {
  if (e === null || typeof e !== 'object' || typeof e.id !== 'string') return null;
  return {
    id: e.id,
    nome: typeof e.nome === 'string' ? e.nome : e.id,
    familia: e.familia ?? null,
    caminho: e.caminho ?? null,
    abre_na_linha: e.abre_na_linha === true,
    url_scheme: e.url_scheme ?? null,
  };
}

export function espelharEditorPrefs(p) {
  const v = p !== null && typeof p === 'object' ? p : {};
  editorPref = registroEscolhido(v.editor);
  editorAsk = v.editor_perguntar === true;
  editorProject = v.abrir_projeto === true;
}

// The text of an editor refusal, by its kind.
export function textoDoErroDoEditor(e) {
  const tipo = e !== null && typeof e === 'object' ? e.tipo : undefined;
  switch (tipo) {
    case 'nao_encontrado':
      return tr('editor.notFound', { nome: e.nome ?? '' });
    case 'falha_ao_lancar':
      return tr('editor.launchFailed', { nome: e.nome ?? '', erro: e.erro ?? '' });
    case 'arquivo_sumiu':
      return tr('editor.fileGone', { caminho: e.caminho ?? '' });
    case 'caminho_intransmissivel':
      return tr('editor.badPath', { caminho: e.caminho ?? '' });
    case 'editor_invalido':
      return typeof e.motivo === 'string' && e.motivo !== '' ? e.motivo : tr('editor.failed');
    default:
      // A plain text is the host's own sentence.
      return typeof e === 'string' && e !== '' ? e : tr('editor.failed');
  }
}

// Optimistic; only the id goes to the host, which resolves it among the
// editors it knows. A refusal puts the three back and rejects in turn.
export async function setEditorPrefs(editor, perguntar, projeto) {
  const antes = { editorPref, editorAsk, editorProject };
  editorPref = registroEscolhido(editor);
  editorAsk = !!perguntar;
  editorProject = !!projeto;
  syncSettings();
  if (!hasNativeBridge()) return;
  try {
    await invokeNative('kl_set_editor_prefs', {
      editor_id: editorPref ? editorPref.id : null,
      editor_perguntar: editorAsk,
      abrir_projeto: editorProject,
    });
  } catch (e) {
    ({ editorPref, editorAsk, editorProject } = antes);
    syncSettings();
    flashErro(mensagemDeErro(e));
    throw e;
  }
}

const ignorar = () => {};

export function linhasDoEditor() {
  return {
    [KL_KEYS.EDITOR_ASK]: {
      ler: () => (editorAsk ? 'on' : 'off'),
      escrever: (v) => setEditorPrefs(editorPref, v === 'on', editorProject).catch(ignorar),
    },
    [KL_KEYS.EDITOR_PROJECT]: {
      ler: () => (editorProject ? 'on' : 'off'),
      escrever: (v) => setEditorPrefs(editorPref, editorAsk, v === 'on').catch(ignorar),
    },
  };
}

export async function atualizarEditores(forcar) {
  if (!hasNativeBridge()) return [];
  try {
    const lista = await invokeNative('kl_editor_list', { atualizar: !!forcar });
    editoresCache = Array.isArray(lista) ? lista : [];
  } catch (e) {
    if (editoresCache === null) editoresCache = [];
    if (forcar) flashErro(mensagemDeErro(e));
  }
  syncSettings();
  return editoresCache;
}

// The stored editor comes first when detection no longer lists it.
export function entradasDaLista(cache, escolhido) {
  const lista = Array.isArray(cache) ? [...cache] : [];
  if (escolhido && !lista.some((e) => e && e.id === escolhido.id)) lista.unshift({ ...escolhido, versao: null });
  return lista;
}

function itemDaLista(ed) {
  const li = document.createElement('li');
  const botao = document.createElement('button');
  botao.type = 'button';
  botao.className = 'editor-item';
  botao.dataset.id = ed.id;
  botao.setAttribute('aria-pressed', editorPref && editorPref.id === ed.id ? 'true' : 'false');
  const nome = document.createElement('span');
  nome.className = 'editor-item-nome';
  nome.textContent = ed.nome ?? ed.id;
  const det = document.createElement('span');
  det.className = 'editor-item-det';
  const sim = tr(ed.abre_na_linha ? 'settings.editor.yes' : 'settings.editor.no');
  det.textContent = `${ed.versao || '—'} · ${tr('settings.editor.opensAtLine', { sim })}`;
  botao.append(nome, det);
  li.appendChild(botao);
  return li;
}

export function sincronizarEditor() {
  if (typeof document === 'undefined') return;
  const lista = document.getElementById('setEditorList');
  if (!lista) return;
  const entradas = entradasDaLista(editoresCache, editorPref);
  lista.replaceChildren(...entradas.map(itemDaLista));
  const vazio = document.getElementById('setEditorEmpty');
  if (vazio) vazio.hidden = entradas.length > 0;
}

function aoEscolherDaLista(e) {
  const item = e.target && typeof e.target.closest === 'function' ? e.target.closest('.editor-item[data-id]') : null;
  if (!item) return;
  const id = item.dataset.id;
  const ed = (editoresCache || []).find((x) => x && x.id === id) || (editorPref && editorPref.id === id ? editorPref : null);
  if (ed) setEditorPrefs(ed, editorAsk, editorProject).catch(ignorar);
}

async function escolherOutro() {
  let escolhido;
  try {
    escolhido = await invokeNative('kl_editor_choose', {});
  } catch (e) {
    flashErro(textoDoErroDoEditor(e));
    return;
  }
  if (escolhido) await setEditorPrefs(escolhido, editorAsk, editorProject).catch(ignorar);
}

async function testarEditor() {
  try {
    await invokeNative('kl_editor_test', {});
  } catch (e) {
    flashErro(textoDoErroDoEditor(e));
  }
}

export function setupSecaoDoEditor() {
  const ligar = (id, fn) => {
    const el = document.getElementById(id);
    if (el) el.addEventListener('click', fn);
  };
  const lista = document.getElementById('setEditorList');
  if (lista) lista.addEventListener('click', aoEscolherDaLista);
  ligar('setEditorOther', () => escolherOutro());
  ligar('setEditorRefresh', () => atualizarEditores(true));
  ligar('setEditorTest', () => testarEditor());
}

// The host tells every window when the choice or the list changed; the
// preferences window then reads both again.
export function hidratarEditor(hidratarSistema) {
  if (!hasNativeBridge()) return;
  atualizarEditores(false);
  ouvirNativo('kl://editor-changed', () => {
    Promise.resolve(hidratarSistema()).finally(() => atualizarEditores(false));
  }, false);
}
