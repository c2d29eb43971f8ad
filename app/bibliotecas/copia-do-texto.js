// What a copy of the document gives: the file's own text over folds and cut
// lines, the clipboard write, and a cut line shown whole on demand. Reads
// the active tab and the DOM it is given; keeps nothing.

import { tr } from '../nucleo/i18n.js';
import { activeTab } from '../nucleo/estado.js';
import { elementoDe } from '../nucleo/dom.js';

export const RESTO_ADIADO = 64 * 1024;

export function cortesDaAba() {
  const cortes = activeTab ? activeTab.vista?.cortes : null;
  return cortes instanceof Map && cortes.size > 0 ? cortes : null;
}

function inserirResto(marcador, linha, cortes) {
  marcador.before(document.createTextNode(cortes.get(linha)));
  marcador.remove();
  // Copying the line no longer adds the rest.
  cortes.delete(linha);
}

export function expandirLinhaCortada(marcador) {
  const linha = Number(marcador.dataset.cut);
  const cortes = cortesDaAba();
  if (!cortes || !cortes.has(linha)) {
    marcador.remove();
    return;
  }
  if (cortes.get(linha).length <= RESTO_ADIADO) {
    inserirResto(marcador, linha, cortes);
    return;
  }
  if (marcador.classList.contains('loading')) return;
  // Megabytes inserted into a live text node block the page for seconds:
  // the waiting label is painted first.
  marcador.classList.add('loading');
  marcador.dataset.rotulo = tr('big.lineCutLoading');
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      if (marcador.isConnected && cortes.has(linha)) inserirResto(marcador, linha, cortes);
    }),
  );
}

export async function copyText(texto) {
  try {
    await navigator.clipboard.writeText(texto);
  } catch {
    // No secure context or no focus: the old copy command still works.
    const sel = window.getSelection();
    const guardados = [];
    for (let i = 0; sel && i < sel.rangeCount; i++) guardados.push(sel.getRangeAt(i));
    const area = document.createElement('textarea');
    area.value = texto;
    document.body.appendChild(area);
    area.select();
    try {
      document.execCommand('copy');
    } catch {
      // nothing to report
    }
    area.remove();
    if (sel) {
      sel.removeAllRanges();
      for (const r of guardados) sel.addRange(r);
    }
  }
}

const VISTA_DE_FONTE = '.render.code pre > code, .render.txt pre > code, .render.json pre > code';
const CAIXA_NUMERADA = 'pre.numbered > code';

function primeiroTocado(el, seletor, r) {
  for (const c of el.querySelectorAll(seletor)) if (r.intersectsNode(c)) return c;
  return null;
}

function deslocamento(dentro, no, desloc) {
  const r = document.createRange();
  r.setStart(dentro, 0);
  r.setEnd(no, desloc);
  return r.toString().length;
}

function linhaNoPonto(caixa, no, desloc, ehFim) {
  if (no === caixa) {
    const i = ehFim ? desloc - 1 : desloc;
    const filhos = caixa.children;
    return filhos[Math.max(0, Math.min(filhos.length - 1, i))] || null;
  }
  if (!caixa.contains(no)) {
    // Outside the box: the range runs past its start or its end.
    const antes = no.compareDocumentPosition(caixa) & 4 /* DOCUMENT_POSITION_FOLLOWING */;
    return antes ? caixa.firstElementChild : caixa.lastElementChild;
  }
  const el = elementoDe(no);
  return el ? el.closest('.code-line') : null;
}

function comCortesSemNumeros(r, vista, visivel, cortes) {
  if (!vista.contains(r.startContainer) || !vista.contains(r.endContainer)) return visivel;
  const inicio = deslocamento(vista, r.startContainer, r.startOffset);
  const fim = deslocamento(vista, r.endContainer, r.endOffset);
  const texto = vista.textContent;
  const linhas = Array.from(cortes.keys()).sort((a, b) => a - b);
  const fins = [];
  let linha = 1;
  let inicioDaLinha = 0;
  for (const alvo of linhas) {
    while (linha < alvo && inicioDaLinha >= 0) {
      const q = texto.indexOf('\n', inicioDaLinha);
      inicioDaLinha = q < 0 ? -1 : q + 1;
      linha++;
    }
    // A cut line beyond the displayed text (past the line ceiling) ends it.
    if (inicioDaLinha < 0) break;
    const q = texto.indexOf('\n', inicioDaLinha);
    fins.push([alvo, q < 0 ? texto.length : q]);
  }
  let resultado = visivel;
  for (let i = fins.length - 1; i >= 0; i--) {
    const [alvo, fimVisivel] = fins[i];
    if (fimVisivel > inicio && fimVisivel <= fim) {
      const onde = fimVisivel - inicio;
      resultado = resultado.slice(0, onde) + cortes.get(alvo) + resultado.slice(onde);
    }
  }
  return resultado;
}

export function selectionText() {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return '';
  const visivel = sel.toString();
  let r;
  try {
    r = sel.getRangeAt(0);
  } catch {
    return visivel;
  }
  const el = elementoDe(r.commonAncestorContainer);
  if (!el) return visivel;
  const vista = el.closest(VISTA_DE_FONTE) || primeiroTocado(el, VISTA_DE_FONTE, r);
  if (vista && activeTab && typeof activeTab.text === 'string') {
    const todo = document.createRange();
    todo.selectNodeContents(vista);
    if (r.compareBoundaryPoints(0 /* START_TO_START */, todo) <= 0 && r.compareBoundaryPoints(2 /* END_TO_END */, todo) >= 0) {
      // The only way to get the lines beyond the 500,000-line ceiling.
      return activeTab.text;
    }
  }
  const caixa = el.closest(CAIXA_NUMERADA) || primeiroTocado(el, CAIXA_NUMERADA, r);
  const cortes = cortesDaAba();
  if (!caixa) {
    if (!cortes || !vista) return visivel;
    return comCortesSemNumeros(r, vista, visivel, cortes);
  }
  const primeira = linhaNoPonto(caixa, r.startContainer, r.startOffset, false);
  const ultimaTocada = linhaNoPonto(caixa, r.endContainer, r.endOffset, true);
  if (!primeira || !ultimaTocada) return visivel;
  const linhas = caixa.children;
  const de = Number(primeira.getAttribute('data-ln')) - 1;
  let ate = Number(ultimaTocada.getAttribute('data-ln')) - 1;
  // A folded header stands for its whole block, which may reach further
  // folded lines.
  for (let mudou = true; mudou;) {
    mudou = false;
    for (let i = de; i <= ate; i++) {
      const l = linhas[i];
      if (l.classList.contains('folded')) {
        const fimDoBloco = Number(l.getAttribute('data-fold-end'));
        if (fimDoBloco > ate) {
          ate = fimDoBloco;
          mudou = true;
        }
      }
    }
  }
  let precisa = false;
  for (let i = de; i <= ate && !precisa; i++) {
    if (linhas[i].classList.contains('fold-hidden') || (cortes && cortes.has(i + 1))) precisa = true;
  }
  if (!precisa) return visivel;
  const primeiraLinha = linhas[de];
  const ultimaLinha = linhas[ate];
  const deslocInicio = !primeiraLinha.classList.contains('fold-hidden') && primeiraLinha.contains(r.startContainer)
    ? deslocamento(primeiraLinha, r.startContainer, r.startOffset)
    : 0;
  const deslocFim = !ultimaLinha.classList.contains('fold-hidden') && ultimaLinha.contains(r.endContainer)
    ? deslocamento(ultimaLinha, r.endContainer, r.endOffset)
    : null;
  const partes = [];
  for (let i = de; i <= ate; i++) {
    const original = linhas[i].textContent;
    let t = original;
    if (i === ate && deslocFim !== null) t = t.slice(0, deslocFim);
    if (i === de) t = t.slice(deslocInicio);
    const resto = cortes ? cortes.get(i + 1) : undefined;
    if (resto !== undefined) {
      const comprimento = original.endsWith('\n') ? original.length - 1 : original.length;
      if (i !== ate || deslocFim === null || deslocFim >= comprimento) {
        t = t.endsWith('\n') ? t.slice(0, -1) + resto + '\n' : t + resto;
      }
    }
    partes.push(t);
  }
  return partes.join('');
}
