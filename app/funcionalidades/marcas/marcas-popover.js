// The popover that creates or edits a mark (its lines, note and suggestion),
// the target lines marked behind it, and the offer to save an edited text
// before marking it.

import { tr } from '../../nucleo/i18n.js';
import { shell, scroller, alturaDaJanela, prenderTab, ehTeclaDeIme } from '../../nucleo/dom.js';
import { countLines, TETO_LINHAS_GUTTER } from '../../bibliotecas/render-source.js';
import { tabs, activeTab, currentDoc, publicar, EVENTOS } from '../../nucleo/estado.js';
import { salvar as salvarEdicao, ocorrenciaAtual } from '../../nucleo/ganchos.js';
import { linhasSelecionadas, lineAtY, linhaVisivel } from '../../bibliotecas/linhas-numeradas.js';
import { flashNote, esconderNota } from '../../nucleo/notas.js';
import { intervaloNoDocumento, linhaDaTela } from '../../bibliotecas/abrir-editor.js';
import { criarAncora, inteiro } from '../../bibliotecas/ancoras.js';
import {
  sensivel,
  versionar,
  disponivel,
  textoDe,
  salvarMarcas,
  avisarFalhaDeGravacao,
  vistaReformatada,
  repintar,
  totalDeLinhas,
  trechoDe,
} from './marcas-dados.js';
import { codigoNumerado, renderMd, linhaEl, blocosMd, faixaDoBloco } from './marcas-pintura.js';

// ===================================================================== popover

let popover = null;
let popoverTab = null;
let focoAntes = null;
const campos = {};

export function agora() {
  return new Date().toISOString();
}

function novoId() {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return 'm-' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10).padEnd(8, '0');
}

function montarPopover() {
  if (popover) return popover;
  const box = document.createElement('div');
  box.className = 'popover popover-marca';
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-labelledby', 'marcaTitulo');
  box.hidden = true;
  box.innerHTML =
    '<h2 class="marca-pop-title" id="marcaTitulo"></h2>' +
    '<div class="marca-pop-corpo">' +
    '<label class="marca-pop-campo marca-pop-linhas"><span class="marca-pop-rotulo"></span>' +
    '<input id="marcaLinhas" type="text" inputmode="numeric" autocomplete="off" spellcheck="false"></label>' +
    '<div class="marca-pop-campo"><label for="marcaNota"></label><textarea id="marcaNota" rows="3"></textarea></div>' +
    '<div class="marca-pop-campo"><label for="marcaSugestao"></label>' +
    '<textarea id="marcaSugestao" rows="4" spellcheck="false"></textarea>' +
    '<small id="marcaSensivel" class="marca-pop-sensivel" hidden></small></div>' +
    '</div>' +
    '<div class="marca-pop-actions"><button type="button" class="btn btn-cancelar"></button>' +
    '<button type="button" class="btn btn-primary btn-salvar"></button></div>';
  document.body.appendChild(box);
  popover = box;
  campos.titulo = box.querySelector('#marcaTitulo');
  campos.rotuloLinhas = box.querySelector('.marca-pop-rotulo');
  campos.linhas = box.querySelector('#marcaLinhas');
  campos.nota = box.querySelector('#marcaNota');
  campos.sugestao = box.querySelector('#marcaSugestao');
  campos.sensivel = box.querySelector('#marcaSensivel');
  campos.rotuloNota = box.querySelector('label[for="marcaNota"]');
  campos.rotuloSugestao = box.querySelector('label[for="marcaSugestao"]');
  campos.cancelar = box.querySelector('.btn-cancelar');
  campos.salvar = box.querySelector('.btn-salvar');
  box.addEventListener('input', aoDigitar);
  box.addEventListener('keydown', aoTeclarNoPopover);
  campos.cancelar.addEventListener('click', () => fecharPopoverMarca(false));
  campos.salvar.addEventListener('click', () => fecharPopoverMarca(true));
  window.addEventListener('resize', () => {
    if (popoverTab && !popover.hidden) posicionarPopover(popoverTab);
  });
  return box;
}

export function lerLinhas(valor, total) {
  const m = /^\s*(\d+)(?:\s*[-–—]\s*(\d+))?\s*$/.exec(String(valor ?? ''));
  if (!m) return null;
  let ini = Number(m[1]);
  let fim = m[2] === undefined ? ini : Number(m[2]);
  if (ini > fim) [ini, fim] = [fim, ini];
  if (ini < 1 || fim > total) return null;
  return { ini, fim };
}

function pintarTitulo(ini, fim) {
  const d = popoverTab && popoverTab.marcas.popoverMarca;
  let chave = d && d.id ? 'marks.popover.editTitle' : 'marks.popover.title';
  const params = ini === fim ? { n: '\ue000' } : { ini: '\ue000', fim: '\ue001' };
  if (ini === fim) chave += 'One';
  const texto = tr(chave, params);
  campos.titulo.replaceChildren();
  for (const pedaco of texto.split(/([\ue000\ue001])/)) {
    if (pedaco === '\ue000' || pedaco === '\ue001') {
      const s = document.createElement('span');
      s.className = 'marca-pop-num';
      s.textContent = String(pedaco === '\ue000' ? ini : fim);
      campos.titulo.appendChild(s);
    } else if (pedaco) {
      campos.titulo.appendChild(document.createTextNode(pedaco));
    }
  }
}

function mostrar(tab) {
  montarPopover();
  const estavaOculto = popover.hidden;
  popoverTab = tab;
  if (estavaOculto) focoAntes = document.activeElement;
  const d = tab.marcas.popoverMarca;
  campos.rotuloLinhas.textContent = tr('marks.popover.lines');
  campos.rotuloNota.textContent = tr('marks.popover.note');
  campos.rotuloSugestao.textContent = tr('marks.popover.suggestion');
  campos.cancelar.textContent = tr('marks.popover.cancel');
  campos.salvar.textContent = tr('marks.popover.save');
  campos.linhas.setAttribute('aria-label', tr('marks.popover.lines'));
  campos.linhas.value = d.linhasTexto ?? (d.ini === d.fim ? String(d.ini) : d.ini + '–' + d.fim);
  campos.linhas.setAttribute('aria-invalid', 'false');
  pintarTitulo(d.ini, d.fim);
  campos.nota.value = d.nota;
  if (sensivel(tab)) {
    campos.sugestao.disabled = true;
    campos.sugestao.value = '';
    campos.sensivel.textContent = tr('marks.popover.sensitive');
    campos.sensivel.hidden = false;
    campos.sugestao.setAttribute('aria-describedby', 'marcaSensivel');
  } else {
    campos.sugestao.disabled = false;
    campos.sugestao.value = d.sugestao;
    campos.sensivel.textContent = '';
    campos.sensivel.hidden = true;
    campos.sugestao.removeAttribute('aria-describedby');
  }
  popover.hidden = false;
  pintarAlvo();
  posicionarPopover(tab);
  campos.nota.focus({ preventScroll: true });
}

function posicionarPopover(tab) {
  if (!popover || !scroller) return;
  popover.style.maxHeight = '';
  const caixa = popover.getBoundingClientRect();
  const area = scroller.getBoundingClientRect();
  const margem = 8;
  const d = tab.marcas.popoverMarca;
  let left;
  let top;
  const code = codigoNumerado();
  const alvo = d && code && !vistaReformatada(tab) ? linhaEl(code, d.ini) : null;
  const r = alvo && !alvo.classList.contains('fold-hidden') ? alvo.getBoundingClientRect() : null;
  if (r && r.bottom > area.top && r.top < area.bottom) {
    left = r.left + 48;
    top = r.bottom + 6;
  } else {
    left = area.left + (area.width - caixa.width) / 2;
    top = area.top + 24;
  }
  const alturaJ = alturaDaJanela();
  left = Math.round(Math.min(Math.max(margem, left), window.innerWidth - caixa.width - margem));
  top = Math.round(Math.min(Math.max(margem, top), alturaJ - caixa.height - margem));
  popover.style.left = left + 'px';
  popover.style.top = top + 'px';
  popover.style.maxHeight = Math.max(0, alturaJ - top - margem) + 'px';
}

function limparAlvo() {
  if (!shell) return;
  for (const el of shell.querySelectorAll('.marca-alvo')) el.classList.remove('marca-alvo');
}

function pintarAlvo() {
  limparAlvo();
  const tab = popoverTab;
  const d = tab && tab.marcas.popoverMarca;
  if (!d || !popover || popover.hidden || tab !== currentDoc) return;
  const code = codigoNumerado();
  if (code) {
    for (let n = d.ini; n <= d.fim; n++) {
      const el = linhaEl(code, n);
      if (el) el.classList.add('marca-alvo');
    }
    return;
  }
  const md = renderMd();
  if (!md) return;
  for (const b of blocosMd(md)) {
    const f = faixaDoBloco(b);
    if (f.ini <= d.fim && f.fim >= d.ini) b.classList.add('marca-alvo');
  }
}

function esconder() {
  if (!popover || popover.hidden) return;
  popover.hidden = true;
  popoverTab = null;
  limparAlvo();
  const f = focoAntes;
  focoAntes = null;
  if (f && f.isConnected && f !== document.body && !popover.contains(f) && typeof f.focus === 'function') {
    f.focus({ preventScroll: true });
  } else if (popover.contains(document.activeElement)) {
    document.activeElement.blur();
  }
}

function aoDigitar(e) {
  const tab = popoverTab;
  const d = tab && tab.marcas.popoverMarca;
  if (!d) return;
  if (e.target === campos.nota) d.nota = campos.nota.value;
  else if (e.target === campos.sugestao) d.sugestao = campos.sugestao.value;
  else if (e.target === campos.linhas) {
    d.linhasTexto = campos.linhas.value;
    const f = lerLinhas(d.linhasTexto, totalDeLinhas(tab));
    campos.linhas.setAttribute('aria-invalid', f ? 'false' : 'true');
    if (!f) return;
    const intocada = d.sugestao === d.sugestaoOriginal;
    d.ini = f.ini;
    d.fim = f.fim;
    if (!sensivel(tab)) {
      d.sugestaoOriginal = trechoDe(textoDe(tab), f.ini, f.fim);
      if (intocada) {
        d.sugestao = d.sugestaoOriginal;
        campos.sugestao.value = d.sugestao;
      }
    }
    pintarTitulo(d.ini, d.fim);
    pintarAlvo();
  }
}

function focaveis() {
  return [...popover.querySelectorAll('input, textarea, button')].filter(
    (el) => !el.disabled && el.offsetParent !== null,
  );
}

function aoTeclarNoPopover(e) {
  if (ehTeclaDeIme(e)) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    fecharPopoverMarca(false);
  } else if (e.key === 'Enter' && !e.altKey && !e.shiftKey && (e.ctrlKey || e.metaKey || e.target === campos.linhas)) {
    e.preventDefault();
    e.stopPropagation();
    fecharPopoverMarca(true);
  } else if (e.key === 'Tab') {
    const lista = focaveis();
    prenderTab(e, lista.length > 0 ? lista : [...popover.querySelectorAll('input, textarea, button')].filter((el) => !el.disabled));
  }
}

function intervaloNoEditor(tab) {
  const view = tab.editor && tab.editor.view;
  if (!view) return null;
  const sel = view.state.selection.main;
  const ini = view.state.doc.lineAt(sel.from).number;
  const linhaFim = view.state.doc.lineAt(sel.to);
  let fim = linhaFim.number;
  if (sel.from !== sel.to && fim > ini && sel.to === linhaFim.from) fim -= 1;
  return { ini, fim };
}

function oferecerSalvarParaMarcar(tab, intervalo) {
  flashNote(tr('marks.saveToMark'), undefined, 8000);
  const nota = document.getElementById('klNote');
  if (!nota) return;
  const antes = document.activeElement;
  const botao = (texto, acao) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'kl-note-acao';
    b.textContent = texto;
    b.addEventListener('click', acao, { once: true });
    nota.append(' ', b, ' ');
    return b;
  };
  const primeiro = botao(tr('marks.saveAndMark'), async () => {
    esconderNota();
    const ok = await salvarEdicao(tab, {});
    if (ok && tab.editor && !tab.editor.dirty && tab === activeTab) abrirMarcacao(intervalo || undefined);
  });
  botao(tr('marks.popover.cancel'), () => {
    esconderNota();
    if (antes && antes.isConnected) antes.focus({ preventScroll: true });
  });
  nota.classList.add('tem-acao');
  primeiro.focus({ preventScroll: true });
}

export function abrirMarcacao(intervalo) {
  const tab = activeTab;
  if (!disponivel(tab)) return false;
  let faixa = intervalo && intervalo.ini !== undefined ? intervalo : null;
  if (tab.editor) {
    if (!faixa) faixa = intervaloNoEditor(tab);
    if (tab.editor.dirty) {
      oferecerSalvarParaMarcar(tab, faixa);
      return false;
    }
  }
  if (tab.marcas.marksIndisponivel || countLines(textoDe(tab)) > TETO_LINHAS_GUTTER) {
    flashNote(tr('marks.tooBig'));
    return false;
  }
  if (vistaReformatada(tab)) {
    flashNote(tr('marks.jsonReformatted'));
    return false;
  }
  if (tab.marcas.popoverMarca) {
    mostrar(tab);
    return true;
  }
  if (!faixa) faixa = linhasSelecionadas() || intervaloNoDocumento();
  if (!faixa) {
    const l = linhaDaTela({ linhaVisivel, lineAtY, ocorrenciaAtual });
    faixa = { ini: l, fim: l };
  }
  const total = totalDeLinhas(tab);
  const ini = Math.min(Math.max(1, inteiro(faixa.ini)), total);
  const fim = Math.min(Math.max(ini, inteiro(faixa.fim)), total);
  const texto = sensivel(tab) ? '' : trechoDe(textoDe(tab), ini, fim);
  tab.marcas.popoverMarca = { ini, fim, nota: '', sugestao: texto, sugestaoOriginal: texto, id: null, linhasTexto: null };
  mostrar(tab);
  return true;
}

export function editarMarcacao(tab, id) {
  const m = tab && Array.isArray(tab.marcas.marks) ? tab.marcas.marks.find((x) => x && x.id === id) : null;
  if (!m || !disponivel(tab) || (tab.editor && tab.editor.dirty)) return false;
  if (tab !== activeTab) return false;
  const d = tab.marcas.popoverMarca;
  if (!d || d.id !== id) {
    const a = m.anchor || {};
    const ini = inteiro(a.line) || 1;
    const fim = a.endLine !== undefined ? Math.max(ini, inteiro(a.endLine)) : ini;
    const texto = sensivel(tab) ? '' : trechoDe(textoDe(tab), ini, fim);
    tab.marcas.popoverMarca = {
      ini,
      fim,
      nota: String(m.note ?? ''),
      sugestao: sensivel(tab) ? '' : typeof m.suggestion === 'string' ? m.suggestion : texto,
      sugestaoOriginal: texto,
      id,
      linhasTexto: null,
    };
  }
  mostrar(tab);
  return true;
}

function criarOuAtualizar(tab, d) {
  const sugestao = sensivel(tab) || d.sugestao === d.sugestaoOriginal || d.sugestao === '' ? null : d.sugestao;
  if (!Array.isArray(tab.marcas.marks)) tab.marcas.marks = [];
  const t = agora();
  const existente = d.id ? tab.marcas.marks.find((m) => m && m.id === d.id) : null;
  let nova = false;
  if (existente) {
    const a = existente.anchor || {};
    if (inteiro(a.line) !== d.ini || inteiro(a.endLine) !== d.fim || existente.orphan === true) {
      existente.anchor = criarAncora(textoDe(tab), d.ini, d.fim, sensivel(tab));
      existente.orphan = false;
    }
    existente.note = d.nota;
    existente.suggestion = sugestao;
    existente.updated = t;
  } else {
    tab.marcas.marks.push({
      id: novoId(),
      created: t,
      updated: t,
      anchor: criarAncora(textoDe(tab), d.ini, d.fim, sensivel(tab)),
      note: d.nota,
      suggestion: sugestao,
      orphan: false,
    });
    nova = true;
  }
  if (tab.marcas.marksDocHash === null || tab.marcas.marksDocHash === undefined) tab.marcas.marksDocHash = tab.hash ?? null;
  tab.marcas.marksSemRegravar = false;
  versionar(tab);
  repintar(tab);
  return nova;
}

export async function fecharPopoverMarca(salvar) {
  const tab = popoverTab;
  const d = tab && tab.marcas.popoverMarca;
  if (!d) {
    esconder();
    return false;
  }
  if (salvar) {
    const f = lerLinhas(campos.linhas.value, totalDeLinhas(tab));
    if (!f) {
      campos.linhas.setAttribute('aria-invalid', 'true');
      campos.linhas.focus();
      return false;
    }
    d.ini = f.ini;
    d.fim = f.fim;
  }
  tab.marcas.popoverMarca = null;
  esconder();
  if (salvar && criarOuAtualizar(tab, d)) flashNote(tr('marks.added'));
  // Its panel may have just opened beside the text, laying it out narrower.
  if (salvar && tab === currentDoc) publicar(EVENTOS.linhasMarcadas, { aba: tab, ini: d.ini, fim: d.fim });
  publicar(EVENTOS.popoverDeMarcaFechado, { aba: tab });
  if (!salvar) return false;
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

export function sincronizarPopoverMarca() {
  const tab = activeTab;
  if (popoverTab && popoverTab !== tab) esconder();
  if (tab && tabs.includes(tab) && tab.marcas.popoverMarca) mostrar(tab);
  else esconder();
}

// A repaint of the document drops the target lines' class with the old
// lines; an open popover puts it back.
export function repintarAlvo() {
  if (popoverTab && popover && !popover.hidden) pintarAlvo();
}
