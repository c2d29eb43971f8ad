// The window's open documents: the tab list with the record every tab is,
// the one active tab and `currentDoc`, the document every other module
// reads, and the one screen transition of the document area. Nothing here is
// saved or shared: a tab lives in the page of its window and travels to
// another window only as its path.

import { tr } from './i18n.js';
import { docFile, printBtn } from './dom.js';

// Each tab keeps its whole text in memory and one file may be 25 MiB, so the
// text budget is reached by a few large files long before the tab ceiling.
export const TETO_ABAS = 30;
export const ORCAMENTO_BYTES = 96 * 1048576;
export const RENDER_CACHE_MAX = 2;

export let tabs = [];
export let activeTab = null;
export let currentDoc = null;
export let previewOn = false;
export let notViewablePath = null;
// How many times the not-viewable screen's file was handed to the system.
export let tentativasSistema = 0;

let sequenciaDeAbas = 0;
// True while the "Abrindo…" placeholder of a large document is on screen:
// the tab that was shown before has already been put away with its position.
export let marcadorNaTela = false;

// ---------------------------------------------------------------------------
// Events: what changes here is published, and the features that follow it
// subscribe in their set-up; this module calls no feature.
//
// Each event says how many listeners it takes. A notification tells what
// happened to any number of listeners, none included: its publisher needs
// nothing of them. A request is something its publisher needs done, by the
// one feature named as its owner: the owner takes it with `atender`, the
// publisher asks with `pedir`, and asking one nobody took throws, as a hook
// with no owner does.

const aviso = () => Object.freeze({ tipo: 'aviso' });
const pedido = (dono) => Object.freeze({ tipo: 'pedido', dono });

const DECLARADOS = {
  // Requests.

  // Draw the tab bar again, now: the tab list, the active tab or what a
  // tab's label shows changed. Asked before the next screen is painted
  // (mostrarNaTela with `abas`), or by the module that changed the list,
  // where it reads the bar next. dados: { aba, doc } (the active tab and the
  // document on screen).
  desenharAbas: pedido('abas'),
  // Lay the document on screen out again, now: its text, its view or its
  // edit mode changed, or it came on screen with no kept copy. It is laid
  // out before pedir returns. dados: { doc, antes } (`antes`: the text it
  // had, when only its text changed; the view may then change in place only
  // what changed).
  disporDocumento: pedido('doc-view'),
  // Opening failed (a read, a dialog, the drop's set-up, the host's queue):
  // show the message in the document area in place of a document.
  // dados: { mensagem }.
  mostrarErroDeAbertura: pedido('abas'),
  // Files are being read for a window with no document on screen: show the
  // opening note until the first one shows. dados: { titulo }.
  mostrarNotaDeAbertura: pedido('abas'),

  // Notifications.

  // The tab bar is being drawn again (fired as renderTabs starts): the open
  // files, their order or the active one may have changed. dados: { abas }.
  barraDeAbas: aviso(),
  // mostrarNaTela ran: the screen shows another document, or none, and the
  // paint of it is done. dados: { aba, doc } (null for none).
  documentoNaTela: aviso(),
  // A file was put in a tab: a new tab or the one already holding it.
  // dados: { aba, nova, doDisco } (doDisco: it was read from a path).
  abaAberta: aviso(),
  // A tab became the one on screen, at its position, with the focus placed.
  // dados: { aba }.
  abaAtivada: aviso(),
  // A tab left the list, after the screen moved to another tab or to the
  // start screen. dados: { aba, restantes } (how many tabs are left).
  abaFechada: aviso(),
  // A folder was asked for in this window (among paths to open, or by the
  // folder dialog). The reading road opens files, not folders: it hands
  // them on and needs nothing back; the sidebar adds the folder, or brings
  // it into sight when it is there already. dados: { path }.
  pastaPedida: aviso(),
  // A file or folder was opened from its path and is now the most recent
  // one (a file the tab limits turned away is not). dados: { path }.
  caminhoAberto: aviso(),
  // A tab's text was replaced by its file's new text: read again from disk
  // (with or without an editor open) or written by a save. Fired after the
  // tab holds the new text, before the document is laid out again.
  // dados: { aba, antes, depois } (the two texts).
  textoDaAbaMudou: aviso(),
  // The active document's marks were painted again and its marks panel
  // drawn. dados: { aba }.
  marcasPintadas: aviso(),
  // More of the active document's headings are on the page: the lower part
  // of a long Markdown document was read after the first paint.
  // dados: { doc }.
  titulosAcrescentados: aviso(),
  // The preferences window shows a category: the first one, one the user
  // chose, or one the host asked for. dados: { cat }.
  categoriaDasPrefs: aviso(),
  // closeFile closed every tab at once; fired while the start screen is
  // painted, before its markup is put back. dados: {}.
  arquivosFechados: aviso(),
  // The find bar's term for the folder sidebar to filter its rows by: each
  // search while folders are open, and '' when the bar closes after one.
  // dados: { termo }.
  termoDaBusca: aviso(),
  // The hidden lines of a numbered block changed (a fold opened or closed,
  // or the folds were restored at a render). dados: { bloco } (the code
  // element).
  dobrasAplicadas: aviso(),
  // A read of a tab being edited failed (its file was moved away, deleted or
  // cannot be read any more): the edit is left without its file.
  // dados: { aba }.
  edicaoSemArquivo: aviso(),
  // The active tab's document is leaving the screen for one that is no
  // document (an error, a file that cannot be shown). The tabs keep its
  // elements for its return; without that it is laid out again when it
  // comes back, so the publisher needs nothing done. dados: { aba }.
  documentoSaiDaTela: aviso(),
  // The start screen was put back in the document area; the recent files
  // are drawn on it. dados: {}.
  telaInicialMostrada: aviso(),
  // A tab's file went past the read ceiling, grew or shrank there, or came
  // back under it and was read: the tab shows the text of its last read,
  // and its bar says whether that is the file still. dados: { aba }.
  tetoDaAbaMudou: aviso(),
  // A tab's mark popover closed, saved or not; a re-read of its file that
  // waited for it may now replace the text. dados: { aba }.
  popoverDeMarcaFechado: aviso(),
  // A mark was just saved on lines ini to fim of the document on screen;
  // its panel may lay the text out anew, and those lines stay in sight.
  // dados: { aba, ini, fim }.
  linhasMarcadas: aviso(),
};

export const EVENTOS = Object.freeze(Object.fromEntries(Object.keys(DECLARADOS).map((nome) => [nome, nome])));

function declarado(nome, tipo) {
  if (!Object.hasOwn(DECLARADOS, nome)) throw new Error(`evento desconhecido: ${nome}`);
  const d = DECLARADOS[nome];
  if (d.tipo !== tipo) {
    throw new Error(d.tipo === 'pedido' ? `${nome} é um pedido: pedir e atender, não publicar e ouvir` : `${nome} é um aviso: publicar e ouvir, não pedir e atender`);
  }
  return d;
}

// The owner a request names, or null for a notification.
export function donoDoEvento(nome) {
  if (!Object.hasOwn(DECLARADOS, nome)) throw new Error(`evento desconhecido: ${nome}`);
  return DECLARADOS[nome].dono ?? null;
}

const ouvintes = new Map();
const atendentes = new Map();

// Returns the function that ends the subscription.
export function ouvir(nome, fn) {
  declarado(nome, 'aviso');
  if (typeof fn !== 'function') throw new Error(`ouvinte de ${nome} não é uma função`);
  // A wrapper per subscription, so the same function subscribed twice is
  // two subscriptions and ending one leaves the other.
  const inscricao = (dados) => fn(dados);
  if (!ouvintes.has(nome)) ouvintes.set(nome, []);
  ouvintes.get(nome).push(inscricao);
  return () => {
    const lista = ouvintes.get(nome);
    const i = lista ? lista.indexOf(inscricao) : -1;
    if (i !== -1) lista.splice(i, 1);
  };
}

// One listener's fault is reported and does not keep the others from the
// change, nor the publisher from going on.
function entregar(nome, fn, dados) {
  try {
    fn(dados);
  } catch (e) {
    console.error(`Kelvaro: ouvinte de ${nome} falhou:`, e);
  }
}

// Synchronous, in subscription order.
export function publicar(nome, dados) {
  declarado(nome, 'aviso');
  const lista = ouvintes.get(nome);
  if (!lista) return;
  for (const fn of [...lista]) entregar(nome, fn, dados);
}

// The owner takes the request; a second one is a wiring fault, as a second
// owner of an action is. Returns the function that gives it up.
export function atender(nome, fn) {
  declarado(nome, 'pedido');
  if (typeof fn !== 'function') throw new Error(`atendente de ${nome} não é uma função`);
  if (atendentes.has(nome)) throw new Error(`pedido atendido duas vezes: ${nome}`);
  atendentes.set(nome, fn);
  return () => {
    if (atendentes.get(nome) === fn) atendentes.delete(nome);
  };
}

// Done before this returns. The owner's fault is reported as a listener's
// is: the publishers were written against that.
export function pedir(nome, dados) {
  const { dono } = declarado(nome, 'pedido');
  const fn = atendentes.get(nome);
  if (fn === undefined) throw new Error(`pedido sem dono: ${nome} (de ${dono})`);
  entregar(nome, fn, dados);
}

// Requests no feature took; empty once the page is wired.
export function pedidosSemDono() {
  return Object.keys(DECLARADOS).filter((nome) => DECLARADOS[nome].tipo === 'pedido' && !atendentes.has(nome));
}

// The page's wiring starts from here, so wiring the features again (a page
// booted a second time in one realm) gives each request its owner anew.
export function esquecerAtendentes() {
  atendentes.clear();
}

// For a module that changed the tab list or a tab's label outside a screen
// change: the bar is drawn again before this returns.
export function desenharAbas() {
  pedir(EVENTOS.desenharAbas, { aba: activeTab, doc: currentDoc });
}

// For a module that changed what the document on screen shows: it is laid
// out again before this returns. `antes`: the text it had, when only its
// text changed (its file was read again).
export function disporDocumento({ antes } = {}) {
  pedir(EVENTOS.disporDocumento, { doc: currentDoc, antes });
}

export function setTabs(lista) {
  tabs = lista;
}

// A tab that leaves the list stops being the active one before another is
// chosen, so nothing reads a closed tab in between.
export function esquecerAbaAtiva() {
  activeTab = null;
}

export function definirMarcadorNaTela(v) {
  marcadorNaTela = !!v;
}

export function setPreviewOn(v) {
  previewOn = !!v;
}

export function setTentativasSistema(n) {
  tentativasSistema = n;
}

// ---------------------------------------------------------------------------
// Small helpers

// Host paths are POSIX: "\" is an ordinary character of a name here.
export function shortNameOf(name) {
  const texto = String(name ?? '');
  const ultimo = texto.slice(texto.lastIndexOf('/') + 1);
  return ultimo === '' ? texto : ultimo;
}

// The host's verdict on a decoding loss when it gave one; otherwise the
// replacement character in the text tells.
export function perdaDeDecode(doHost, text) {
  if (typeof doHost === 'boolean') return doHost;
  return typeof text === 'string' && text.includes('\uFFFD');
}

export function stateHtml(icon, title, body) {
  return (
    '<div class="state"><div class="big" aria-hidden="true">' +
    icon +
    '</div><h2>' +
    title +
    '</h2><p>' +
    body +
    '</p></div>'
  );
}

export function definirTexto(tab, novo) {
  tab.text = novo;
  for (const [slot, { campos, comOTexto }] of partesDaAba) {
    if (comOTexto.length === 0 || !Object.hasOwn(tab, slot)) continue;
    const padroes = campos();
    for (const campo of comOTexto) tab[slot][campo] = padroes[campo];
  }
  invalidarRenderCache(tab);
}

// ---------------------------------------------------------------------------
// Edit mode, as the tab record and the host tell it

export function estaEmEdicao(tab) {
  return !!(tab && tab.editor);
}

export function edicaoSuja(tab) {
  return !!(tab && tab.editor && tab.editor.dirty);
}

// The buffer's text, which differs from `text` while an edit is unsaved.
export function textoDoEditor(tab) {
  return tab && tab.editor ? tab.editor.view.state.doc.toString() : null;
}

// What the host last said of edit mode: false until it answered, so a
// document drawn before that shows no edit control.
let edicaoLigada = false;

export function edicaoDisponivel() {
  return edicaoLigada;
}

export function definirEdicaoDisponivel(v) {
  edicaoLigada = v === true;
}

export function invalidarRenderCache(tab) {
  if (tab === undefined) {
    for (const t of tabs) t.domCache = null;
  } else if (tab) {
    tab.domCache = null;
  }
}

// ---------------------------------------------------------------------------
// Screen transition

export function mostrarNaTela({ aba = null, doc = null, preview = false, naoExibivel = null, abas = false, pintar, nome } = {}) {
  activeTab = aba ?? null;
  currentDoc = doc ?? null;
  if (printBtn) printBtn.hidden = currentDoc === null;
  previewOn = !!preview;
  notViewablePath = naoExibivel ?? null;
  marcadorNaTela = false;
  if (abas) desenharAbas();
  if (typeof pintar === 'function') pintar();
  if (nome === undefined) {
    if (docFile) docFile.hidden = true;
  } else if (typeof nome === 'string' && nome !== '') {
    if (docFile) {
      docFile.textContent = nome;
      docFile.hidden = false;
    }
    document.title = tr('doc.title', { nome });
  } else {
    if (docFile) {
      docFile.textContent = '';
      docFile.hidden = true;
    }
    document.title = 'Kelvaro';
  }
  publicar(EVENTOS.documentoNaTela, { aba: activeTab, doc: currentDoc });
}

// A feature that keeps state of its own on each tab declares its part of the
// record at set-up: a slot named for it, and a function that returns the
// part's fields with their defaults. Every tab made after that holds the part
// in that slot, sealed; the slot itself cannot be replaced. A field of a part
// set on the record itself, or a field the part does not declare, fails where
// it is set. Declaring a part again (the page wired again) replaces it.
// `comOTexto`: the part's fields drawn from the tab's text, which go back to
// their defaults when the text is replaced (definirTexto).
const partesDaAba = new Map();

export function declararParteDaAba(slot, campos, { comOTexto = [] } = {}) {
  if (typeof slot !== 'string' || slot === '') throw new Error('parte da aba sem nome');
  if (typeof campos !== 'function') throw new Error(`parte da aba ${slot}: os campos vêm de uma função`);
  if (slot === 'id' || Object.hasOwn(camposComuns(), slot)) throw new Error(`parte da aba ${slot}: o nome é de um campo comum`);
  const padroes = campos();
  for (const campo of comOTexto) {
    if (!Object.hasOwn(padroes, campo)) throw new Error(`parte da aba ${slot}: ${campo} não é um dos seus campos`);
  }
  partesDaAba.set(slot, { campos, comOTexto });
}

// The record every tab is: the fields the tabs and the reading road share,
// each with its default, grouped by the part of the page that writes it, and
// one slot per declared part. The record is sealed, so a field set anywhere
// without being declared fails where it is set instead of living on as one
// more undeclared piece of state.
export function novaAba({ name, text, kind, lang, badge, preview = null, decodePerda = false }) {
  sequenciaDeAbas += 1;
  const aba = { id: sequenciaDeAbas, ...camposComuns(), name, text, kind, lang, badge, preview, decodePerda };
  for (const [slot, { campos }] of partesDaAba) {
    Object.defineProperty(aba, slot, { value: Object.seal(campos()), enumerable: true, writable: false });
  }
  return Object.seal(aba);
}

function camposComuns() {
  return {
    // What the file is and holds (the tabs, from the catalogue).
    name: null,
    text: null,
    kind: null,
    lang: null,
    badge: null,
    preview: null,
    decodePerda: false,
    // What the disk said of it at the last read (the reading road).
    path: null,
    lastModified: null,
    size: null,
    encoding: null,
    hash: null,
    repoRoot: null,
    bom: null,
    eol: null,
    eolContagem: null,
    escritaNegada: false,
    sensivel: false,
    // Following the file on disk, whose other fields are the reading road's
    // part (`leitura`): the poll stopped after the file went missing. A save
    // that wrote the file starts it again.
    sondaParada: false,
    // How it is shown (the tabs and the document view).
    scrollTop: 0,
    previewOn: false,
    usadaEm: 0,
    domCache: null,
    // Edit mode, whose other fields are its part (`edicao`). `editor` is the
    // open editor, null outside edit mode: its `view` holds the buffer,
    // `dirty` says the buffer differs from the saved text (estaEmEdicao,
    // edicaoSuja, textoDoEditor). Every feature reads it; edit mode alone
    // sets it.
    editor: null,
  };
}

// What the disk says of a tab's file, by the tab's names. A read, a reload
// and a save each learn some of these; the one place they are written is
// aplicarFatosDoDisco, so a fact kept by one road and forgotten by another
// cannot leave the tab's record disagreeing with itself.
const FATOS_DO_DISCO = Object.freeze([
  'path',
  'lastModified',
  'size',
  'encoding',
  'hash',
  'repoRoot',
  'bom',
  'eol',
  'eolContagem',
  'escritaNegada',
  'sensivel',
]);
// The host may leave these out or send anything: only true sets them.
const FATOS_BOOLEANOS = new Set(['escritaNegada', 'sensivel']);

// Each fact the answer has is written; one it leaves out keeps its value.
// `so`: only these facts, for a road that must keep the others (a dirty
// buffer keeps the hash its save is based on).
export function aplicarFatosDoDisco(tab, fatos, so = FATOS_DO_DISCO) {
  if (!tab || fatos === null || typeof fatos !== 'object') return;
  for (const campo of FATOS_DO_DISCO) {
    if (!so.includes(campo) || !Object.hasOwn(fatos, campo)) continue;
    tab[campo] = FATOS_BOOLEANOS.has(campo) ? fatos[campo] === true : fatos[campo];
  }
}

// The start screen as the page shows it, to go back to when the last
// document closes. Copied after the page is translated, so that going back
// shows it in the page's language.
export let INITIAL_SHELL = '';

export function guardarShellInicial(html) {
  INITIAL_SHELL = html;
}
