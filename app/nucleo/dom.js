// Static elements of the shell that several modules read while they load,
// and the few helpers those modules share at top level. This module imports
// nothing, so it is evaluated before any module that imports it, whatever
// the order of the script tags.
//
// Only elements that live for the whole page belong here: anything rebuilt
// through its container's markup (the drop zone, recent-file buttons…) must
// be looked up at each use, or the reference would point at a detached node.

export const shell = document.getElementById('shell');
export const scroller = document.getElementById('scroller');
export const docFile = document.getElementById('docFile');
export const tabbar = document.getElementById('tabbar');
export const printBtn = document.getElementById('printBtn');

// A sidebar narrower than this vanishes into its own border, a wider one
// swallows the document.
export const SIDEBAR_W_MIN = 180;
export const SIDEBAR_W_MAX = 640;

const MARGEM_SOB_A_BARRA = 8;
const ALTURA_MINIMA_DA_CAIXA = 120;

export function alturaDaJanela() {
  return window.innerHeight || document.documentElement.clientHeight || 0;
}

function barraDoDocumento() {
  return shell ? shell.querySelector(':scope > .doc-meta') : null;
}

// Keeps a fixed box just under the sticky document bar. The bar is rebuilt by
// every render and slides up while the document scrolls, so the position is
// recomputed on resize, on scroll and whenever the current bar changes size.
export function ancorarAbaixoDaBarra(caixa) {
  const Observador = typeof ResizeObserver === 'function' ? ResizeObserver : null;
  const observador = Observador ? new Observador(() => posicionar()) : null;
  const quadro = document.getElementById('scroller');
  let barraObservada = null;
  let solto = false;

  function soltar() {
    if (solto) return;
    solto = true;
    window.removeEventListener('resize', posicionar);
    if (quadro) quadro.removeEventListener('scroll', posicionar);
    if (observador) observador.disconnect();
  }

  function posicionar() {
    if (solto) return;
    if (!caixa.isConnected) {
      soltar();
      return;
    }
    const h = alturaDaJanela();
    let topo = Math.round(0.2 * h);
    const barra = barraDoDocumento();
    if (observador && barra !== barraObservada) {
      if (barraObservada) observador.unobserve(barraObservada);
      if (barra) observador.observe(barra);
      barraObservada = barra;
    }
    if (barra) {
      const r = barra.getBoundingClientRect();
      if (r.height !== 0 && r.bottom > 0) {
        topo = Math.max(topo, Math.ceil(r.bottom) + MARGEM_SOB_A_BARRA);
      }
    }
    caixa.style.top = topo + 'px';
    caixa.style.maxHeight = Math.max(ALTURA_MINIMA_DA_CAIXA, h - topo - MARGEM_SOB_A_BARRA) + 'px';
  }

  window.addEventListener('resize', posicionar);
  if (quadro) quadro.addEventListener('scroll', posicionar, { passive: true });
  posicionar();
  return soltar;
}

function lerLarguraGuardada(chave) {
  try {
    const n = Number.parseInt(localStorage.getItem(chave), 10);
    return Number.isFinite(n) ? n : null;
  } catch {
    return null;
  }
}

// The width goes straight to local storage rather than through the
// preference broadcast: it is not a setting, and other windows pick it up
// the next time they load.
export function ligarAlcaDeLargura({ alca, painel, chave, prop, min, max, lado }) {
  const raiz = document.documentElement;
  const guardada = lerLarguraGuardada(chave);
  if (guardada !== null && guardada >= min && guardada <= max) {
    raiz.style.setProperty(prop, guardada + 'px');
  }
  if (!alca || !painel) return;

  alca.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    try {
      alca.setPointerCapture(e.pointerId);
    } catch {
      // Without capture the listeners on the window still follow the pointer.
    }
    const caixa = painel.getBoundingClientRect();
    let largura = 0;

    const mover = (ev) => {
      const bruta = lado === 'esquerda' ? caixa.right - ev.clientX : ev.clientX - caixa.left;
      largura = Math.min(max, Math.max(min, Math.round(bruta)));
      raiz.style.setProperty(prop, largura + 'px');
    };
    // A drag can also end by cancel or by losing the capture (the system
    // took the pointer); missing those left the move listener behind, so
    // that mere hovering kept resizing the sidebar.
    const terminar = () => {
      window.removeEventListener('pointermove', mover);
      window.removeEventListener('pointerup', terminar);
      window.removeEventListener('pointercancel', terminar);
      window.removeEventListener('lostpointercapture', terminar);
      if (largura === 0) return;
      try {
        localStorage.setItem(chave, String(largura));
      } catch {
        // Storage full or unavailable: the width simply is not remembered.
      }
    };
    window.addEventListener('pointermove', mover);
    window.addEventListener('pointerup', terminar);
    window.addEventListener('pointercancel', terminar);
    window.addEventListener('lostpointercapture', terminar);
  });
}

export function ehTeclaDeIme(e) {
  return !!e && (e.isComposing === true || e.keyCode === 229 || e.key === 'Dead');
}

export function prenderTab(e, focaveis) {
  const lista = Array.from(focaveis || []);
  if (lista.length === 0) return;
  const i = lista.indexOf(document.activeElement);
  const ultimo = lista.length - 1;
  if (e.shiftKey) {
    if (i <= 0) {
      e.preventDefault();
      lista[ultimo].focus();
    }
  } else if (i === -1 || i === ultimo) {
    e.preventDefault();
    lista[0].focus();
  }
}

// One open question per group; a newer one supersedes the older, which then
// answers its escape value so that its caller never waits forever.
const perguntasAbertas = new Map();

export function perguntaAberta(grupo) {
  return perguntasAbertas.has(grupo);
}

function preencherTitulo(p, texto) {
  String(texto ?? '').split('`').forEach((pedaco, i) => {
    if (pedaco === '') return;
    if (i % 2 === 1) {
      const code = document.createElement('code');
      code.textContent = pedaco;
      p.appendChild(code);
    } else {
      p.appendChild(document.createTextNode(pedaco));
    }
  });
}

// `sinal`: an AbortSignal that takes the question away unanswered (null).
export function perguntarNoApp(titulo, botoes, { id = 'klPergunta', esc, grupo, classe = '', sinal = null } = {}) {
  if (sinal && sinal.aborted) return Promise.resolve(null);
  const anterior = perguntasAbertas.get(grupo);
  if (anterior) anterior.encerrar(anterior.esc);

  return new Promise((resolve) => {
    const caixa = document.createElement('div');
    caixa.className = ['popover', 'popover-confirma', ...String(classe).split(/\s+/)]
      .filter(Boolean)
      .join(' ');
    caixa.id = id;
    caixa.setAttribute('role', 'dialog');
    caixa.setAttribute('aria-modal', 'true');
    caixa.setAttribute('aria-labelledby', id + 'Titulo');

    const p = document.createElement('p');
    p.id = id + 'Titulo';
    preencherTitulo(p, titulo);
    caixa.appendChild(p);

    const acoes = document.createElement('div');
    acoes.className = 'marca-pop-actions';
    const elementos = (botoes || []).map((b) => {
      const botao = document.createElement('button');
      botao.type = 'button';
      botao.className = b.primario ? 'btn btn-primary' : 'btn';
      botao.dataset.escolha = b.id;
      botao.textContent = b.rotulo;
      botao.addEventListener('click', () => encerrar(b.id));
      acoes.appendChild(botao);
      return botao;
    });
    caixa.appendChild(acoes);

    const focoAnterior = document.activeElement;
    let soltarAncora = () => {};
    const registro = { esc, encerrar };

    const aoAbortar = () => encerrar(null);

    function encerrar(valor) {
      if (perguntasAbertas.get(grupo) !== registro) return;
      perguntasAbertas.delete(grupo);
      if (sinal) sinal.removeEventListener('abort', aoAbortar);
      soltarAncora();
      caixa.remove();
      if (focoAnterior && focoAnterior.isConnected && typeof focoAnterior.focus === 'function') {
        focoAnterior.focus({ preventScroll: true });
      }
      resolve(valor);
    }

    caixa.addEventListener('keydown', (e) => {
      if (ehTeclaDeIme(e)) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopImmediatePropagation();
        encerrar(esc);
      } else if (e.key === 'Tab' && elementos.length > 0) {
        e.preventDefault();
        const i = elementos.indexOf(document.activeElement);
        const passo = e.shiftKey ? -1 : 1;
        const proximo = i === -1 ? (e.shiftKey ? elementos.length - 1 : 0) : (i + passo + elementos.length) % elementos.length;
        elementos[proximo].focus();
      }
    });

    perguntasAbertas.set(grupo, registro);
    if (sinal) sinal.addEventListener('abort', aoAbortar);
    document.body.appendChild(caixa);
    soltarAncora = ancorarAbaixoDaBarra(caixa);
    const inicial = elementos.find((_, i) => botoes[i].primario) || elementos[0];
    if (inicial) inicial.focus();
  });
}

export const FOLGA_BORDA_PX = 1;

// The preferences window is this same page with "?prefs" in its address.
export function modoPrefs() {
  try {
    return new URLSearchParams(window.location.search).has('prefs');
  } catch {
    return false;
  }
}

// An element of the shell by its id; none outside a page.
export function porId(id) {
  return typeof document === 'undefined' ? null : document.getElementById(id);
}

// A media query of the window, or null where the page runs without one.
export function consulta(media) {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(media) : null;
}

// A node of a selection or an event target as an element: a text node gives
// its parent.
export function elementoDe(no) {
  return no && (no.nodeType === 1 ? no : no.parentElement);
}
