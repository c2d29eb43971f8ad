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

// Deliberately unchecked: without the framework this throws at once. Callers
// that need a rejection in every case call it inside a promise continuation.
export function invokeNative(cmd, args) {
  return window.__VITRAL__.core.invoke(cmd, args);
}

// kl_log must never leave a rejection unhandled: the load-time recorder would
// answer it with another kl_log.
export function logar(level, message) {
  try {
    Promise.resolve(invokeNative('kl_log', { level, message })).catch(() => {});
  } catch {
    // no bridge to log through
  }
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
      ? Promise.resolve()
          .then(() => invokeNative('kl_build_info'))
          .then(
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

export function codigoDeErro(e) {
  return e !== null && typeof e === 'object' && typeof e.codigo === 'string' ? e.codigo : null;
}

export function mensagemDeErro(e) {
  const codigo = codigoDeErro(e);
  if (codigo !== null) return typeof e.mensagem === 'string' ? e.mensagem : codigo;
  if (e !== null && typeof e === 'object') {
    if (e.message !== undefined && e.message !== null) return String(e.message);
    if (e.msg !== undefined && e.msg !== null) return String(e.msg);
    // A tagged error without a text still tells more as JSON than as
    // "[object Object]".
    try {
      const json = JSON.stringify(e);
      if (typeof json === 'string') return json;
    } catch {
      // fall through to plain conversion
    }
  }
  return String(e);
}
