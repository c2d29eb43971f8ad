// Dragging a tab: inside the bar it reorders, over another window of the
// program it moves there, outside the window it detaches into a new one.
// Pages of different windows cannot hand each other a document, so a tab
// always leaves as its path and the receiving window reads the file again.
//
// The gesture uses the page's mouse events, not the web view's drag and drop,
// which the window keeps for files dropped from the file manager.

import { tr } from '../../nucleo/i18n.js';
import { tabbar } from '../../nucleo/dom.js';
import { chamar, hasNativeBridge, mensagemDeErro } from '../../ponte/ponte.js';
import { tabs, activeTab, edicaoSuja, desenharAbas } from '../../nucleo/estado.js';
import { activateTab } from '../../nucleo/ganchos.js';
import { flashNote, flashErro } from '../../nucleo/notas.js';
import { registrarAcao, rodarAcao } from '../../nucleo/acoes.js';

export const DRAG_LIMIAR = 6;
export const DRAG_SAIDA = 48;
export const DRAG_SONDA_MS = 100;

// ---------------------------------------------------------------------------
// The rules of the gesture, apart from the events

// A press becomes a drag once the pointer went this far in either direction.
export function passouDoLimiar(dx, dy) {
  return Math.abs(dx) >= DRAG_LIMIAR || Math.abs(dy) >= DRAG_LIMIAR;
}

// Outside the window in any direction, or well below the bar. Sideways counts
// as much as downwards: with two windows side by side, giving a tab back is a
// sideways gesture.
export function foraDaBarra(x, y, largura, altura, fundoDaBarra) {
  if (x < 0 || x > largura || y < 0 || y > altura) return true;
  return y > fundoDaBarra + DRAG_SAIDA;
}

export function arrasteSaiuDaBarra(e) {
  const fundo = tabbar ? tabbar.getBoundingClientRect().bottom : 0;
  return foraDaBarra(e.clientX, e.clientY, window.innerWidth, window.innerHeight, fundo);
}

// The one rule read by both the cursor during the drag and the release.
export function destinoDoArraste(podeMover, saiu, alvo) {
  if (podeMover && alvo) return 'janela';
  if (podeMover && saiu) return 'nova';
  return 'reordena';
}

// The index of the first tab whose middle lies right of the pointer.
export function indiceSob(x, meios) {
  const i = meios.findIndex((m) => m > x);
  return i === -1 ? meios.length : i;
}

// The target was measured with the tab still in place.
export function moverAba(tab, destino) {
  const de = tabs.indexOf(tab);
  if (de === -1) return false;
  const para = destino > de ? destino - 1 : destino;
  if (para === de) return false;
  tabs.splice(de, 1);
  tabs.splice(para, 0, tab);
  return true;
}

function podeMover(tab) {
  return !!tab.path && hasNativeBridge();
}

// ---------------------------------------------------------------------------
// Leaving the window

function falhaDeJanela(e) {
  flashErro(tr('window.failed', { erro: mensagemDeErro(e) }));
}

export async function moveTabToNewWindow() {
  const tab = activeTab;
  if (!tab || !tab.path) {
    flashNote(tr('window.tabNoPath'));
    return;
  }
  // The new window reads the disk: unsaved text would stay behind.
  if (edicaoSuja(tab)) {
    flashErro(tr('edit.moveBlocked'));
    return;
  }
  try {
    await chamar('kl_new_window', { paths: [tab.path] });
  } catch (e) {
    falhaDeJanela(e);
    return;
  }
  if (tabs.includes(tab)) await rodarAcao('close-tab', tab);
}

// ---------------------------------------------------------------------------
// The gesture

export let tabDrag = null;

function elementosDasAbas() {
  return tabbar ? [...tabbar.querySelectorAll('.tab[data-id]')] : [];
}

function indiceSobOPonteiro(x) {
  return indiceSob(
    x,
    elementosDasAbas().map((el) => {
      const r = el.getBoundingClientRect();
      return r.left + r.width / 2;
    }),
  );
}

function marcarArrastada(tab) {
  for (const el of elementosDasAbas()) el.classList.toggle('is-dragging', el.dataset.id === String(tab.id));
}

function atualizarCursor(d) {
  const destino = destinoDoArraste(podeMover(d.tab), d.saiu, d.alvo);
  document.body.classList.toggle('tab-to-window', destino === 'janela');
  document.body.classList.toggle('tab-will-detach', destino === 'nova');
}

function sondar(d, e) {
  if (!podeMover(d.tab)) return;
  const agora = Date.now();
  if (d.sondaEm && agora - d.sondaEm < DRAG_SONDA_MS) return;
  d.sondaEm = agora;
  const seq = ++d.sondaSeq;
  chamar('kl_window_at', { x: e.screenX, y: e.screenY })
    .then(
      (r) => {
        // A late answer must not overwrite a newer one, nor touch a drag that ended.
        if (tabDrag !== d || seq !== d.sondaSeq) return;
        const alvo = typeof r === 'string' ? r : null;
        if (alvo === d.alvo) return;
        d.alvo = alvo;
        atualizarCursor(d);
      },
      () => {},
    );
}

function aoMover(e) {
  const d = tabDrag;
  if (!d) return;
  if (!d.arrastando) {
    if (!passouDoLimiar(e.clientX - d.x0, e.clientY - d.y0)) return;
    d.arrastando = true;
    document.body.classList.add('dragging-tab');
    marcarArrastada(d.tab);
  }
  d.saiu = arrasteSaiuDaBarra(e);
  sondar(d, e);
  atualizarCursor(d);
  // With another window under the pointer the tab will leave: the bar stops
  // rearranging.
  if (!d.saiu && !d.alvo && moverAba(d.tab, indiceSobOPonteiro(e.clientX))) {
    desenharAbas();
    marcarArrastada(d.tab);
  }
}

// The release of a drag is not a click on whatever tab lies under it.
function engolirClique() {
  const engolir = (e) => {
    e.stopPropagation();
    e.preventDefault();
  };
  window.addEventListener('click', engolir, { capture: true, once: true });
  setTimeout(() => window.removeEventListener('click', engolir, { capture: true }), 0);
}

function pararDeOuvir() {
  document.removeEventListener('mousemove', aoMover, true);
  document.removeEventListener('mouseup', aoSoltar, true);
}

async function aoSoltar(e) {
  const d = tabDrag;
  pararDeOuvir();
  tabDrag = null;
  document.body.classList.remove('dragging-tab', 'tab-will-detach', 'tab-to-window');
  for (const el of elementosDasAbas()) el.classList.remove('is-dragging');
  if (!d || !d.arrastando) return;
  engolirClique();
  const tab = d.tab;
  const mover = podeMover(tab);
  const saiu = arrasteSaiuDaBarra(e);
  const xSolto = e.clientX;
  let alvo = null;
  if (mover) {
    // The last probe may be 100 ms old, and over a window stacked on this
    // one the pointer never leaves this window: the release point decides.
    try {
      const r = await chamar('kl_window_at', { x: e.screenX, y: e.screenY });
      alvo = typeof r === 'string' ? r : null;
    } catch {
      alvo = null;
    }
  }
  if (!tabs.includes(tab)) return;
  const destino = destinoDoArraste(mover, saiu, alvo);
  if (destino !== 'reordena' && edicaoSuja(tab)) {
    flashErro(tr('edit.moveBlocked'));
    return;
  }
  if (destino === 'janela') {
    try {
      await chamar('kl_send_to_window', { label: alvo, paths: [tab.path] });
    } catch (err) {
      falhaDeJanela(err);
      return;
    }
    if (tabs.includes(tab)) await rodarAcao('close-tab', tab);
    return;
  }
  if (destino === 'nova') {
    activateTab(tab, false);
    desenharAbas();
    await moveTabToNewWindow();
    return;
  }
  if (moverAba(tab, indiceSobOPonteiro(xSolto))) desenharAbas();
}

function aoPressionar(e) {
  if (e.button !== 0 || tabDrag) return;
  const alvo = e.target instanceof Element ? e.target : null;
  if (!alvo || alvo.closest('.tab-close, .tab-reload, .tab-nav')) return;
  const el = alvo.closest('.tab[data-id]');
  if (!el) return;
  const tab = tabs.find((t) => String(t.id) === el.dataset.id);
  if (!tab) return;
  // Would start selecting the label's text.
  e.preventDefault();
  tabDrag = {
    tab,
    x0: e.clientX,
    y0: e.clientY,
    arrastando: false,
    saiu: false,
    alvo: null,
    sondaEm: 0,
    sondaSeq: 0,
  };
  // While the button is held the events keep coming, also from outside the
  // window.
  document.addEventListener('mousemove', aoMover, true);
  document.addEventListener('mouseup', aoSoltar, true);
}

export function setupArrastoDeAbas() {
  registrarAcao('tab-to-window', () => moveTabToNewWindow());
  if (tabbar) tabbar.addEventListener('mousedown', aoPressionar);
}
