// The marks panel beside the document: the tab's marks and its orphans, the
// keyboard of the list, delete with undo, placing an orphan again, and the
// exports (a list, a text for AI, a patch, the editor at the mark's line).

import { revelarTudo } from '../../bibliotecas/primeira-tela.js';
import { tr } from '../../nucleo/i18n.js';
import { escapeHtml } from '../../bibliotecas/catalog.js';
import { ehTeclaDeIme, porId } from '../../nucleo/dom.js';
import { tabs, currentDoc } from '../../nucleo/estado.js';
import { chamar } from '../../ponte/ponte.js';
import { irParaLinha } from '../../nucleo/ganchos.js';
import { copyText } from '../../bibliotecas/copia-do-texto.js';
import { linhasSelecionadas } from '../../bibliotecas/linhas-numeradas.js';
import { rotuloAbrirNaLinha } from '../../bibliotecas/rotulos-do-editor.js';
import { rodarAcao } from '../../nucleo/acoes.js';
import { flashNote, flashErro, esconderNota } from '../../nucleo/notas.js';
import { criarAncora, inteiro } from '../../bibliotecas/ancoras.js';
import { copiarComoLista, copiarParaIA, sugestoesDoPatch, erroDoPatch } from '../../bibliotecas/marcas-exportar.js';
import {
  sensivel,
  versionar,
  disponivel,
  abaAberta,
  textoDe,
  hashOuVazio,
  carregarMarcas,
  salvarMarcas,
  avisarFalhaDeGravacao,
  vistaReformatada,
  ancoradas,
  faixaDe,
  repintar,
  trechoDe,
} from './marcas-dados.js';
import { atalhoDeMarcar, renderMd, blocosMd, faixaDoBloco } from './marcas-pintura.js';
import { agora, editarMarcacao } from './marcas-popover.js';

// ===================================================================== panel

export function rotuloDeLinhas(a) {
  const ini = inteiro(a.line);
  const fim = inteiro(a.endLine);
  return ini === fim ? 'L' + ini : 'L' + ini + '–' + fim;
}

export function notaFalada(nota) {
  const linhas = String(nota ?? '')
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter(Boolean);
  let r = '';
  for (const l of linhas) {
    if (r === '') r = l;
    else r += (/[.,;:!?…]$/.test(r) ? ' ' : ', ') + l;
  }
  return r;
}

function textoGuardado(m) {
  const a = m.anchor || {};
  const exact = Array.isArray(a.exact) ? a.exact : [];
  if (exact.length === 0) return rotuloDeLinhas(a);
  return (exact.length === 3 && String(exact[1]).startsWith('\u0000sha256:') ? [exact[0], '…', exact[2]] : exact).join('\n');
}

export function rotularAbaDeMarcas(botao, texto) {
  if (!botao) return;
  botao.replaceChildren();
  const m = /^(.*?) \((\d+)(.*)\)$/.exec(texto);
  const span = (classe, t) => {
    const s = document.createElement('span');
    s.className = classe;
    s.textContent = t;
    return s;
  };
  if (m) {
    botao.append(span('outline-tab-nome', m[1]), ' ', span('outline-tab-n', '(' + m[2]));
    if (m[3]) botao.append(span('outline-tab-det', m[3]));
    botao.append(span('outline-tab-n', ')'));
  } else {
    botao.append(span('outline-tab-nome', texto));
  }
  botao.setAttribute('aria-label', texto);
  botao.title = texto;
}

function botaoSimples(classes, texto, rotulo) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = classes;
  b.textContent = texto;
  if (rotulo) b.setAttribute('aria-label', rotulo);
  return b;
}

function itemDaMarca(tab, m, i, selecionada) {
  const li = document.createElement('li');
  li.id = 'marcaOpt-' + i;
  li.className = 'marca-item' + (selecionada ? ' is-sel' : '');
  li.setAttribute('role', 'listitem');
  li.dataset.id = m.id;
  const rot = rotuloDeLinhas(m.anchor);
  const temSug = typeof m.suggestion === 'string';
  const tag = '[' + tr('marks.hasSuggestion') + ']';
  const label = botaoSimples('marca-item-rotulo marca-item-texto', '', rot + ' — ' + notaFalada(m.note) + (temSug ? ' ' + tag : ''));
  label.tabIndex = selecionada ? 0 : -1;
  label.setAttribute('aria-pressed', selecionada ? 'true' : 'false');
  const corpo = document.createElement('span');
  corpo.className = 'marca-item-corpo';
  const linhas = document.createElement('span');
  linhas.className = 'marca-item-linhas';
  linhas.textContent = rot;
  const nota = document.createElement('span');
  nota.className = 'marca-item-nota';
  nota.textContent = String(m.note ?? '');
  corpo.append(linhas, ' — ', nota);
  if (temSug) {
    const s = document.createElement('span');
    s.className = 'marca-item-sug';
    s.textContent = tag;
    corpo.append(' ', s);
  }
  label.appendChild(corpo);
  const { ini, fim } = faixaDe(m);
  const umaLinha = ini === fim;
  const acoes = document.createElement('span');
  acoes.className = 'marca-item-acoes';
  acoes.append(
    botaoSimples(
      'btn marca-item-acao marca-item-editar',
      tr('marks.edit'),
      umaLinha ? tr('marks.editAriaOne', { n: ini }) : tr('marks.editAriaMany', { ini, fim }),
    ),
    botaoSimples(
      'btn marca-item-acao marca-item-apagar',
      tr('marks.delete'),
      umaLinha ? tr('marks.deleteAriaOne', { n: ini }) : tr('marks.deleteAriaMany', { ini, fim }),
    ),
  );
  li.append(label, acoes);
  if (selecionada && temSug) {
    const diff = document.createElement('div');
    diff.className = 'marca-diff';
    const del = document.createElement('del');
    del.textContent = trechoDe(textoDe(tab), ini, fim);
    const ins = document.createElement('ins');
    ins.textContent = m.suggestion;
    diff.append(del, ins);
    li.appendChild(diff);
  }
  return li;
}

function itemDaOrfa(m) {
  const li = document.createElement('li');
  li.className = 'marca-orfa';
  li.dataset.id = m.id;
  const pre = document.createElement('pre');
  pre.className = 'marca-orfa-texto';
  pre.textContent = textoGuardado(m);
  li.appendChild(pre);
  if (String(m.note ?? '') !== '') {
    const p = document.createElement('p');
    p.className = 'marca-orfa-nota';
    p.textContent = m.note;
    li.appendChild(p);
  }
  const acoes = document.createElement('div');
  acoes.className = 'marca-orfa-acoes';
  acoes.append(
    botaoSimples('btn marca-reposicionar', tr('marks.reposition')),
    botaoSimples('btn marca-apagar-orfa', tr('marks.delete')),
  );
  li.appendChild(acoes);
  return li;
}

export function escopoDosExports(tab) {
  const todos = porId('marksTodos');
  if (todos && todos.checked) return tabs.filter((t) => t.path && Array.isArray(t.marcas.marks) && t.marcas.marks.length > 0);
  return tab ? [tab] : [];
}

function montarAcoes(tab) {
  const caixa = porId('marksPanel') && porId('marksPanel').querySelector('.marks-actions');
  if (!caixa) return;
  caixa.replaceChildren();
  const escopo = escopoDosExports(tab);
  const temItens = escopo.some((t) => Array.isArray(t.marcas.marks) && t.marcas.marks.some((m) => m && m.anchor));
  const temPatch = sugestoesDoPatch(tab).length > 0;
  const temLocalizada = ancoradas(tab).length > 0;
  const rotuloEditor = rotuloAbrirNaLinha();
  const botoes = [
    ['lista', tr('marks.copyList'), !temItens],
    ['ia', tr('marks.copyAI'), !temItens],
    ['patch', tr('marks.exportPatch'), !temPatch],
    ['editor', rotuloEditor, !temLocalizada],
  ];
  for (const [acao, rotulo, desligado] of botoes) {
    const b = botaoSimples('btn', rotulo);
    b.dataset.acao = acao;
    b.disabled = desligado;
    if (desligado && acao !== 'editor') b.title = tr('marks.nothingToExport');
    caixa.appendChild(b);
  }
  const rodape = porId('marksPanel').querySelector('.marks-footer');
  if (rodape) rodape.textContent = tr('marks.footer');
}

// The panel's editor button names the editor chosen now: the choice can
// change in any window while the panel stays as it was built.
export function sincronizarRotuloDoEditor() {
  const painel = porId('marksPanel');
  const botao = painel && painel.querySelector('.marks-actions button[data-acao="editor"]');
  if (botao) botao.textContent = rotuloAbrirNaLinha();
}

export function renderizarPainel(tab) {
  const painel = porId('marksPanel');
  const lista = porId('marksList');
  if (!painel || !lista) return;
  const vazio = porId('marksEmpty');
  const aviso = porId('marksAviso');
  const orfas = porId('marksOrphans');
  const listaOrfas = porId('marksOrphansList');
  let foco = null;
  const ativo = document.activeElement;
  if (ativo && lista.contains(ativo)) {
    const li = ativo.closest('li');
    foco = {
      id: li && li.dataset.id,
      onde: ativo.classList.contains('marca-item-apagar') ? 'apagar' : ativo.classList.contains('marca-item-editar') ? 'editar' : 'rotulo',
    };
  }
  lista.replaceChildren();
  if (listaOrfas) listaOrfas.replaceChildren();
  if (!disponivel(tab)) {
    lista.hidden = true;
    if (vazio) vazio.hidden = true;
    if (aviso) aviso.hidden = true;
    if (orfas) orfas.hidden = true;
    return;
  }
  const todas = Array.isArray(tab.marcas.marks) ? tab.marcas.marks.filter((m) => m && typeof m === 'object') : [];
  const loc = ancoradas(tab);
  const nao = todas.filter((m) => m.orphan === true);
  rotularAbaDeMarcas(
    porId('outlineTabMarks'),
    nao.length > 0 ? tr('marks.tabOrphans', { n: todas.length, k: nao.length }) : tr('marks.tab', { n: todas.length }),
  );
  if (aviso) {
    const texto = tab.marcas.marksIndisponivel ? tr('marks.tooBig') : vistaReformatada(tab) ? tr('marks.jsonReformatted') : '';
    aviso.textContent = texto;
    aviso.hidden = !texto;
  }
  if (!loc.some((m) => m.id === tab.marcas.marcaSelecionada)) tab.marcas.marcaSelecionada = loc.length > 0 ? loc[0].id : null;
  lista.setAttribute('aria-label', tr('marks.listLabel'));
  loc.forEach((m, i) => lista.appendChild(itemDaMarca(tab, m, i, m.id === tab.marcas.marcaSelecionada)));
  lista.hidden = loc.length === 0;
  if (foco) {
    const li = foco.id ? [...lista.children].find((x) => x.dataset.id === foco.id) : null;
    let alvo = null;
    if (li && foco.onde !== 'rotulo') alvo = li.querySelector(foco.onde === 'apagar' ? '.marca-item-apagar' : '.marca-item-editar');
    if (!alvo) alvo = lista.querySelector('.marca-item.is-sel .marca-item-rotulo');
    if (!alvo) {
      painel.tabIndex = -1;
      alvo = painel;
    }
    alvo.focus({ preventScroll: true });
  }
  if (vazio) {
    vazio.hidden = todas.length > 0 || !!tab.marcas.marksIndisponivel;
    if (!vazio.hidden) {
      const html = escapeHtml(tr('marks.empty', { atalho: atalhoDeMarcar() }));
      vazio.innerHTML = html.replace(/\*\*(.+?)\*\*/g, '<b>$1</b>');
    }
  }
  if (orfas) {
    orfas.hidden = nao.length === 0;
    const titulo = porId('marksOrphansTitle');
    const dica2 = porId('marksOrphansHint');
    if (titulo) titulo.textContent = tr('marks.orphans.title');
    if (dica2) dica2.textContent = tr('marks.orphans.hint');
    if (listaOrfas) for (const m of nao) listaOrfas.appendChild(itemDaOrfa(m));
  }
  montarAcoes(tab);
}

export function selecionarMarca(tab, id) {
  if (!tab || !Array.isArray(tab.marcas.marks) || !tab.marcas.marks.some((m) => m && m.id === id)) return false;
  tab.marcas.marcaSelecionada = id;
  if (tab === currentDoc) renderizarPainel(tab);
  return true;
}

function irParaMarca(tab, id) {
  const m = tab && Array.isArray(tab.marcas.marks) ? tab.marcas.marks.find((x) => x && x.id === id) : null;
  if (!m || m.orphan === true || !m.anchor) return false;
  if (vistaReformatada(tab)) {
    flashNote(tr('marks.jsonReformatted'));
    return false;
  }
  const { ini, fim } = faixaDe(m);
  const md = tab === currentDoc ? renderMd() : null;
  revelarTudo();
  if (md) {
    const b = blocosMd(md).find((x) => {
      const f = faixaDoBloco(x);
      return f.ini <= fim && f.fim >= ini;
    });
    if (!b) return false;
    b.scrollIntoView({ block: 'start' });
    return true;
  }
  return irParaLinha(ini);
}

export function notaComDesfazer(texto, acao) {
  flashNote(texto, undefined, 5000);
  const nota = document.getElementById('klNote');
  if (!nota) return;
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'kl-note-acao';
  b.textContent = tr('marks.undo');
  b.addEventListener(
    'click',
    () => {
      esconderNota();
      acao();
    },
    { once: true },
  );
  nota.append(' ', b);
  nota.classList.add('tem-acao');
}

export async function apagarMarca(tab, id) {
  if (!disponivel(tab) || !Array.isArray(tab.marcas.marks)) return false;
  const i = tab.marcas.marks.findIndex((m) => m && m.id === id);
  if (i < 0) return false;
  const [m] = tab.marcas.marks.splice(i, 1);
  const em = agora();
  tab.marcas.marksRemovidas = [...(tab.marcas.marksRemovidas || []).filter((r) => r.id !== id), { id, em }];
  tab.marcas.marksSemRegravar = false;
  versionar(tab);
  repintar(tab);
  notaComDesfazer(tr('marks.deleted'), () => desfazerApagar(tab, m, i, em));
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

function umMsDepois(em) {
  const t = Date.parse(em);
  return Number.isFinite(t) ? new Date(t + 1).toISOString() : agora();
}

export async function desfazerApagar(tab, m, i, em) {
  if (!abaAberta(tab) || tab.marcas.marks.some((x) => x && x.id === m.id)) return false;
  let u = agora();
  if (!(u > em)) u = umMsDepois(em);
  m.updated = u;
  tab.marcas.marks.splice(Math.min(i, tab.marcas.marks.length), 0, m);
  tab.marcas.marksRemovidas = (tab.marcas.marksRemovidas || []).filter((r) => r.id !== m.id);
  tab.marcas.marcaSelecionada = m.id;
  versionar(tab);
  repintar(tab);
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

export async function reposicionar(tab, id, sel) {
  const m = tab && Array.isArray(tab.marcas.marks) ? tab.marcas.marks.find((x) => x && x.id === id) : null;
  if (!m || !disponivel(tab)) return false;
  if (vistaReformatada(tab)) {
    flashNote(tr('marks.jsonReformatted'));
    return false;
  }
  if (!sel) {
    flashNote(tr('marks.orphans.hint'));
    return false;
  }
  m.anchor = criarAncora(textoDe(tab), sel.ini, sel.fim, sensivel(tab));
  m.orphan = false;
  m.updated = agora();
  tab.marcas.marksSemRegravar = false;
  tab.marcas.marcaSelecionada = id;
  versionar(tab);
  repintar(tab);
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
  return true;
}

function editarDoPainel(tab, id) {
  selecionarMarca(tab, id);
  const rotulo = porId('marksList') && porId('marksList').querySelector('.marca-item.is-sel .marca-item-rotulo');
  if (rotulo) rotulo.focus({ preventScroll: true });
  editarMarcacao(tab, id);
}

function focarSelecionada() {
  const lista = porId('marksList');
  const r = lista && !lista.hidden ? lista.querySelector('.marca-item.is-sel .marca-item-rotulo') : null;
  if (r) r.focus({ preventScroll: true });
  else {
    const painel = porId('marksPanel');
    if (painel) {
      painel.tabIndex = -1;
      painel.focus({ preventScroll: true });
    }
  }
}

export function ligarPainel() {
  const lista = porId('marksList');
  if (!lista || lista.dataset.ligado === '1') return;
  lista.dataset.ligado = '1';
  lista.addEventListener('keydown', (e) => {
    if (ehTeclaDeIme(e) || e.ctrlKey || e.metaKey || e.altKey) return;
    if (!e.target.closest || !e.target.closest('.marca-item-rotulo')) return;
    const tab = currentDoc;
    if (!disponivel(tab)) return;
    const loc = ancoradas(tab);
    if (loc.length === 0) return;
    const i = Math.max(0, loc.findIndex((m) => m.id === tab.marcas.marcaSelecionada));
    let novo = null;
    if (e.key === 'ArrowDown') novo = Math.min(loc.length - 1, i + 1);
    else if (e.key === 'ArrowUp') novo = Math.max(0, i - 1);
    else if (e.key === 'Home') novo = 0;
    else if (e.key === 'End') novo = loc.length - 1;
    else if (e.key === 'Enter') irParaMarca(tab, loc[i].id);
    else if (e.key === 'Backspace' || e.key === 'Delete') apagarMarca(tab, loc[i].id).then(focarSelecionada);
    else if ((e.key === 'e' || e.key === 'E') && !e.shiftKey) editarDoPainel(tab, loc[i].id);
    else return;
    e.preventDefault();
    e.stopPropagation();
    if (novo !== null) selecionarMarca(tab, loc[novo].id);
  });
  lista.addEventListener('click', (e) => {
    const tab = currentDoc;
    const li = e.target.closest && e.target.closest('.marca-item');
    if (!li || !tab) return;
    const id = li.dataset.id;
    if (e.target.closest('.marca-item-editar')) editarDoPainel(tab, id);
    else if (e.target.closest('.marca-item-apagar')) apagarMarca(tab, id).then(focarSelecionada);
    else {
      selecionarMarca(tab, id);
      irParaMarca(tab, id);
    }
  });
  lista.addEventListener('dblclick', (e) => {
    const li = e.target.closest && e.target.closest('.marca-item');
    if (!li || e.target.closest('.marca-item-acao') || !currentDoc) return;
    editarDoPainel(currentDoc, li.dataset.id);
  });
  const painel = porId('marksPanel');
  const acoes = painel && painel.querySelector('.marks-actions');
  if (acoes) {
    acoes.addEventListener('click', (e) => {
      const b = e.target.closest && e.target.closest('button[data-acao]');
      if (!b || b.disabled || !disponivel(currentDoc)) return;
      acaoDoPainel(currentDoc, b.dataset.acao);
    });
  }
  const todos = porId('marksTodos');
  if (todos) todos.addEventListener('change', () => renderizarPainel(currentDoc));
  const orfas = porId('marksOrphansList');
  if (orfas) {
    let notada = null;
    orfas.addEventListener('pointerdown', (e) => {
      if (e.target.closest && e.target.closest('.marca-reposicionar')) notada = linhasSelecionadas();
    });
    orfas.addEventListener('click', (e) => {
      const li = e.target.closest && e.target.closest('.marca-orfa');
      if (!li || !currentDoc) return;
      if (e.target.closest('.marca-reposicionar')) {
        const sel = notada || linhasSelecionadas();
        notada = null;
        reposicionar(currentDoc, li.dataset.id, sel);
      } else if (e.target.closest('.marca-apagar-orfa')) {
        apagarMarca(currentDoc, li.dataset.id);
      }
    });
  }
}

// ===================================================================== exports

export async function acaoDoPainel(tab, acao) {
  if (acao === 'lista' || acao === 'ia') {
    const escopo = escopoDosExports(tab);
    const texto = acao === 'lista' ? copiarComoLista(escopo) : copiarParaIA(escopo);
    if (!texto) return;
    await copyText(texto);
    flashNote(tr('marks.copied'));
  } else if (acao === 'patch') {
    await exportarPatch(tab);
  } else if (acao === 'editor') {
    const loc = ancoradas(tab);
    const m = loc.find((x) => x.id === tab.marcas.marcaSelecionada) || loc[0];
    if (m) rodarAcao('open-in-editor', 'menu', { linha: inteiro(m.anchor.line) });
  }
}

export async function exportarPatch(tab = currentDoc) {
  if (!disponivel(tab)) return null;
  if (tab.marcas.marcasCarregadas) {
    try {
      await tab.marcas.marcasCarregadas;
    } catch {
      // the export goes on with the marks the tab has
    }
  }
  if (hashOuVazio(tab.marcas.marksDocHash) !== hashOuVazio(tab.hash)) {
    tab.marcas.marcasCarregadas = carregarMarcas(tab);
    await tab.marcas.marcasCarregadas;
  }
  const sugestoes = sugestoesDoPatch(tab);
  if (sugestoes.length === 0) {
    flashNote(tr('marks.nothingToExport'));
    return null;
  }
  let previa;
  try {
    previa = await chamar('kl_marks_patch', { path: tab.path, sugestoes });
  } catch (e) {
    flashErro(erroDoPatch(e));
    return null;
  }
  if (!previa || typeof previa !== 'object' || !previa.texto) {
    const n = previa && typeof previa === 'object' ? previa.excluidas : sugestoes.length;
    flashNote(tr('marks.patchExcluded', { n }));
    return null;
  }
  const nome = (tab.name || String(tab.path).split(/[\\/]/).pop() || 'marcacoes') + '.patch';
  let salvo;
  try {
    salvo = await chamar('kl_marks_patch_save', { path: tab.path, sugestoes, nome_sugerido: nome });
  } catch (e) {
    flashErro(erroDoPatch(e));
    return null;
  }
  if (salvo === null || salvo === undefined) return null;
  const notas = [];
  if (previa.excluidas > 0) notas.push(tr('marks.patchExcluded', { n: previa.excluidas }));
  if (previa.modo === 'relativo_a_pasta') notas.push(tr('marks.patchFolderMode', { pasta: previa.pasta ?? '' }));
  if (notas.length > 0) flashNote(notas.join(' · '), undefined, 8000);
  else flashNote(tr('marks.patchSaved', { caminho: salvo }));
  return salvo;
}
