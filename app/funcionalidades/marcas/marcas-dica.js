// The hint shown when the pointer rests on a mark's bar, and the mark under a
// point; a double click on the bar edits that mark, and the Mark button opens
// the popover on the lines selected when it was pressed.

import { tr } from '../../nucleo/i18n.js';
import { shell, alturaDaJanela } from '../../nucleo/dom.js';
import { activeTab, currentDoc } from '../../nucleo/estado.js';
import { marcasNaVista } from '../../nucleo/vistas-das-marcas.js';
import { ocorrenciaAtual } from '../../nucleo/ganchos.js';
import { linhasSelecionadas, isOnGutter, lineAtY, linhaVisivel } from '../../bibliotecas/linhas-numeradas.js';
import { flashNote } from '../../nucleo/notas.js';
import { intervaloNoDocumento, linhaNoPonto } from '../../bibliotecas/abrir-editor.js';
import { inteiro } from '../../bibliotecas/ancoras.js';
import { pintavel, ancoradas, faixaDe } from './marcas-dados.js';
import { motivoSemMarcar, renderMd, faixaDoBloco } from './marcas-pintura.js';
import { abrirMarcacao, editarMarcacao } from './marcas-popover.js';

export const ATRASO_DICA_MS = 300;
export const ZONA_MD = 16;
export const MAX_DICA = 3;
export const MAX_NOTA_DICA = 1200;

function elementoDe(no) {
  return no && (no.nodeType === 1 ? no : no.parentElement);
}

// ===================================================================== hint

let dica = null;
let achadoAtual = null;
let temporizadorDica = null;

function marcasNaFaixa(tab, ini, fim) {
  let lista;
  const naVista = marcasNaVista(tab);
  if (naVista) {
    const ids = new Map((tab.marcas.marks || []).map((m) => [m.id, m]));
    lista = naVista
      .filter((x) => ids.has(x.id))
      .map((x) => ({ m: ids.get(x.id), ini: inteiro(x.line), fim: Math.max(inteiro(x.line), inteiro(x.endLine)) }));
  } else {
    lista = ancoradas(tab).map((m) => ({ m, ...faixaDe(m) }));
  }
  return lista
    .filter((x) => x.ini <= fim && x.fim >= ini)
    .sort((a, b) => a.fim - a.ini - (b.fim - b.ini) || a.ini - b.ini);
}

function achado(tab, ini, fim, el) {
  const itens = marcasNaFaixa(tab, ini, fim);
  return itens.length > 0 ? { tab, ini, fim, el, itens } : null;
}

function abaComBarra() {
  const tab = currentDoc;
  return tab && tab === activeTab && pintavel(tab) && Array.isArray(tab.marcas.marks) && tab.marcas.marks.length > 0 ? tab : null;
}

function alvoDoEvento(e) {
  const el = elementoDe(e.target);
  return el && shell && shell.contains(el) ? el : null;
}

function alvoDaBarra(e) {
  const tab = abaComBarra();
  const el = alvoDoEvento(e);
  if (!tab || !el) return null;
  if (tab.editor) {
    const celula = el.closest('.cm-kl-marks .cm-gutterElement');
    if (!celula || !celula.querySelector('.cm-kl-mark')) return null;
    const view = tab.editor.view;
    try {
      const bloco = view.lineBlockAtHeight(e.clientY - view.documentTop);
      const n = view.state.doc.lineAt(bloco.from).number;
      return achado(tab, n, n, celula);
    } catch {
      return null;
    }
  }
  if (el.closest('.fold-toggle')) return null;
  const linha = el.closest('.render:not(.md) .code-line.marca-gutter');
  if (linha) {
    if (!isOnGutter(e, linha)) return null;
    const n = inteiro(linha.getAttribute('data-ln'));
    return achado(tab, n, n, linha);
  }
  const md = renderMd();
  if (md && (md.contains(el) || el.contains(md))) {
    for (const b of md.querySelectorAll('.marca-md')) {
      const r = b.getBoundingClientRect();
      if (e.clientY >= r.top && e.clientY <= r.bottom && e.clientX >= r.left - ZONA_MD && e.clientX <= r.left + 2) {
        const f = faixaDoBloco(b);
        return achado(tab, f.ini, f.fim, b);
      }
    }
  }
  return null;
}

export function marcaNoPonto(e) {
  let a = alvoDaBarra(e);
  if (!a) {
    const tab = abaComBarra();
    const el = alvoDoEvento(e);
    if (tab && el) {
      if (tab.editor) {
        const view = tab.editor.view;
        if (view && view.dom && view.dom.contains(el)) {
          try {
            const n = view.state.doc.lineAt(view.lineBlockAtHeight(e.clientY - view.documentTop).from).number;
            a = achado(tab, n, n);
          } catch {
            a = null;
          }
        }
      } else if (renderMd()) {
        const b = el.closest('[data-ln-ini]');
        if (b) {
          const f = faixaDoBloco(b);
          a = achado(tab, f.ini, f.fim);
        }
      } else {
        const n = linhaNoPonto(el, e.clientY, { linhaVisivel, lineAtY, ocorrenciaAtual });
        if (n) a = achado(tab, n, n);
      }
    }
  }
  if (!a) return null;
  const x = a.itens[0];
  return { tab: a.tab, id: x.m.id, ini: x.ini, fim: x.fim };
}

export function abrirEdicaoDaMarca(tab, id) {
  if (tab && tab.editor && tab.editor.dirty) {
    flashNote(tr('marks.saveToEdit'));
    return false;
  }
  return editarMarcacao(tab, id);
}

function montarDica() {
  if (dica) return dica;
  dica = document.createElement('div');
  dica.className = 'marca-dica';
  dica.id = 'marcaDica';
  dica.setAttribute('role', 'tooltip');
  dica.hidden = true;
  document.body.appendChild(dica);
  return dica;
}

function preencherDica(a) {
  dica.replaceChildren();
  for (const { m, ini, fim } of a.itens.slice(0, MAX_DICA)) {
    const item = document.createElement('div');
    item.className = 'marca-dica-item';
    const nota = String(m.note ?? '').trim();
    const linhas = document.createElement('div');
    linhas.className = 'marca-dica-linhas';
    linhas.textContent = nota
      ? ini === fim
        ? tr('marks.tipOne', { n: ini })
        : tr('marks.tipMany', { ini, fim })
      : ini === fim
        ? tr('marks.tipOneNoNote', { n: ini })
        : tr('marks.tipManyNoNote', { ini, fim });
    item.appendChild(linhas);
    if (nota) {
      const n = document.createElement('div');
      n.className = 'marca-dica-nota';
      n.textContent = nota.length > MAX_NOTA_DICA ? nota.slice(0, MAX_NOTA_DICA) + '…' : nota;
      item.appendChild(n);
    }
    if (typeof m.suggestion === 'string') {
      const s = document.createElement('div');
      s.className = 'marca-dica-sug';
      s.textContent = '[' + tr('marks.hasSuggestion') + ']';
      item.appendChild(s);
    }
    dica.appendChild(item);
  }
  if (a.itens.length > MAX_DICA) {
    const mais = document.createElement('div');
    mais.className = 'marca-dica-mais';
    mais.textContent = tr('marks.tipMore', { n: a.itens.length - MAX_DICA });
    dica.appendChild(mais);
  }
}

function posicionarDica(x, y) {
  const margem = 8;
  dica.style.left = '0px';
  dica.style.top = '0px';
  const r = dica.getBoundingClientRect();
  const alturaJ = alturaDaJanela();
  let top = y + 18;
  if (top + r.height > alturaJ - margem) top = y - r.height - 10;
  let left = x + 12;
  left = Math.round(Math.min(Math.max(margem, left), window.innerWidth - r.width - margem));
  top = Math.round(Math.min(Math.max(margem, top), alturaJ - r.height - margem));
  dica.style.left = left + 'px';
  dica.style.top = top + 'px';
}

function mostrarDica(a) {
  montarDica();
  preencherDica(a);
  dica.hidden = false;
  posicionarDica(a.x, a.y);
}

export function esconderDica() {
  clearTimeout(temporizadorDica);
  temporizadorDica = null;
  achadoAtual = null;
  if (dica) dica.hidden = true;
}

function aoMoverPonteiro(e) {
  const visivel = dica && !dica.hidden;
  if (e.buttons) {
    if (visivel || temporizadorDica) esconderDica();
    return;
  }
  const a = alvoDaBarra(e);
  if (!a) {
    if (visivel || temporizadorDica) esconderDica();
    return;
  }
  if (achadoAtual && achadoAtual.el === a.el && achadoAtual.ini === a.ini && achadoAtual.fim === a.fim) return;
  a.x = e.clientX;
  a.y = e.clientY;
  clearTimeout(temporizadorDica);
  temporizadorDica = null;
  achadoAtual = a;
  if (visivel) {
    mostrarDica(a);
    return;
  }
  temporizadorDica = setTimeout(() => {
    temporizadorDica = null;
    if (achadoAtual === a && (!a.el || a.el.isConnected)) mostrarDica(a);
  }, ATRASO_DICA_MS);
}

export function ligarDica() {
  if (!shell || typeof window === 'undefined') return;
  shell.addEventListener('pointermove', aoMoverPonteiro);
  shell.addEventListener('pointerleave', esconderDica);
  window.addEventListener('pointerdown', esconderDica, true);
  window.addEventListener('keydown', esconderDica, true);
  window.addEventListener('scroll', esconderDica, true);
  window.addEventListener('wheel', esconderDica, { capture: true, passive: true });
  window.addEventListener('blur', esconderDica);
  shell.addEventListener(
    'mousedown',
    (e) => {
      if (e.button === 0 && e.detail >= 2 && alvoDaBarra(e)) e.preventDefault();
    },
    true,
  );
  shell.addEventListener('dblclick', (e) => {
    if (e.button !== 0) return;
    const a = alvoDaBarra(e);
    if (!a) return;
    e.preventDefault();
    esconderDica();
    abrirEdicaoDaMarca(a.tab, a.itens[0].m.id);
  });
  // The Mark button: the lines are read on the press, before the click can
  // change the selection.
  let lembrado = null;
  shell.addEventListener(
    'pointerdown',
    (e) => {
      const el = elementoDe(e.target);
      if (!el || !el.closest('#markBtn')) return;
      if (currentDoc && currentDoc.editor) return;
      lembrado = linhasSelecionadas() || intervaloNoDocumento();
    },
    true,
  );
  shell.addEventListener('click', (e) => {
    const el = elementoDe(e.target);
    if (!el || !el.closest('#markBtn')) return;
    const faixa = lembrado;
    lembrado = null;
    const motivo = motivoSemMarcar(currentDoc);
    if (motivo) {
      flashNote(motivo);
      return;
    }
    abrirMarcacao(faixa || undefined);
  });
}
