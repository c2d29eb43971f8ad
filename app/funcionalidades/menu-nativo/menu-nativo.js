// The native menu: every item id the host forwards runs one page action, in
// the window the host addressed it to.

import { tr } from '../../nucleo/i18n.js';
import { wrapOn, imagesOn, setWrap, setImages } from '../../nucleo/preferencias.js';
import { registrarAcao, rodarAcao } from '../../nucleo/acoes.js';
import { flashErro } from '../../nucleo/notas.js';
import { hasNativeBridge, chamar, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';

function novaJanelaVazia() {
  return chamar('kl_new_window', { paths: [] })
    .catch((e) => flashErro(tr('window.failed', { erro: mensagemDeErro(e) })));
}

// The host answers "quit" and "about" itself and never sends them.
const nada = () => {};

// The items no feature owns; every other id the host sends is registered by
// the feature that does the work.
export function setupAcoesDoMenu() {
  registrarAcao('new-window', novaJanelaVazia);
  registrarAcao('toggle-wrap', () => setWrap(!wrapOn));
  registrarAcao('toggle-images', () => setImages(!imagesOn));
  // The host answers this item itself; the entry stays for a page that is
  // asked to run it: the preferences window, whose updates section checks.
  registrarAcao('check-updates', () =>
    chamar('kl_open_prefs_window', { cat: 'atualizacoes' })
      .catch(() => {}),
  );
  registrarAcao('about', nada);
  registrarAcao('quit', nada);
}

// An id the page does not know throws, and the caller reports it.
export function rodarAcaoDoMenu(id) {
  if (typeof id !== 'string') return undefined;
  return rodarAcao(id);
}

// Only this window's events: an untargeted listener would run every window's
// menu actions here too.
export function setupNativeMenu() {
  return ouvirNativo('kl://menu', (ev) => {
    Promise.resolve()
      .then(() => rodarAcaoDoMenu(ev ? ev.payload : null))
      .catch((e) => console.warn('[menu]', e));
  }, true);
}

// A window created to serve a menu action gets it queued rather than emitted:
// registering a listener is itself a call to the host, so an event sent to a
// brand-new window could arrive before anyone listens.
export async function drainPendingAction() {
  if (!hasNativeBridge()) return;
  try {
    await rodarAcaoDoMenu(await chamar('kl_take_pending_action'));
  } catch {
    // nothing to run
  }
}
