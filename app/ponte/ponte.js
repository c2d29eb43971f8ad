// The page's bridge to the host: calls, events and the error values they
// answer with. Every other module reaches the host through these functions;
// the framework's page objects (window.__VITRAL__ and
// window.__VITRAL_INTERNALS__) are injected into the top frame before any
// page script runs. This module imports nothing.

// ---------------------------------------------------------------------------
// Calls and events

export function vitral() {
  return typeof window === 'undefined' ? undefined : window.__VITRAL__;
}

export function hasNativeBridge() {
  const v = vitral();
  return !!v && !!v.core && typeof v.core.invoke === 'function';
}

// The one call to the host: it always answers with a promise, even when the
// bridge is missing and the call throws at once, and a refusal always
// arrives as an ErroDaPonte, whatever form the command gave it.
export function chamar(cmd, args) {
  return new Promise((resolve) => resolve(window.__VITRAL__.core.invoke(cmd, args))).catch((e) => {
    throw erroDaPonte(e);
  });
}

// kl_log must never leave a rejection unhandled: the load-time recorder would
// answer it with another kl_log.
export function logar(level, message) {
  chamar('kl_log', { level, message }).catch(() => {});
}

export function rotuloDaJanela() {
  try {
    const meta = window.__VITRAL_INTERNALS__.metadata;
    const daView = meta.currentWebview && meta.currentWebview.label;
    if (typeof daView === 'string') return daView;
    const daJanela = meta.currentWindow && meta.currentWindow.label;
    if (typeof daJanela === 'string') return daJanela;
    return null;
  } catch {
    return null;
  }
}

// An untargeted listener hears every event of the application, including
// those the host addressed to another window: a menu action meant for a
// document window once reached the preferences window, which asked for the
// same action again, in a loop. Events addressed to one window are therefore
// listened to with soEstaJanela. When the label cannot be read, hearing too
// much is preferred to hearing nothing.
export async function ouvirNativo(nome, fn, soEstaJanela) {
  const v = vitral();
  if (!v || !v.event || typeof v.event.listen !== 'function') {
    return new Error('sem ponte de eventos');
  }
  const rotulo = soEstaJanela ? rotuloDaJanela() : null;
  try {
    if (rotulo !== null) await v.event.listen(nome, fn, { target: rotulo });
    else await v.event.listen(nome, fn);
    return null;
  } catch (e) {
    console.warn('[ponte] sem ' + nome + ':', e);
    return e ?? new Error(nome);
  }
}

// The framework's page-side events reach every window, the sender included.
export function emit(nome, payload) {
  return window.__VITRAL__.event.emit(nome, payload);
}

let promessaDaBuild = null;

export function buildInfo() {
  // This build's host answers the channel "site"; any failure means the same.
  if (!promessaDaBuild) {
    promessaDaBuild = hasNativeBridge()
      ? chamar('kl_build_info').then(
            (info) => ({ ...(info && typeof info === 'object' ? info : {}), canal: 'site' }),
            () => ({ canal: 'site' }),
          )
      : Promise.resolve({ canal: 'site' });
  }
  return promessaDaBuild;
}

export function canalDaBuild() {
  return buildInfo().then((info) => info.canal);
}

// ---------------------------------------------------------------------------
// Error values

// The host refuses in four forms: a plain text; a reading error
// {codigo, mensagem, pasta}; a tagged error {tipo, ...} whose text, when it
// has one, is in msg or motivo; and the framework's argument error, a text
// naming the argument. The page sees one: `tipo` says what went wrong,
// `mensagem` is the words to show (the host's own, else the kind), `campos`
// holds whatever else the host sent.
export class ErroDaPonte extends Error {
  constructor(tipo, mensagem, campos) {
    super(mensagem);
    this.name = 'ErroDaPonte';
    this.tipo = tipo;
    this.mensagem = mensagem;
    this.campos = Object.freeze(campos);
  }
}

const ERRO_DE_ARGUMENTO = /^invalid args `([^`]*)` for command `/;

function semChaves(objeto, chaves) {
  const r = {};
  for (const [k, v] of Object.entries(objeto)) if (!chaves.includes(k)) r[k] = v;
  return r;
}

// Any rejection, the host's or the page's own, in the one form.
export function erroDaPonte(e) {
  if (e instanceof ErroDaPonte) return e;
  if (e === undefined) return new ErroDaPonte('sem_resposta', String(e), {});
  if (typeof e === 'string') {
    const argumento = ERRO_DE_ARGUMENTO.exec(e);
    return argumento ? new ErroDaPonte('argumentos', e, { argumento: argumento[1] }) : new ErroDaPonte('texto', e, {});
  }
  if (e !== null && typeof e === 'object') {
    if (typeof e.codigo === 'string') {
      return new ErroDaPonte(e.codigo, typeof e.mensagem === 'string' ? e.mensagem : e.codigo, semChaves(e, ['codigo', 'mensagem']));
    }
    if (typeof e.tipo === 'string' && !(e instanceof Error)) {
      const texto = typeof e.msg === 'string' ? e.msg : typeof e.motivo === 'string' ? e.motivo : e.tipo;
      return new ErroDaPonte(e.tipo, texto, semChaves(e, ['tipo']));
    }
    if (e.message !== undefined && e.message !== null) return new ErroDaPonte('pagina', String(e.message), {});
    if (e.msg !== undefined && e.msg !== null) return new ErroDaPonte('pagina', String(e.msg), {});
    // An object without a text still tells more as JSON than as
    // "[object Object]".
    try {
      const json = JSON.stringify(e);
      if (typeof json === 'string') return new ErroDaPonte('pagina', json, {});
    } catch {
      // fall through to plain conversion
    }
  }
  return new ErroDaPonte('pagina', String(e), {});
}

// One field the host sent with a refusal; read by name here, so that a test
// can check every name the page reads against what the host sends.
export function campoDoErro(e, nome) {
  return erroDaPonte(e).campos[nome];
}

export function mensagemDeErro(e) {
  return erroDaPonte(e).mensagem;
}
