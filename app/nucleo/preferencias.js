// The page's preferences: one store for all of them. Each key is declared
// once below, with its default and how its stored text reads; the store
// keeps the value, writes it to the page's storage, tells the other windows
// and calls whoever subscribed to the key. It calls no feature: the features
// that apply a preference subscribe in their set-up.

import { KL_KEYS, PREFS_DO_HOST } from './keys.js';
import { tr } from './i18n.js';
import { emit, hasNativeBridge, chamar, mensagemDeErro } from '../ponte/ponte.js';
import { flashErro, flashNote } from './notas.js';

export const WRAP_KEY = KL_KEYS.WRAP;
export const IMAGES_KEY = KL_KEYS.IMAGES;
export const URL_LINKS_KEY = KL_KEYS.URL_LINKS;
export const FILE_LINKS_KEY = KL_KEYS.FILE_LINKS;
export const CLOSE_ON_LAST_TAB_KEY = KL_KEYS.CLOSE_ON_LAST_TAB;
// The zoom has no control in the panel, hence no shared key.
export const ZOOM_KEY = 'kl-zoom';
// The code editor chosen and its two switches, one value since the host
// stores the three together; never in the page's storage.
export const EDITOR_KEY = 'kl-editor';
// The user's own shortcut combinations, by shortcut id.
export const SHORTCUTS_KEY = 'kl:shortcuts';

// Blocked or unavailable storage throws; unguarded, that would stop the
// whole page script while the modules load.
export function storageGet(chave) {
  try {
    return localStorage.getItem(chave);
  } catch {
    return null;
  }
}

export function storageSet(chave, valor) {
  try {
    localStorage.setItem(chave, valor);
    return true;
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------
// The keys

const emPalavra = (v) => (v ? 'on' : 'off');

// Each kind says how a stored text reads (undefined: not a value of the key,
// which a window receiving it from another ignores), how a written value is
// made valid, and how it is stored; `igual`, where identity is not the test,
// when two values are one. Stored texts are those of earlier versions, so a
// user's choices survive an update.
const ligadoPorPadrao = Object.freeze({ padrao: true, deTexto: (t) => t !== 'off', valido: (v) => !!v, emTexto: emPalavra });
const desligadoPorPadrao = Object.freeze({ padrao: false, deTexto: (t) => t === 'on', valido: (v) => !!v, emTexto: emPalavra });

// The first value is the default.
function umDe(...valores) {
  const [padrao] = valores;
  return Object.freeze({
    padrao,
    deTexto: (t) => (valores.includes(t) ? t : undefined),
    valido: (v) => (valores.includes(v) ? v : padrao),
    emTexto: String,
  });
}

const numeroPositivo = (v) => {
  const n = typeof v === 'number' ? v : Number.parseFloat(v ?? '');
  return Number.isFinite(n) && n > 0 ? n : undefined;
};

// The window's own bounds apply to it where it is used.
const positivo = Object.freeze({ padrao: 1, deTexto: numeroPositivo, valido: (v) => numeroPositivo(v) ?? 1, emTexto: String });

// The printing rules read these texts themselves, absent ones included.
const textoGuardado = Object.freeze({
  padrao: null,
  deTexto: (t) => (typeof t === 'string' ? t : null),
  valido: (v) => String(v),
  emTexto: String,
});

// A map of shortcut id to combination, stored as JSON. A stored text that is
// no such map reads as none set, and an entry that is no combination is
// dropped. Two maps are the same value when they store the same text, so a
// map another window sends twice (bus and storage event) is heard once.
function mapaDeTextos(v) {
  const limpo = {};
  if (v === null || typeof v !== 'object' || Array.isArray(v)) return Object.freeze(limpo);
  for (const [id, combo] of Object.entries(v)) if (typeof combo === 'string' && combo !== '') limpo[id] = combo;
  return Object.freeze(limpo);
}

const combinacoes = Object.freeze({
  padrao: Object.freeze({}),
  deTexto: (t) => {
    try {
      const v = JSON.parse(t);
      return v !== null && typeof v === 'object' && !Array.isArray(v) ? mapaDeTextos(v) : undefined;
    } catch {
      return undefined;
    }
  },
  valido: mapaDeTextos,
  emTexto: (v) => JSON.stringify(v),
  igual: (a, b) => JSON.stringify(a) === JSON.stringify(b),
});

// The host's prefs.json is the truth of these: the store mirrors what the
// host last said, and a write goes to the host, applied at once so the
// controls follow the click; a refusal puts back what was there.
function interruptorDoHost({ padrao, comando, recusa }) {
  return Object.freeze({
    doHost: true,
    padrao,
    valido: (v) => !!v,
    gravarNoHost: (v) => chamar(comando, { valor: v }),
    ...(recusa ? { textoDaRecusa: (erro) => tr(recusa, { erro }) } : {}),
  });
}

// The rows of the host's table that are parts of one store key.
const partesDe = (loja) => PREFS_DO_HOST.filter((p) => p.loja === loja);

function registroDoEditor(e) {
  if (e === null || typeof e !== 'object') return null;
  return {
    id: String(e.id ?? ''),
    nome: String(e.nome ?? ''),
    familia: e.familia ?? null,
    caminho: e.caminho ?? null,
    abre_na_linha: !!e.abre_na_linha,
    url_scheme: e.url_scheme ?? null,
  };
}

const doEditor = Object.freeze({
  doHost: true,
  padrao: Object.freeze(Object.fromEntries(partesDe(EDITOR_KEY).map((p) => [p.parte, p.padrao]))),
  valido: (v) => {
    const p = v !== null && typeof v === 'object' ? v : {};
    return Object.freeze({ editor: registroDoEditor(p.editor), perguntar: !!p.perguntar, projeto: !!p.projeto });
  },
  // Only the id goes: the host resolves it among the editors it knows.
  gravarNoHost: (v) =>
    chamar('kl_set_editor_prefs', {
      editor_id: v.editor ? v.editor.id : null,
      editor_perguntar: v.perguntar,
      abrir_projeto: v.projeto,
    }),
});

export const PREFERENCIAS_DA_PAGINA = Object.freeze({
  [KL_KEYS.THEME]: umDe('sistema', 'light', 'dark'),
  [KL_KEYS.CODE_THEME]: umDe('auto', 'light', 'dark'),
  [KL_KEYS.WRAP]: ligadoPorPadrao,
  [KL_KEYS.IMAGES]: ligadoPorPadrao,
  [KL_KEYS.URL_LINKS]: ligadoPorPadrao,
  [KL_KEYS.FILE_LINKS]: ligadoPorPadrao,
  [KL_KEYS.CLOSE_ON_LAST_TAB]: desligadoPorPadrao,
  [KL_KEYS.OUTLINE]: ligadoPorPadrao,
  [KL_KEYS.OPEN_TARGET]: umDe('tab', 'window'),
  [KL_KEYS.TREE_FILES]: desligadoPorPadrao,
  [KL_KEYS.TREE_OPEN]: ligadoPorPadrao,
  [ZOOM_KEY]: positivo,
  [KL_KEYS.PRINT_MARGIN]: textoGuardado,
  [KL_KEYS.PRINT_SIZE]: textoGuardado,
  [KL_KEYS.PRINT_ORIENT]: textoGuardado,
  [KL_KEYS.PRINT_NAME]: textoGuardado,
  [KL_KEYS.PRINT_PATH]: textoGuardado,
  [KL_KEYS.PRINT_STAMP]: textoGuardado,
  [KL_KEYS.PRINT_PAGE]: textoGuardado,
  [SHORTCUTS_KEY]: combinacoes,
  ...Object.fromEntries(
    PREFS_DO_HOST.filter((p) => p.chave && !p.loja).map((p) => [p.chave, interruptorDoHost(p)]),
  ),
  [EDITOR_KEY]: doEditor,
});

function declaracao(chave) {
  if (!Object.hasOwn(PREFERENCIAS_DA_PAGINA, chave)) throw new Error(`preferência não declarada: ${chave}`);
  return PREFERENCIAS_DA_PAGINA[chave];
}

// ---------------------------------------------------------------------------
// Values and listeners

// Read from storage all at once, on the first question: a value another
// window stores later must not look like this window's own.
let valores = null;
const ouvintes = new Map();

function carregados() {
  if (valores) return valores;
  valores = new Map();
  for (const [chave, d] of Object.entries(PREFERENCIAS_DA_PAGINA)) {
    valores.set(chave, d.doHost ? d.padrao : (d.deTexto(storageGet(chave)) ?? d.padrao));
  }
  return valores;
}

// Live copies of the switches read on every render and keystroke.
export let wrapOn = lerPref(WRAP_KEY);
export let imagesOn = lerPref(IMAGES_KEY);
export let urlLinksOn = lerPref(URL_LINKS_KEY);
export let fileLinksOn = lerPref(FILE_LINKS_KEY);
export let closeOnLastTab = lerPref(CLOSE_ON_LAST_TAB_KEY);

function guardarValor(chave, valor) {
  carregados().set(chave, valor);
  wrapOn = lerPref(WRAP_KEY);
  imagesOn = lerPref(IMAGES_KEY);
  urlLinksOn = lerPref(URL_LINKS_KEY);
  fileLinksOn = lerPref(FILE_LINKS_KEY);
  closeOnLastTab = lerPref(CLOSE_ON_LAST_TAB_KEY);
}

export function lerPref(chave) {
  declaracao(chave);
  return carregados().get(chave);
}

// fn(valor, chave) runs after every write of the key, here or in another
// window; the returned function unsubscribes.
export function aoMudarPref(chave, fn) {
  declaracao(chave);
  if (typeof fn !== 'function') throw new TypeError(`ouvinte de ${chave} não é função`);
  const registro = { fn };
  const lista = ouvintes.get(chave) ?? [];
  lista.push(registro);
  ouvintes.set(chave, lista);
  return () => {
    const atual = ouvintes.get(chave) ?? [];
    const i = atual.indexOf(registro);
    if (i >= 0) atual.splice(i, 1);
  };
}

// Keys whose listeners are running: a listener that writes its own key (a
// bound applied to another window's value) must not be heard again, or it
// would go round for ever.
const avisando = new Set();

// In subscription order. One listener failing neither stops the others nor
// goes unnoticed: the first failure reaches the writer once all have run.
function avisar(chave, valor) {
  if (avisando.has(chave)) return;
  avisando.add(chave);
  let falha = null;
  try {
    for (const { fn } of [...(ouvintes.get(chave) ?? [])]) {
      try {
        fn(valor, chave);
      } catch (e) {
        if (falha === null) falha = { e };
        else console.error('[prefs]', chave, e);
      }
    }
  } finally {
    avisando.delete(chave);
  }
  if (falha !== null) throw falha.e;
}

// ---------------------------------------------------------------------------
// Between windows

function origemNova() {
  try {
    if (globalThis.crypto && typeof globalThis.crypto.randomUUID === 'function') return globalThis.crypto.randomUUID();
  } catch {
    // fall back below
  }
  return String(Math.random()).replace(/\D/g, '') + String(Date.now());
}

export const ORIGEM_PREFS = origemNova();
let sequenciaDePrefs = 0;
export let sincronizandoPrefs = false;

function guardarEEnviar(chave, texto) {
  storageSet(chave, texto);
  sequenciaDePrefs += 1;
  try {
    const envio = emit('kl://pref', { chave, valor: texto, origem: ORIGEM_PREFS, seq: sequenciaDePrefs });
    if (envio && typeof envio.catch === 'function') envio.catch(() => {});
  } catch {
    // Other windows still learn of it through the storage event.
  }
}

// A value that came from another window is neither stored nor sent again,
// even when a listener writes it back: two windows would otherwise echo one
// change to each other for ever. A host preference answers a promise,
// rejected (after the note) when the host refuses; a text the host answers
// is shown as a note.
export function gravarPref(chave, valor) {
  const d = declaracao(chave);
  if (d.doHost) return gravarNoHost(chave, d, d.valido(valor));
  const v = d.valido(valor);
  guardarValor(chave, v);
  if (!sincronizandoPrefs) guardarEEnviar(chave, d.emTexto(v));
  avisar(chave, v);
}

async function gravarNoHost(chave, d, v) {
  const antes = lerPref(chave);
  guardarValor(chave, v);
  avisar(chave, v);
  if (!hasNativeBridge()) return;
  let texto;
  try {
    texto = await d.gravarNoHost(v);
  } catch (e) {
    // Only this key goes back: another the host accepted meanwhile stays.
    guardarValor(chave, antes);
    avisar(chave, antes);
    const erro = mensagemDeErro(e);
    flashErro(d.textoDaRecusa ? d.textoDaRecusa(erro) : erro);
    throw e;
  }
  if (typeof texto === 'string' && texto !== '') flashNote(texto);
}

// What the host says it holds: mirrored and heard, never written back.
export function espelharPrefDoHost(chave, valor) {
  const d = declaracao(chave);
  if (!d.doHost) throw new Error(`preferência da página: ${chave}`);
  const v = d.valido(valor);
  guardarValor(chave, v);
  avisar(chave, v);
}

// The host's view names the editor's fields its own way.
export function espelharEditorPrefs(p) {
  const v = p !== null && typeof p === 'object' ? p : {};
  espelharPrefDoHost(EDITOR_KEY, Object.fromEntries(partesDe(EDITOR_KEY).map((d) => [d.parte, v[d.campo]])));
}

// The stored text another window wrote. Only a value this window does not
// hold yet reaches the listeners; a text that is no value of the key is
// ignored.
export function receberPrefDeFora(chave, texto) {
  if (!Object.hasOwn(PREFERENCIAS_DA_PAGINA, chave) || PREFERENCIAS_DA_PAGINA[chave].doHost) return false;
  const d = PREFERENCIAS_DA_PAGINA[chave];
  const v = d.deTexto(texto);
  if (v === undefined || (d.igual ?? Object.is)(v, lerPref(chave))) return false;
  guardarValor(chave, v);
  sincronizandoPrefs = true;
  try {
    avisar(chave, v);
  } finally {
    sincronizandoPrefs = false;
  }
  return true;
}

// The switches' old names, for the callers that only flip one.
export const setWrap = (v) => gravarPref(WRAP_KEY, v);
export const setImages = (v) => gravarPref(IMAGES_KEY, v);
export const setUrlLinks = (v) => gravarPref(URL_LINKS_KEY, v);
export const setFileLinks = (v) => gravarPref(FILE_LINKS_KEY, v);
export const setCloseOnLastTab = (v) => gravarPref(CLOSE_ON_LAST_TAB_KEY, v);
