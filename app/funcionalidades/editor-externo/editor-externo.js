// Opening the file on screen in the user's code editor: every way of asking
// (the document bar's button, the menu item and its key, Open With, the
// context menus, the edit mode's way-outs) ends here. The page picks the line
// and the editor; the host checks everything again and launches. The editor
// list and its buttons in the preferences window are drawn here too; the
// choice itself is the preferences store's.

import { tr, teclasDaPlataforma } from '../../nucleo/i18n.js';
import { ehTeclaDeIme, prenderTab, shell } from '../../nucleo/dom.js';
import { activeTab, tabs } from '../../nucleo/estado.js';
import { flashErro, flashNote, notaComAcoes } from '../../nucleo/notas.js';
import { campoDoErro, chamar, erroDaPonte, hasNativeBridge, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';
import { escapeHtml } from '../../bibliotecas/catalog.js';
import { linhaParaOEditor, raizDoProjetoCom } from '../../bibliotecas/abrir-editor.js';
import { linhaNoArquivo } from '../../bibliotecas/tipos-de-documento.js';
import { podeIrAoEditor } from '../../nucleo/guardas-do-texto.js';
import { rotuloDoBotao } from '../../bibliotecas/rotulos-do-editor.js';
import { registrarBotaoDaBarra, ORDEM_DA_BARRA } from '../../nucleo/barra-do-documento.js';
import {
  ocorrenciaAtual,
} from '../../nucleo/ganchos.js';
import { comboDoAtalho } from '../../bibliotecas/catalogo-de-atalhos.js';
import { lineAtY, linhaVisivel } from '../../bibliotecas/linhas-numeradas.js';
import { raizesDaJanela } from '../../nucleo/conteudo-da-janela.js';
import { EDITOR_KEY, lerPref, gravarPref, aoMudarPref, espelharEditorPrefs } from '../../nucleo/preferencias.js';
import { registrarAcao, ENTRADAS_NUMERADAS } from '../../nucleo/acoes.js';

// Two requests of one gesture closer than this are one: the menu item and its
// key arrive together, and a double press must not open two editors.
export const INTERVALO_DE_GESTO_MS = 300;
export const SLOTS_ABRIR_COM = 8;
const OUTRO = '__outro__';

// The detected editors exactly as the host last listed them: the native
// Open With submenu was built from the same list, and its slot N is entry N.
let editoresCache = null;
const ultimoGesto = new Map();

const escolha = () => lerPref(EDITOR_KEY);

// ---------------------------------------------------------------------------
// The document bar's button

function dicaDoAtalho() {
  return teclasDaPlataforma(comboDoAtalho('openInEditor') || '');
}

export function botaoAbrirNoEditor(d) {
  if (!hasNativeBridge() || !d || !d.path) return '';
  const rotulo = escapeHtml(rotuloDoBotao());
  return (
    '<button class="btn" id="openInEditorBtn" type="button" aria-label="' + rotulo + '" title="' +
    escapeHtml(dicaDoAtalho()) + '"><span class="oie-rot">' + rotulo +
    '</span> <span aria-hidden="true">↗</span></button>'
  );
}

function rotularBotao(botao, rotulo) {
  botao.setAttribute('aria-label', rotulo);
  const span = botao.querySelector('.oie-rot');
  if (span) span.textContent = rotulo;
}

// A new label never re-renders the document: only the button's texts change,
// on screen and in the documents kept for the tabs off screen, which come
// back as they were left.
function reetiquetar() {
  const rotulo = rotuloDoBotao();
  const botao = document.getElementById('openInEditorBtn');
  if (botao) rotularBotao(botao, rotulo);
  for (const t of tabs) {
    const guardado = t.domCache && t.domCache.querySelector('#openInEditorBtn');
    if (guardado) rotularBotao(guardado, rotulo);
  }
  sincronizarListaDoPainel();
}

// The switches of the preferences follow the store themselves.
function repintar() {
  reetiquetar();
}

// ---------------------------------------------------------------------------
// The host's list and preferences

export async function atualizarEditores(forcar) {
  if (!hasNativeBridge()) return [];
  try {
    const r = await chamar('kl_editor_list', { atualizar: !!forcar });
    editoresCache = Array.isArray(r) ? r : [];
  } catch (e) {
    if (editoresCache === null) editoresCache = [];
    if (forcar) flashErro(mensagemDeErro(e));
  }
  repintar();
  return editoresCache;
}

// The store applies it at once and notes a refusal before rejecting.
export function setEditorPrefs(editor, perguntar, projeto) {
  return gravarPref(EDITOR_KEY, { editor, perguntar, projeto });
}

async function hidratar() {
  try {
    espelharEditorPrefs(await chamar('kl_get_system_prefs'));
  } catch (e) {
    console.warn('[editor]', mensagemDeErro(e));
  }
  repintar();
}

// ---------------------------------------------------------------------------
// Requests

function chaveDoGesto(origem, opts) {
  if (origem === 'menu') return 'cmd-e';
  return origem + ':' + (opts.com || '') + (opts.outro ? ':outro' : '');
}

function gestoRepetido(chave) {
  const agora = Date.now();
  const antes = ultimoGesto.get(chave);
  if (antes !== undefined && agora - antes < INTERVALO_DE_GESTO_MS) return true;
  ultimoGesto.set(chave, agora);
  return false;
}

export function linhaDoContexto(v) {
  const n = Math.floor(Number(v));
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

export async function abrirNoEditor(origem, opts) {
  const o = opts && typeof opts === 'object' ? opts : {};
  const path = o.path || (activeTab && activeTab.path);
  if (!hasNativeBridge() || !path) return false;
  if (gestoRepetido(chaveDoGesto(origem, o))) return false;
  const pedido = o.linha !== undefined && o.linha !== null
    ? { linha: o.linha, aviso: null }
    : linhaParaOEditor({ linhaVisivel, lineAtY, ocorrenciaAtual, linhaNoArquivo: (l) => linhaNoArquivo(activeTab, l) });
  const ctx = { path, linha: linhaDoContexto(pedido.linha), aviso: pedido.aviso, nota: null };
  try {
    if (activeTab && !(await podeIrAoEditor(activeTab))) return false;
  } catch (e) {
    console.warn('[editor]', e);
    return false;
  }
  if (o.outro) {
    let escolhido;
    try {
      escolhido = await chamar('kl_editor_choose', {});
    } catch (e) {
      tratarErro(e);
      return false;
    }
    return escolhido ? lancar(ctx, escolhido.id) : false;
  }
  if (o.com) return lancar(ctx, o.com);
  const { editor, perguntar } = escolha();
  if (editor && !perguntar) return lancar(ctx, null);
  return escolherELancar(ctx, false);
}

export async function abrirComSlot(i) {
  const lista = editoresCache === null ? await atualizarEditores(false) : editoresCache;
  const editor = lista[i];
  if (!editor) return false;
  return abrirNoEditor('abrir-com', { com: editor.id });
}

function raizDoPedido(path) {
  if (!escolha().projeto) return null;
  const raizes = raizesDaJanela();
  const repo = activeTab && activeTab.path === path ? activeTab.repoRoot : null;
  return raizDoProjetoCom(path, raizes, repo);
}

async function lancar(ctx, com) {
  try {
    await chamar('kl_open_in_editor', { path: ctx.path, linha: ctx.linha, com: com || null, raiz: raizDoPedido(ctx.path) });
  } catch (e) {
    if (erroDaPonte(e).tipo === 'nao_configurado') return escolherELancar(ctx, true);
    tratarErro(e);
    return false;
  }
  const notas = [];
  if (ctx.nota) notas.push(ctx.nota);
  if (ctx.aviso) notas.push(tr(ctx.aviso));
  const { editor } = escolha();
  const usado = com || (editor && editor.id);
  if (usado && (editoresCache || []).some((e) => e.id === usado && e.flatpak === true)) notas.push(tr('editor.flatpak'));
  if (notas.length) flashNote(notas.join(' · '));
  return true;
}

async function escolherELancar(ctx, forcar) {
  const lista = await atualizarEditores(false);
  const { perguntar, projeto } = escolha();
  if (lista.length === 1 && !perguntar && !forcar) {
    const unico = lista[0];
    try {
      await setEditorPrefs(unico, perguntar, projeto);
    } catch {
      return false;
    }
    return lancar({ ...ctx, nota: tr('editor.opened', { nome: String(unico.nome ?? '') }) }, null);
  }
  abrirPopover(lista, ctx);
  return false;
}

function abrirPreferenciasDoEditor() {
  chamar('kl_open_prefs_window', { cat: 'arquivos' }).catch(() => {});
}

export function textoDoErro(e) {
  const { tipo } = erroDaPonte(e);
  switch (tipo) {
    case 'nao_encontrado':
      return { texto: tr('editor.notFound', { nome: String(campoDoErro(e, 'nome') ?? '') }), acao: 'editor.choose' };
    case 'falha_ao_lancar':
      return {
        texto: tr('editor.launchFailed', { nome: String(campoDoErro(e, 'nome') ?? ''), erro: String(campoDoErro(e, 'erro') ?? '') }),
        acao: 'editor.chooseOther',
      };
    case 'arquivo_sumiu':
      return { texto: tr('editor.fileGone', { caminho: String(campoDoErro(e, 'caminho') ?? '') }) };
    case 'caminho_intransmissivel':
      return { texto: tr('editor.badPath', { caminho: String(campoDoErro(e, 'caminho') ?? '') }) };
    case 'editor_invalido': {
      const motivo = campoDoErro(e, 'motivo');
      return { texto: typeof motivo === 'string' && motivo !== '' ? motivo : tr('editor.failed') };
    }
    default:
      return { texto: tr('editor.failed') };
  }
}

function tratarErro(e) {
  const { texto, acao } = textoDoErro(e);
  if (acao) notaComAcoes(texto, [{ rotulo: tr(acao), fn: abrirPreferenciasDoEditor }], 'erro');
  else flashErro(texto);
}

// ---------------------------------------------------------------------------
// The first-use popover

let popover = null;
let listaDoPopover = [];
let contextoDoPopover = null;
let focoAntesDoPopover = null;

function criarPopover() {
  const p = document.createElement('div');
  p.id = 'editorPopover';
  p.className = 'editor-popover';
  p.setAttribute('role', 'dialog');
  p.setAttribute('aria-modal', 'true');
  p.setAttribute('aria-labelledby', 'editorPopoverTitle');
  p.hidden = true;
  const titulo = document.createElement('div');
  titulo.id = 'editorPopoverTitle';
  titulo.className = 'editor-pop-title';
  const lista = document.createElement('div');
  lista.className = 'editor-pop-list';
  lista.setAttribute('role', 'radiogroup');
  lista.setAttribute('aria-labelledby', 'editorPopoverTitle');
  const nenhum = document.createElement('div');
  nenhum.className = 'editor-pop-none';
  nenhum.setAttribute('aria-live', 'polite');
  const pergunta = document.createElement('label');
  pergunta.className = 'editor-pop-ask';
  const caixa = document.createElement('input');
  caixa.type = 'checkbox';
  caixa.className = 'editor-pop-ask-box';
  pergunta.append(caixa, ' ', document.createElement('span'));
  const botoes = document.createElement('div');
  botoes.className = 'editor-pop-actions';
  const cancelar = document.createElement('button');
  cancelar.type = 'button';
  cancelar.className = 'btn btn-cancelar';
  const abrir = document.createElement('button');
  abrir.type = 'button';
  abrir.className = 'btn btn-primary btn-abrir';
  botoes.append(cancelar, abrir);
  p.append(titulo, lista, nenhum, pergunta, botoes);
  cancelar.addEventListener('click', () => fecharPopover());
  abrir.addEventListener('click', () => confirmarPopover());
  p.addEventListener('keydown', teclaNoPopover);
  document.body.appendChild(p);
  return p;
}

function radio(valor, rotulo) {
  const l = document.createElement('label');
  l.className = 'editor-pop-item';
  const r = document.createElement('input');
  r.type = 'radio';
  r.name = 'klEditorPop';
  r.value = valor;
  const nome = document.createElement('span');
  // Names come from files on the user's disk: text, never markup.
  nome.textContent = rotulo;
  l.append(r, ' ', nome);
  return l;
}

function focaveis() {
  return [...popover.querySelectorAll('input, button')].filter((el) => !el.disabled && !el.closest('[hidden]'));
}

function posicionar() {
  const botao = document.getElementById('openInEditorBtn');
  const margem = 8;
  const largura = popover.offsetWidth;
  const altura = popover.offsetHeight;
  let x;
  let y;
  if (botao && botao.isConnected) {
    const c = botao.getBoundingClientRect();
    x = c.right - largura;
    y = c.bottom + 6;
  } else {
    const area = (shell && shell.getBoundingClientRect()) || { left: 0, width: window.innerWidth, top: 0 };
    x = area.left + (area.width - largura) / 2;
    y = area.top + 24;
  }
  x = Math.max(margem, Math.min(x, window.innerWidth - largura - margem));
  y = Math.max(margem, Math.min(y, window.innerHeight - altura - margem));
  popover.style.left = x + 'px';
  popover.style.top = y + 'px';
}

function abrirPopover(lista, ctx) {
  if (!popover) popover = criarPopover();
  const aberto = !popover.hidden;
  listaDoPopover = lista.slice();
  contextoDoPopover = ctx;
  if (!aberto) focoAntesDoPopover = document.activeElement;
  popover.querySelector('.editor-pop-title').textContent = tr('editor.popover.title');
  popover.querySelector('.editor-pop-ask span').textContent = tr('editor.popover.always');
  popover.querySelector('.btn-cancelar').textContent = tr('editor.popover.cancel');
  popover.querySelector('.btn-abrir').textContent = tr('editor.popover.open');
  const grupo = popover.querySelector('.editor-pop-list');
  grupo.replaceChildren(
    ...listaDoPopover.map((e) => radio(String(e.id ?? ''), String(e.nome ?? ''))),
    radio(OUTRO, tr('editor.popover.other')),
  );
  const nenhum = popover.querySelector('.editor-pop-none');
  nenhum.textContent = listaDoPopover.length ? '' : tr('editor.popover.none');
  nenhum.hidden = listaDoPopover.length > 0;
  const { editor, perguntar } = escolha();
  popover.querySelector('.editor-pop-ask-box').checked = perguntar;
  const radios = [...grupo.querySelectorAll('input')];
  const guardado = editor ? radios.find((r) => r.value === editor.id) : null;
  (guardado || radios[0]).checked = true;
  popover.hidden = false;
  posicionar();
  const alvo = radios.find((r) => r.checked) || focaveis()[0];
  if (alvo) alvo.focus();
}

function fecharPopover() {
  if (!popover || popover.hidden) return;
  popover.hidden = true;
  const antes = focoAntesDoPopover;
  focoAntesDoPopover = null;
  if (antes && antes.isConnected && antes !== document.body && typeof antes.focus === 'function') {
    antes.focus();
  } else if (popover.contains(document.activeElement)) {
    document.activeElement.blur();
  }
}

export function popoverDoEditorAberto() {
  return !!popover && !popover.hidden;
}

async function confirmarPopover() {
  if (!popover || popover.hidden) return false;
  const marcado = popover.querySelector('input[name="klEditorPop"]:checked');
  const perguntar = popover.querySelector('.editor-pop-ask-box').checked;
  const ctx = contextoDoPopover;
  const lista = listaDoPopover;
  fecharPopover();
  if (!marcado || !ctx) return false;
  let editor;
  if (marcado.value === OUTRO) {
    try {
      editor = await chamar('kl_editor_choose', {});
    } catch (e) {
      tratarErro(e);
      return false;
    }
  } else {
    editor = lista.find((e) => String(e.id) === marcado.value);
  }
  if (!editor) return false;
  try {
    await setEditorPrefs(editor, perguntar, escolha().projeto);
  } catch {
    return false;
  }
  return lancar(ctx, null);
}

function teclaNoPopover(e) {
  if (ehTeclaDeIme(e)) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    fecharPopover();
  } else if (e.key === 'Enter' && e.target && e.target.localName === 'input' && e.target.type === 'radio') {
    e.preventDefault();
    e.stopPropagation();
    confirmarPopover();
  } else if (e.key === 'Tab') {
    prenderTab(e, focaveis());
  }
}

// ---------------------------------------------------------------------------
// The preferences window's editor section

// The stored editor comes first when detection no longer lists it.
export function entradasDaLista(cache, escolhido) {
  const lista = Array.isArray(cache) ? [...cache] : [];
  if (escolhido && !lista.some((e) => e && e.id === escolhido.id)) lista.unshift({ ...escolhido, versao: null });
  return lista;
}

function itemDaLista(ed, escolhido) {
  const li = document.createElement('li');
  const botao = document.createElement('button');
  botao.type = 'button';
  botao.className = 'editor-item';
  botao.dataset.id = ed.id;
  botao.setAttribute('aria-pressed', escolhido && escolhido.id === ed.id ? 'true' : 'false');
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

function sincronizarListaDoPainel() {
  const lista = document.getElementById('setEditorList');
  if (!lista) return;
  const { editor } = escolha();
  const entradas = entradasDaLista(editoresCache, editor);
  lista.replaceChildren(...entradas.map((ed) => itemDaLista(ed, editor)));
  const vazio = document.getElementById('setEditorEmpty');
  if (vazio) vazio.hidden = entradas.length > 0;
}

const ignorar = () => {};

function aoEscolherDaLista(e) {
  const item = e.target && typeof e.target.closest === 'function' ? e.target.closest('.editor-item[data-id]') : null;
  if (!item) return;
  const id = item.dataset.id;
  const { editor, perguntar, projeto } = escolha();
  const ed = (editoresCache || []).find((x) => x && x.id === id) || (editor && editor.id === id ? editor : null);
  if (ed) setEditorPrefs(ed, perguntar, projeto).catch(ignorar);
}

async function escolherOutro() {
  let escolhido;
  try {
    escolhido = await chamar('kl_editor_choose', {});
  } catch (e) {
    tratarErro(e);
    return;
  }
  const { perguntar, projeto } = escolha();
  if (escolhido) await setEditorPrefs(escolhido, perguntar, projeto).catch(ignorar);
}

async function testarEditor() {
  try {
    await chamar('kl_editor_test', {});
  } catch (e) {
    tratarErro(e);
  }
}

function setupSecaoDoEditor() {
  const ligar = (id, fn) => {
    const el = document.getElementById(id);
    if (el) el.addEventListener('click', fn);
  };
  ligar('setEditorList', aoEscolherDaLista);
  ligar('setEditorOther', () => escolherOutro());
  ligar('setEditorRefresh', () => atualizarEditores(true));
  ligar('setEditorTest', () => testarEditor());
}

// ---------------------------------------------------------------------------
// Set-up

// The document bar is rebuilt on every render: its button is reached through
// the document area.
export function setupBotaoDoEditor() {
  registrarBotaoDaBarra({ nome: 'abrirNoEditor', ordem: ORDEM_DA_BARRA.abrirNoEditor, html: botaoAbrirNoEditor });
  aoMudarPref(EDITOR_KEY, reetiquetar);
  setupSecaoDoEditor();
  registrarAcao('open-in-editor', (origem = 'menu', opts) => abrirNoEditor(origem, opts));
  registrarAcao('open-with-other', () => abrirNoEditor('abrir-com', { outro: true }));
  for (let i = 0; i < ENTRADAS_NUMERADAS; i++) registrarAcao('open-with-' + i, () => abrirComSlot(i));
  if (shell) {
    shell.addEventListener('click', (e) => {
      const alvo = e.target instanceof Element ? e.target.closest('#openInEditorBtn') : null;
      if (alvo) abrirNoEditor('botao');
    });
  }
  document.addEventListener(
    'mousedown',
    (e) => {
      if (popoverDoEditorAberto() && !(e.target instanceof Node && popover.contains(e.target))) fecharPopover();
    },
    true,
  );
}

// Every window follows the host's choice and list: its Open With slots must
// point at the order the host used for the menu.
export function setupAbrirNoEditor() {
  if (!hasNativeBridge()) return;
  const seguir = () => {
    hidratar();
    atualizarEditores(false);
  };
  seguir();
  ouvirNativo('kl://editor-changed', seguir, false);
}
