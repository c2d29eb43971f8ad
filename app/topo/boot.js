// The page's entry and the only module that does anything when evaluated:
// the others only declare, and each feature's listeners, timers and host
// subscriptions start when this module runs the phases of the page's set-ups
// (montar-pagina.js) without waiting for any of them. It has the window
// shown at the right moment and reports the end of the boot to the host log.

import { iniciarFase, setupPagina } from './montar-pagina.js';
import { hasNativeBridge, chamar } from '../ponte/ponte.js';
import { iniciarSondagem } from '../funcionalidades/leitura/leitura.js';
import { modoPrefs } from '../nucleo/dom.js';
import { carregarBibliotecasNaPrimeiraAcao } from '../bibliotecas/bibliotecas.js';
import { iniciarSondagemDaArvore } from '../funcionalidades/tree/tree.js';

// The main window is created hidden. It is shown once the first drain has
// decided what the document area shows and before any file is read, so it
// never flashes the start screen over a file about to open. For a window
// already visible the host does nothing.
function mostrarJanela() {
  chamar('kl_show_window').catch(() => {});
}

// The reader's first input: the window's appearance under a resting pointer
// sends one move; a later move elsewhere is the reader's. Returns the way to
// run something once the reader has acted.
function ouvirPrimeiroGesto() {
  const pendentes = [];
  let agiu = false;
  let primeiro = null;
  const eventos = ['pointerdown', 'keydown', 'wheel', 'pointermove', 'dragenter'];
  const liberar = (e) => {
    if (e.type === 'pointermove') {
      const onde = e.clientX + ',' + e.clientY;
      if (primeiro === null || primeiro === onde) {
        primeiro = onde;
        return;
      }
    }
    agiu = true;
    for (const t of eventos) window.removeEventListener(t, liberar, true);
    for (const fn of pendentes.splice(0)) fn();
  };
  for (const t of eventos) window.addEventListener(t, liberar, { capture: true, passive: true });
  return (fn) => {
    if (agiu) fn();
    else pendentes.push(fn);
  };
}

// The preferences window shows no document: it loads the renderers'
// libraries only if something there ever asks for them.
function carregarAposOPrimeiroQuadro() {
  if (!modoPrefs()) carregarBibliotecasNaPrimeiraAcao(aoPrimeiroGesto);
}

setupPagina();

const aoPrimeiroGesto = ouvirPrimeiroGesto();
// Transitions start with it (the sheet holds them off until the root has
// `interagiu`).
aoPrimeiroGesto(() => document.documentElement.classList.add('interagiu'));

iniciarFase('pagina');

// Everything that talks to the host comes last, so that a failure there
// cannot take the rest of the page with it.
if (hasNativeBridge()) {
  iniciarFase('host', { mostrarJanela, depoisDaPrimeiraAbertura: carregarAposOPrimeiroQuadro });
} else {
  carregarAposOPrimeiroQuadro();
}

// The change polls of the open files and of the folders in the sidebar run
// for the page's life; only a test that booted a page stops them.
const sondagens = [iniciarSondagem(), iniciarSondagemDaArvore()];

export function pararSondagens() {
  for (const parar of sondagens.splice(0)) parar();
}

const vitral = window.__VITRAL__;
// Set only when the boot got this far, so that a boot interrupted midway can
// be told from one that ran and did nothing.
window.__klBoot = {
  fim: true,
  vitral: !!vitral,
  core: !!(vitral && vitral.core),
  event: !!(vitral && vitral.event),
};

if (hasNativeBridge()) {
  // Swallowed: an unhandled rejection here would be answered by the
  // load-time recorder with yet another kl_log.
  chamar('kl_log', { level: 'info', message: 'boot ok · ' + JSON.stringify(window.__klBoot) }).catch(() => {});
}
