// Marks drawn on the document: a bar on the gutter of a numbered source or
// beside the Markdown blocks they cross, the count on a folded line, and the
// Mark button of the document bar.

import { tr, teclasDaPlataforma } from '../../nucleo/i18n.js';
import { escapeHtml } from '../../bibliotecas/catalog.js';
import { shell } from '../../nucleo/dom.js';
import { countLines, TETO_LINHAS_GUTTER } from '../../bibliotecas/render-source.js';
import { currentDoc } from '../../nucleo/estado.js';
import { comboDoAtalho } from '../../bibliotecas/catalogo-de-atalhos.js';
import { inteiro } from '../../bibliotecas/ancoras.js';
import { disponivel, textoDe, vistaReformatada, pintavel, ancoradas, faixaDe } from './marcas-dados.js';

export function motivoSemMarcar(tab) {
  if (!disponivel(tab)) return tr('marks.button.unavailable');
  if (tab.marcas.marksIndisponivel || countLines(textoDe(tab)) > TETO_LINHAS_GUTTER) return tr('marks.tooBig');
  if (vistaReformatada(tab)) return tr('marks.jsonReformatted');
  return '';
}

export function botaoMarcar(d) {
  if (!d) return '';
  return '<button type="button" class="btn" id="markBtn">' + escapeHtml(tr('marks.button')) + '</button>';
}

export function atalhoDeMarcar() {
  return teclasDaPlataforma(comboDoAtalho('markLines') || '');
}

export function sincronizarBotaoMarcar(tab) {
  const botao = document.getElementById('markBtn');
  if (!botao) return;
  botao.setAttribute('aria-label', tr('shortcuts.markLines'));
  const motivo = motivoSemMarcar(tab);
  if (motivo) {
    botao.setAttribute('aria-disabled', 'true');
    botao.title = motivo;
  } else {
    botao.removeAttribute('aria-disabled');
    const atalho = atalhoDeMarcar();
    botao.title = atalho ? tr('marks.button.title', { atalho }) : tr('shortcuts.markLines');
  }
}

function descricaoDaMarca(ini, fim, nota) {
  const n = String(nota ?? '').replace(/\s+/g, ' ').trim();
  if (ini === fim) return n ? tr('marks.barAriaOne', { n: ini, nota: n }) : tr('marks.tipOneNoNote', { n: ini });
  return n ? tr('marks.barAriaMany', { ini, fim, nota: n }) : tr('marks.tipManyNoNote', { ini, fim });
}

function spanDaBarra(marcas) {
  const s = document.createElement('span');
  s.className = 'marca-barra';
  s.setAttribute('role', 'img');
  s.setAttribute(
    'aria-label',
    marcas
      .map((m) => {
        const { ini, fim } = faixaDe(m);
        return descricaoDaMarca(ini, fim, m.note);
      })
      .join('; '),
  );
  return s;
}

export function limparPintura() {
  if (!shell) return;
  for (const s of shell.querySelectorAll('.marca-barra')) s.remove();
  for (const el of shell.querySelectorAll('.marca-gutter')) el.classList.remove('marca-gutter');
  for (const el of shell.querySelectorAll('.marca-md')) el.classList.remove('marca-md');
  for (const el of shell.querySelectorAll('.marca-md-parcial')) {
    el.classList.remove('marca-md-parcial');
    el.removeAttribute('title');
  }
  for (const el of shell.querySelectorAll('[data-marcas]')) {
    el.removeAttribute('data-marcas');
    el.removeAttribute('title');
  }
}

export function codigoNumerado() {
  return shell ? shell.querySelector('.render:not(.md) pre.numbered > code') : null;
}

export function renderMd() {
  return shell ? shell.querySelector('.render.md') : null;
}

export function linhaEl(code, n) {
  const filho = code.children[n - 1];
  if (filho && filho.getAttribute('data-ln') === String(n)) return filho;
  return code.querySelector(':scope > .code-line[data-ln="' + n + '"]');
}

export function pintarFonte(code, marcas) {
  const porLinha = new Map();
  for (const m of marcas) {
    const { ini, fim } = faixaDe(m);
    for (let n = ini; n <= fim; n++) {
      if (!porLinha.has(n)) porLinha.set(n, []);
      porLinha.get(n).push(m);
    }
  }
  for (const [n, lista] of porLinha) {
    const el = linhaEl(code, n);
    if (!el) continue;
    el.classList.add('marca-gutter');
    const span = spanDaBarra(lista);
    const primeiro = el.firstElementChild;
    if (primeiro && primeiro.classList.contains('fold-toggle') && el.firstChild === primeiro) primeiro.after(span);
    else el.prepend(span);
  }
  pintarDobras(code);
}

export function pintarDobras(code) {
  if (!code || !shell || !shell.contains(code)) return;
  for (const el of code.querySelectorAll('[data-marcas]')) {
    el.removeAttribute('data-marcas');
    el.removeAttribute('title');
  }
  const tab = currentDoc;
  if (!tab || !pintavel(tab)) return;
  const marcas = ancoradas(tab);
  if (marcas.length === 0) return;
  for (const linha of code.querySelectorAll('.code-line.folded')) {
    if (linha.classList.contains('fold-hidden')) continue;
    const primeira = inteiro(linha.getAttribute('data-ln')) + 1;
    const ultima = inteiro(linha.dataset.foldEnd) + 1;
    const k = marcas.filter((m) => {
      const { ini, fim } = faixaDe(m);
      return ini <= ultima && fim >= primeira;
    }).length;
    if (k > 0) {
      linha.setAttribute('data-marcas', String(k));
      linha.title = tr('marks.foldContains', { n: k });
    }
  }
}

const SEM_FILHO = new Set(['TABLE', 'HR', 'DL', 'IMG', 'svg', 'SVG']);

export function blocosMd(md) {
  return [...md.querySelectorAll('[data-ln-ini]')].filter((b) => !b.parentElement.closest('[data-ln-ini]'));
}

export function faixaDoBloco(b) {
  const ini = inteiro(b.getAttribute('data-ln-ini'));
  const fimAttr = b.getAttribute('data-ln-fim');
  return { ini, fim: fimAttr === null ? ini : Math.max(ini, inteiro(fimAttr)) };
}

export function pintarMd(md, marcas) {
  for (const bloco of blocosMd(md)) {
    const { ini, fim } = faixaDoBloco(bloco);
    const cruzam = marcas.filter((m) => {
      const f = faixaDe(m);
      return f.ini <= fim && f.fim >= ini;
    });
    if (cruzam.length === 0) continue;
    bloco.classList.add('marca-md');
    const span = spanDaBarra(cruzam);
    if (bloco.tagName === 'UL' || bloco.tagName === 'OL') {
      const li = bloco.querySelector(':scope > li');
      (li || bloco).prepend(span);
    } else if (SEM_FILHO.has(bloco.tagName)) {
      bloco.before(span);
    } else {
      bloco.prepend(span);
    }
    const parciais = cruzam.filter((m) => {
      const f = faixaDe(m);
      return f.ini > ini || f.fim < fim;
    });
    if (parciais.length === 0) continue;
    bloco.classList.add('marca-md-parcial');
    bloco.title = parciais
      .map((m) => {
        const f = faixaDe(m);
        const a = Math.max(ini, f.ini);
        const z = Math.min(fim, f.fim);
        return a === z
          ? tr('marks.partialOne', { n: a, bIni: ini, bFim: fim })
          : tr('marks.partialMany', { ini: a, fim: z, bIni: ini, bFim: fim });
      })
      .join('\n');
  }
}
