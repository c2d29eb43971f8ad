// The text editor of the edit mode, built on CodeMirror 6. Nothing of the
// component is fetched until the first entry into edit mode: the bundle and
// each language module are dynamic imports of files the page scheme serves.

import { tr } from '../../nucleo/i18n.js';
import { ehTeclaDeIme } from '../../nucleo/dom.js';
import { countLines, TETO_LINHAS_GUTTER } from '../../bibliotecas/render-source.js';
import { wrapOn } from '../../nucleo/preferencias.js';
import { shortNameOf, ouvir, EVENTOS } from '../../nucleo/estado.js';
import { registrarVistaDasMarcas, ORDEM_DAS_VISTAS } from '../../nucleo/vistas-das-marcas.js';
import { linguagemDe, novoRasc, miolo, formaDoEditor } from '../../bibliotecas/edicao-regras.js';
import { esperaPrimeiraTela, haFatias } from '../../bibliotecas/primeira-tela.js';

export const PRAZO_ENTER_VAZADO_MS = 500;

// ---------------------------------------------------------------------------
// Loading

let promessaDoCm = null;
let cm = null;

// One load per page; a failed one is forgotten so that the next entry tries
// again instead of inheriting the failure.
export function carregarCm() {
  if (!promessaDoCm) {
    promessaDoCm = import('../../vendor/codemirror.bundle.mjs').then(
      (m) => {
        cm = m;
        return m;
      },
      (e) => {
        promessaDoCm = null;
        throw e;
      },
    );
  }
  return promessaDoCm;
}

// Half a megabyte of script, fetched, parsed and run on the first entry, made
// that entry seconds slower than the next ones, and a long document's work
// waiting for after its first screen ran in the middle of it, only to be
// replaced by the editor. A window that offers the Edit button loads the
// component once its document has settled and the page is idle.
let preparo = false;
const PRAZO_DO_OCIO_MS = 5000;

function quandoOcioso(fn) {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(fn, { timeout: PRAZO_DO_OCIO_MS });
  else setTimeout(fn, PRAZO_DO_OCIO_MS / 10);
}

export function cmPronto() {
  return cm !== null;
}

export function prepararCmNoOcio() {
  if (preparo || promessaDoCm || typeof requestAnimationFrame !== 'function') return;
  preparo = true;
  const tentar = () => {
    if (promessaDoCm) return;
    // The document's first screen and its colouring come first. The rest
    // of a long one joins in slices for seconds: waiting for them too left
    // an Edit pressed in that time to load the component itself.
    if (esperaPrimeiraTela() || haFatias()) {
      quandoOcioso(tentar);
      return;
    }
    // A failure is not the reader's concern here: the entry loads it again
    // and says so.
    carregarCm().catch(() => {});
  };
  requestAnimationFrame(() => requestAnimationFrame(() => quandoOcioso(tentar)));
}

// ---------------------------------------------------------------------------
// Colours: those of the reading view's code themes, so a file keeps its look
// when it enters edit mode.

export const PALETA_REALCE = Object.freeze({
  kw: { claro: '#d73a49', escuro: '#ff7b72' },
  fn: { claro: '#6f42c1', escuro: '#d2a8ff' },
  num: { claro: '#005cc5', escuro: '#79c0ff' },
  str: { claro: '#032f62', escuro: '#a5d6ff' },
  bi: { claro: '#e36209', escuro: '#ffa657' },
  com: { claro: '#6a737d', escuro: '#8b949e' },
  tag: { claro: '#22863a', escuro: '#7ee787' },
  bul: { claro: '#735c0f', escuro: '#f2cc60' },
  inv: { claro: '#b31d28', escuro: '#ffa198' },
});

function regrasDeRealce(t, tom) {
  const c = (papel) => PALETA_REALCE[papel][tom];
  return [
    {
      tag: [t.keyword, t.controlKeyword, t.operatorKeyword, t.definitionKeyword, t.moduleKeyword, t.typeName,
        t.modifier, t.self],
      color: c('kw'),
    },
    {
      tag: [t.function(t.variableName), t.function(t.propertyName), t.className, t.labelName,
        t.definition(t.typeName)],
      color: c('fn'),
    },
    {
      tag: [t.number, t.bool, t.atom, t.null, t.operator, t.propertyName, t.attributeName, t.constant(t.name),
        t.standard(t.name), t.special(t.variableName), t.color, t.unit],
      color: c('num'),
    },
    { tag: t.link, color: c('num'), textDecoration: 'underline' },
    {
      tag: [t.string, t.special(t.string), t.regexp, t.escape, t.character, t.inserted, t.processingInstruction,
        t.url],
      color: c('str'),
    },
    { tag: [t.namespace, t.macroName, t.annotation, t.changed], color: c('bi') },
    { tag: [t.comment, t.meta], color: c('com') },
    { tag: t.docComment, color: c('com'), fontStyle: 'italic' },
    { tag: [t.tagName, t.quote], color: c('tag') },
    { tag: t.heading, color: c('tag'), fontWeight: 'bold' },
    { tag: [t.list, t.contentSeparator], color: c('bul') },
    { tag: [t.invalid, t.deleted], color: c('inv') },
    { tag: t.emphasis, fontStyle: 'italic' },
    { tag: t.strong, fontWeight: 'bold' },
    { tag: t.strikethrough, textDecoration: 'line-through' },
  ];
}

let estilos = null;

function estiloDeRealce(claro) {
  if (!estilos) {
    estilos = {
      claro: cm.HighlightStyle.define(regrasDeRealce(cm.tags, 'claro')),
      escuro: cm.HighlightStyle.define(regrasDeRealce(cm.tags, 'escuro')),
    };
  }
  return cm.syntaxHighlighting(claro ? estilos.claro : estilos.escuro);
}

// The editor paints on the reading view's code background, which follows the
// code theme, not the program's light or dark theme.
function fundoClaro() {
  return !!(document.body && document.body.classList.contains('code-light'));
}

function facetsDaTela() {
  const claro = fundoClaro();
  return { dark: !claro, wrap: !!wrapOn, claro };
}

function extTema(dark) {
  return cm.EditorView.theme({}, { dark });
}

function extWrap(wrap) {
  return wrap ? cm.EditorView.lineWrapping : [];
}

// ---------------------------------------------------------------------------
// Phrases

export const FRASES_DO_CM = Object.freeze({
  Completions: 'edit.cm.completions',
  'Fold line': 'edit.cm.foldLine',
  'Unfold line': 'edit.cm.unfoldLine',
  'Folded lines': 'edit.cm.foldedLines',
  'Unfolded lines': 'edit.cm.unfoldedLines',
  'folded code': 'edit.cm.foldedCode',
  unfold: 'edit.cm.unfold',
  'Control character': 'edit.cm.controlChar',
  'Selection deleted': 'edit.cm.selectionDeleted',
  to: 'edit.cm.to',
  close: 'edit.cm.close',
});

function frasesDoCm() {
  const frases = {};
  for (const [frase, chave] of Object.entries(FRASES_DO_CM)) frases[frase] = tr(chave);
  return cm.EditorState.phrases.of(frases);
}

// ---------------------------------------------------------------------------
// The completion list's keyboard. The package's own accepts on Enter as soon
// as the list opens, and the list opens by itself on any word already in the
// document: in prose, Enter swallowed the line break. Here Enter accepts only
// once the user moved in the list.

const moveuNaLista = new WeakSet();

function mover(para, porPagina) {
  return (view) => {
    const ok = cm.moveCompletionSelection(para, porPagina ? 'page' : 'option')(view);
    if (ok) moveuNaLista.add(view);
    return ok;
  };
}

function teclasDaLista() {
  return [
    cm.keymap.of([
      { key: 'Ctrl-Space', run: cm.startCompletion },
      { key: 'Escape', run: cm.closeCompletion },
      { key: 'ArrowDown', run: mover(true, false) },
      { key: 'ArrowUp', run: mover(false, false) },
      { key: 'PageDown', run: mover(true, true) },
      { key: 'PageUp', run: mover(false, true) },
      {
        key: 'Enter',
        run: (view) => {
          if (moveuNaLista.has(view) && cm.acceptCompletion(view)) return true;
          cm.closeCompletion(view);
          return false;
        },
      },
      { key: 'Tab', run: cm.acceptCompletion },
    ]),
    cm.EditorView.updateListener.of((u) => {
      if (cm.completionStatus(u.state) !== 'active') moveuNaLista.delete(u.view);
    }),
  ];
}

function configuracaoBasica() {
  return [
    cm.lineNumbers(),
    cm.highlightActiveLineGutter(),
    cm.highlightSpecialChars(),
    cm.history(),
    cm.foldGutter(),
    cm.drawSelection(),
    cm.dropCursor(),
    cm.EditorState.allowMultipleSelections.of(true),
    cm.indentOnInput(),
    cm.bracketMatching(),
    cm.closeBrackets(),
    cm.rectangularSelection(),
    cm.crosshairCursor(),
    cm.highlightActiveLine(),
    cm.keymap.of([...cm.closeBracketsKeymap, ...cm.defaultKeymap, ...cm.historyKeymap, ...cm.foldKeymap]),
  ];
}

// ---------------------------------------------------------------------------
// Marks gutter

let margem = null;

function extensaoDeMarcas() {
  if (margem) return margem.ext;
  const semente = cm.StateEffect.define();
  const campo = cm.StateField.define({
    create: () => [],
    update(lista, tr_) {
      for (const ef of tr_.effects) if (ef.is(semente)) return ef.value;
      if (!tr_.docChanged) return lista;
      return lista.map((e) => {
        const from = tr_.changes.mapPos(e.from, 1);
        const to = tr_.changes.mapPos(e.to, -1);
        return { ...e, from, to: Math.max(from, to) };
      });
    },
  });
  class Marcador extends cm.GutterMarker {
    toDOM() {
      const s = document.createElement('span');
      s.className = 'cm-kl-mark';
      return s;
    }
  }
  const marcador = new Marcador();
  const ext = [
    campo,
    cm.gutter({
      class: 'cm-kl-marks',
      lineMarker(view, linha) {
        const lista = view.state.field(campo, false) || [];
        const doc = view.state.doc;
        const n = doc.lineAt(linha.from).number;
        for (const e of lista) {
          if (!e.ativa) continue;
          if (doc.lineAt(e.from).number <= n && n <= doc.lineAt(Math.min(e.to, doc.length)).number) return marcador;
        }
        return null;
      },
      lineMarkerChange: (u) => u.docChanged || u.transactions.some((t) => t.effects.some((ef) => ef.is(semente))),
      initialSpacer: () => marcador,
    }),
  ];
  margem = { ext, semente, campo };
  // With the first editor's gutter: before it there is nothing to follow.
  ouvir(EVENTOS.marcasPintadas, ({ aba }) => conciliarMarcas(aba));
  registrarVistaDasMarcas({
    nome: 'editor',
    ordem: ORDEM_DAS_VISTAS.editor,
    linhas: (tab) => (tab && tab.editor ? marcasNoEditor(tab) : null),
  });
  return ext;
}

function posicoesDasMarcas(tab, doc) {
  const n = doc.lines;
  const r = [];
  // The marks' part is absent when the page runs without marks.
  for (const m of Array.isArray(tab.marcas?.marks) ? tab.marcas.marks : []) {
    const anc = m && m.anchor;
    if (!anc || m.orphan === true || !(anc.line >= 1)) continue;
    const a = Math.min(anc.line, n);
    const fimBruto = anc.endLine ?? anc.line;
    const b = Math.min(n, Math.max(a, fimBruto));
    r.push({ id: m.id, from: doc.line(a).from, to: doc.line(b).to, al: anc.line, ae: anc.endLine ?? anc.line, ativa: true });
  }
  return r;
}

export function semearMarcas(tab) {
  const ed = tab && tab.editor;
  if (!ed || !margem) return;
  ed.view.dispatch({ effects: margem.semente.of(posicoesDasMarcas(tab, ed.view.state.doc)) });
}

function mesmasEntradas(a, b) {
  if (a.length !== b.length) return false;
  const porId = new Map(a.map((e) => [e.id, e]));
  return b.every((e) => {
    const o = porId.get(e.id);
    return o && o.from === e.from && o.to === e.to && o.al === e.al && o.ae === e.ae && o.ativa === e.ativa;
  });
}

export function conciliarMarcas(tab) {
  const ed = tab && tab.editor;
  if (!ed || !margem) return;
  const atuais = ed.view.state.field(margem.campo, false) || [];
  const porId = new Map(atuais.map((e) => [e.id, e]));
  const novas = posicoesDasMarcas(tab, ed.view.state.doc).map((p) => {
    const velha = porId.get(p.id);
    return velha && velha.al === p.al && velha.ae === p.ae ? { ...velha, ativa: true } : p;
  });
  const ids = new Set(novas.map((e) => e.id));
  for (const e of atuais) if (!ids.has(e.id)) novas.push({ ...e, ativa: false });
  if (mesmasEntradas(atuais, novas)) return;
  const enviar = () => {
    if (tab.editor !== ed) return;
    ed.view.dispatch({ effects: margem.semente.of(novas) });
  };
  try {
    enviar();
  } catch {
    // Called from inside an editor update: once more when it has finished.
    queueMicrotask(() => {
      try {
        enviar();
      } catch (e) {
        console.error('[marcas] margem do editor:', e);
      }
    });
  }
}

export function marcasNoEditor(tab) {
  const ed = tab && tab.editor;
  if (!ed || !margem) return [];
  const doc = ed.view.state.doc;
  return (ed.view.state.field(margem.campo, false) || [])
    .filter((e) => e.ativa)
    .map((e) => ({ id: e.id, line: doc.lineAt(e.from).number, endLine: doc.lineAt(Math.min(e.to, doc.length)).number }));
}

// ---------------------------------------------------------------------------
// Editors

function novosSlots() {
  return { lang: new cm.Compartment(), tema: new cm.Compartment(), wrap: new cm.Compartment(), realce: new cm.Compartment() };
}

// `ganchos`: aoMudar(tab, state) and agendarRascunho(tab), the edit mode's
// reactions to a change of the buffer.
export function novoEstado(tab, c, ganchos) {
  const f = facetsDaTela();
  return cm.EditorState.create({
    doc: typeof tab.text === 'string' ? tab.text : '',
    extensions: [
      // Before everything else: no editor command may run on a composition
      // or a dead key.
      cm.EditorView.domEventHandlers({ keydown: (e) => ehTeclaDeIme(e) }),
      teclasDaLista(),
      configuracaoBasica(),
      cm.autocompletion({ override: [cm.completeAnyWord], defaultKeymap: false }),
      frasesDoCm(),
      cm.keymap.of([cm.indentWithTab]),
      c.lang.of([]),
      c.tema.of(extTema(f.dark)),
      c.realce.of(estiloDeRealce(f.claro)),
      c.wrap.of(extWrap(f.wrap)),
      extensaoDeMarcas(),
      cm.EditorView.contentAttributes.of({ 'aria-label': shortNameOf(tab.name) }),
      cm.EditorView.updateListener.of((u) => {
        if (!u.docChanged) return;
        ganchos.aoMudar(tab, u.state);
        const ed = tab.editor;
        if (ed && ed.view === u.view && ed.dirty && !ed.aplicandoDisco) ganchos.agendarRascunho(tab);
      }),
    ],
  });
}

export function criarEditor(tab, ganchos) {
  const g = tab.edicao.estadoGuardado && tab.edicao.estadoGuardado.texto === tab.text ? tab.edicao.estadoGuardado : null;
  tab.edicao.estadoGuardado = null;
  const c = g ? g.c : novosSlots();
  const state = g ? g.state : novoEstado(tab, c, ganchos);
  const ed = {
    view: null,
    c,
    dirty: false,
    docSalvo: g && g.docSalvo ? g.docSalvo : state.doc,
    salvando: false,
    rasc: novoRasc(),
    semRascunho: tab.sensivel === true,
    facets: g ? g.facets : facetsDaTela(),
    langPronta: g ? !!g.langPronta : false,
    aplicandoDisco: false,
  };
  tab.editor = ed;
  ed.view = new cm.EditorView({ state });
  semearMarcas(tab);
  if (ed.docSalvo !== state.doc) {
    ganchos.aoMudar(tab, state);
    if (ed.dirty) ganchos.agendarRascunho(tab);
  }
}

export async function carregarLinguagem(tab) {
  const ed = tab && tab.editor;
  if (!ed || ed.langPronta) return;
  // Parsing a very long text would stall the page.
  if (countLines(ed.view.state.doc.toString()) > TETO_LINHAS_GUTTER) return;
  const l = linguagemDe(tab);
  if (!l || !cm.languages || typeof cm.languages[l.nome] !== 'function') return;
  try {
    const suporte = await cm.languages[l.nome](l.opcoes);
    if (tab.editor !== ed) return;
    ed.langPronta = true;
    ed.view.dispatch({ effects: ed.c.lang.reconfigure(suporte) });
  } catch (e) {
    console.error('[edição] linguagem não carregou:', e);
  }
}

export function atualizarFacets(tab) {
  const ed = tab && tab.editor;
  if (!ed || !cm) return;
  const f = facetsDaTela();
  const efeitos = [];
  if (f.dark !== ed.facets.dark) efeitos.push(ed.c.tema.reconfigure(extTema(f.dark)));
  if (f.wrap !== ed.facets.wrap) efeitos.push(ed.c.wrap.reconfigure(extWrap(f.wrap)));
  if (f.claro !== ed.facets.claro) efeitos.push(ed.c.realce.reconfigure(estiloDeRealce(f.claro)));
  if (efeitos.length === 0) return;
  ed.facets = f;
  ed.view.dispatch({ effects: efeitos });
}

// ---------------------------------------------------------------------------
// The find bar's current hit in the buffer: selected and put in the middle of
// the view, as the reading view puts its hits. The keyboard stays in the
// bar's field; the selection is drawn without the focus.

export function mostrarNoEditor(tab, de, ate) {
  const ed = tab && tab.editor;
  if (!ed || !cm) return false;
  const n = ed.view.state.doc.length;
  const a = Math.min(Math.max(0, de), n);
  const b = Math.min(Math.max(a, ate), n);
  ed.view.dispatch({
    selection: { anchor: a, head: b },
    effects: cm.EditorView.scrollIntoView(a, { y: 'center' }),
    userEvent: 'select.search',
  });
  return true;
}

// ---------------------------------------------------------------------------
// The Enter guard. The host's permission dialog closes on the key-down of
// Enter; the rest of that press (its repeat, or the character arriving as an
// input event) would land in the freshly focused editor as an empty line.

export function segurarEnterVazado(view) {
  const el = view && view.dom;
  if (!el) return;
  let vencido = false;
  let engoliu = false;
  const relogio = setTimeout(() => {
    vencido = true;
  }, PRAZO_ENTER_VAZADO_MS);
  const engolir = (e) => {
    e.preventDefault();
    e.stopPropagation();
  };
  const aoDescer = (e) => {
    engoliu = false;
    if (e.key !== 'Enter') return;
    if (vencido && !e.repeat) {
      soltar();
      return;
    }
    engolir(e);
    engoliu = true;
  };
  const aoEntrar = (e) => {
    if (e.inputType !== 'insertParagraph' && e.inputType !== 'insertLineBreak') return;
    if (vencido && !engoliu) return;
    engolir(e);
  };
  const soltar = () => {
    clearTimeout(relogio);
    el.removeEventListener('keydown', aoDescer, true);
    el.removeEventListener('beforeinput', aoEntrar, true);
    el.removeEventListener('keyup', soltar, true);
  };
  el.addEventListener('keydown', aoDescer, true);
  el.addEventListener('beforeinput', aoEntrar, true);
  el.addEventListener('keyup', soltar, true);
}

// ---------------------------------------------------------------------------
// Replacing the buffer's middle

export function trocaDoMiolo(state, a, b, historico) {
  const m = miolo(formaDoEditor(a), formaDoEditor(b));
  // An undoable replacement stands alone in the history, so that Undo gives
  // back exactly the text it replaced and not also what was typed just before.
  return {
    changes: m,
    annotations: historico ? cm.isolateHistory.of('full') : cm.Transaction.addToHistory.of(false),
  };
}
