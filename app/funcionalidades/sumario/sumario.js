// The side panel beside the document: the outline of the headings, shared
// with the marks list, as a column or, in a narrow window, a drawer.

import { tr } from '../../nucleo/i18n.js';
import { KL_KEYS } from '../../nucleo/keys.js';
import { shell, ligarAlcaDeLargura, ehTeclaDeIme, SIDEBAR_W_MIN, SIDEBAR_W_MAX, porId, consulta } from '../../nucleo/dom.js';
import { lerPref, gravarPref } from '../../nucleo/preferencias.js';
import { currentDoc, ouvir, EVENTOS, declararParteDaAba } from '../../nucleo/estado.js';
import { registrarPasso, ORDEM_DOS_PASSOS } from '../../nucleo/passos-de-render.js';
import { irParaLinha } from '../../nucleo/ganchos.js';
import { revelarTudo, titulosAdiados } from '../../bibliotecas/primeira-tela.js';
import { registrarAcao } from '../../nucleo/acoes.js';
import { hasNativeBridge } from '../../ponte/ponte.js';
import { tipoDe } from '../../bibliotecas/tipos-de-documento.js';

const OUTLINE_KEY = KL_KEYS.OUTLINE;
const OUTLINE_W_KEY = 'kl-outline-w';
const LARGURA_DE_GAVETA = '(max-width: 900px)';

const painel = porId('outline');
export const outlineList = porId('outlineList');
const abas = porId('outlineTabs');
const abaSumario = porId('outlineTabToc');
const abaMarcas = porId('outlineTabMarks');
const painelSumario = porId('outlineToc');
const painelMarcas = porId('marksPanel');
const fechar = porId('outlineClose');
const alca = porId('outlineResizer');
const orelha = porId('outlineHandle');
const veu = porId('outlineScrim');

// -------------------------------------------------------------- outline

let outlineOpen = false;

const preferenciaDoSumario = () => lerPref(OUTLINE_KEY);

export function sumarioAberto() {
  return outlineOpen;
}
export let outlineAvailable = false;
let temSumario = false;
let marcasDisponiveis = { disponivel: false, comConteudo: false };

export function isDrawerMode() {
  const m = consulta(LARGURA_DE_GAVETA);
  return !!m && m.matches;
}

// The marks tab lists the active document's marks, which a tab has only
// for a file on disk and with the host; the marks feature keeps the tab's
// list and tells when it painted them (marcasPintadas).
function perguntarMarcas() {
  const d = currentDoc;
  const ok = !!d && !!d.path && hasNativeBridge();
  marcasDisponiveis = { disponivel: ok, comConteudo: ok && Array.isArray(d.marcas?.marks) && d.marcas.marks.length > 0 };
}

function temAbaDeMarcas() {
  return marcasDisponiveis.disponivel && marcasDisponiveis.comConteudo;
}

export function slugify(s) {
  return String(s ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

function item(nivel, rotulo, aoClicar) {
  const li = document.createElement('li');
  li.className = 'outline-item';
  li.setAttribute('data-level', String(nivel));
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'outline-link';
  b.textContent = rotulo;
  // A word too wide for the entry ends in an ellipsis; the whole heading
  // stays readable on hover.
  b.title = rotulo;
  b.addEventListener('click', () => {
    if (isDrawerMode()) setOutlineOpen(false);
    aoClicar();
  });
  li.appendChild(b);
  return li;
}

// The entries built for a rendered Markdown document, kept beside it: the
// screen is redrawn around the same document several times in one opening,
// and a tab comes back from the render cache with its document whole, so the
// entries are put back instead of reading hundreds of headings again. They
// are read again when the headings may have changed (`deNovo`), and whenever
// the document's count of headings or of those still to join differs.
const entradasGuardadas = new WeakMap();
const TITULOS = 'h1, h2, h3, h4, h5, h6';

function entradasAindaValem(formatado, adiados) {
  const g = entradasGuardadas.get(formatado);
  return !!g && g.adiados === adiados && g.nAdiados === adiados.length &&
    g.nTitulos === formatado.querySelectorAll(TITULOS).length;
}

function guardarEntradas(formatado, adiados) {
  entradasGuardadas.set(formatado, {
    itens: Array.from(outlineList.children),
    adiados,
    nAdiados: adiados.length,
    nTitulos: formatado.querySelectorAll(TITULOS).length,
  });
}

export function buildOutline({ deNovo = false } = {}) {
  if (!outlineList) return;
  outlineList.replaceChildren();
  outlineAvailable = false;
  outlineOpen = false;
  temSumario = false;
  perguntarMarcas();
  const d = currentDoc;
  const daFonte = d ? tipoDe(d.kind).sumarioDaFonte : null;
  if (d && d.editor) {
    if (daFonte) {
      const li = document.createElement('li');
      li.className = 'outline-off';
      li.textContent = tr('edit.outlineOff');
      outlineList.appendChild(li);
    }
    fecharMontagem();
    return;
  }
  const formatado = shell ? shell.querySelector('.render.md') : null;
  if (daFonte && !formatado && shell && shell.querySelector('.code-line')) {
    for (const { nivel, rotulo, linha } of daFonte(d.text)) {
      outlineList.appendChild(item(nivel, rotulo, () => irParaLinha(linha)));
    }
    fecharMontagem();
    return;
  }
  if (formatado) {
    const adiados = titulosAdiados();
    if (!deNovo && entradasAindaValem(formatado, adiados)) {
      // One by one into a fragment: a document of nothing but headings has
      // more entries than a call takes arguments.
      const fragmento = document.createDocumentFragment();
      for (const li of entradasGuardadas.get(formatado).itens) fragmento.appendChild(li);
      outlineList.appendChild(fragmento);
      fecharMontagem();
      return;
    }
    const titulos = titulosDoMd(formatado);
    for (const { h, nivel, rotulo } of titulos) {
      outlineList.appendChild(item(nivel, rotulo, () => {
        h.scrollIntoView({ block: 'start', behavior: 'smooth' });
      }));
    }
    // The lower part of a long document is not in the page yet: its
    // headings are found when clicked, once it is.
    adiados.forEach(({ nivel, rotulo }, i) => {
      outlineList.appendChild(item(nivel, rotulo, () => {
        revelarTudo();
        const alvo = titulosDoMd(formatado)[titulos.length + i];
        if (alvo) alvo.h.scrollIntoView({ block: 'start', behavior: 'smooth' });
      }));
    });
    guardarEntradas(formatado, adiados);
  }
  fecharMontagem();
}

// Ids given here, not by the document: given again in order whenever the
// headings change, so a document whose lower part joined later gets the ids
// a whole one would. Each document keeps its own: another one's headings
// being read meanwhile changes nothing of them.
const idsDados = new WeakSet();

function titulosDoMd(formatado) {
  for (const h of formatado.querySelectorAll(TITULOS)) {
    if (idsDados.has(h)) {
      h.removeAttribute('id');
      idsDados.delete(h);
    }
  }
  const titulos = [];
  const tomados = new Set();
  for (const h of formatado.querySelectorAll(TITULOS)) {
    const rotulo = h.textContent.trim();
    if (!rotulo) continue;
    if (!h.id) {
      const base = slugify(rotulo) || 'secao';
      let id = base;
      for (let n = 2; tomados.has(id) || document.getElementById(id); n++) id = base + '-' + n;
      h.id = id;
      idsDados.add(h);
    }
    tomados.add(h.id);
    titulos.push({ h, nivel: Number(h.localName.charAt(1)), rotulo });
  }
  return titulos;
}

// After the lower part of a long document joined: the items shown for it
// stay when the page's headings say the same (no change on screen), and
// the ids are given again over the whole document.
export function sumarioAposJuntar() {
  const formatado = shell ? shell.querySelector('.render.md') : null;
  if (!outlineList || !formatado) {
    buildOutline();
    return;
  }
  const titulos = titulosDoMd(formatado);
  const itens = outlineList.querySelectorAll(':scope > .outline-item');
  const iguais = itens.length === titulos.length && titulos.every((t, i) => {
    const b = itens[i].querySelector('.outline-link');
    return Number(itens[i].getAttribute('data-level')) === t.nivel && b && b.textContent === t.rotulo;
  });
  if (!iguais) buildOutline({ deNovo: true });
  else guardarEntradas(formatado, titulosAdiados());
}

function fecharMontagem() {
  temSumario = outlineList.children.length > 0;
  outlineAvailable = temSumario || temAbaDeMarcas();
  outlineOpen = outlineAvailable && !isDrawerMode() && preferenciaDoSumario();
  aplicarAbas();
  applyOutlineState();
}

function applyOutlineState() {
  if (typeof document === 'undefined' || !document.body) return;
  document.body.classList.toggle('outline-on', outlineAvailable && outlineOpen);
  if (orelha) orelha.hidden = !(outlineAvailable && !outlineOpen);
}

export function setOutlineOpen(v) {
  if (outlineAvailable) {
    outlineOpen = !!v;
    // Opening and closing the drawer never changes the preference.
    if (!isDrawerMode()) gravarPref(OUTLINE_KEY, outlineOpen);
  }
  applyOutlineState();
}

// The shortcut's switch: where the outline is a column beside a document
// that has one, what shows is what the preference says (another window's
// change aside), so the column flips at once and the preference with it;
// elsewhere only the preference flips, for the documents to come.
function alternarPreferencia() {
  if (outlineAvailable && !isDrawerMode()) setOutlineOpen(!outlineOpen);
  else gravarPref(OUTLINE_KEY, !preferenciaDoSumario());
}

function abaAtiva() {
  const d = currentDoc;
  let ativa = (d && d.sumario.abaDoPainel) || (temSumario ? 'toc' : 'marks');
  if (!temSumario) ativa = 'marks';
  if (!temAbaDeMarcas()) ativa = 'toc';
  return ativa;
}

function aplicarAbas() {
  if (!abas || !abaSumario || !abaMarcas) return;
  const marcas = temAbaDeMarcas();
  abas.hidden = !(temSumario || marcas);
  abaSumario.hidden = !temSumario;
  abaMarcas.hidden = !marcas;
  const ativa = abaAtiva();
  const focoNasMarcas = document.activeElement === abaMarcas || (painelMarcas && painelMarcas.contains(document.activeElement));
  for (const [aba, nome] of [[abaSumario, 'toc'], [abaMarcas, 'marks']]) {
    aba.setAttribute('aria-selected', String(ativa === nome));
    aba.tabIndex = ativa === nome ? 0 : -1;
  }
  if (painelSumario) painelSumario.hidden = ativa !== 'toc';
  if (painelMarcas) painelMarcas.hidden = ativa !== 'marks';
  if (focoNasMarcas && ativa === 'toc') abaSumario.focus({ preventScroll: true });
}

function escolherAba(nome) {
  if (currentDoc) currentDoc.sumario.abaDoPainel = nome;
  aplicarAbas();
}

export function atualizarPainelDeMarcas() {
  const antes = temAbaDeMarcas();
  const disponivelAntes = outlineAvailable;
  perguntarMarcas();
  const agora = temAbaDeMarcas();
  if (antes && !agora && currentDoc && currentDoc.sumario.abaDoPainel === 'marks') currentDoc.sumario.abaDoPainel = 'toc';
  if (!temSumario && !agora) outlineOpen = false;
  else if (!disponivelAntes) outlineOpen = !isDrawerMode() && preferenciaDoSumario();
  outlineAvailable = temSumario || agora;
  aplicarAbas();
  applyOutlineState();
}

// --------------------------------------------------------------- wiring

// The side panel's part of a tab's record (`tab.sumario`): the panel's tab
// it showed for this document ('toc' or 'marks'), null until one was chosen.
function camposDoSumario() {
  return { abaDoPainel: null };
}

export function setupSumario() {
  declararParteDaAba('sumario', camposDoSumario);
  ouvir(EVENTOS.documentoNaTela, () => buildOutline());
  ouvir(EVENTOS.titulosAcrescentados, () => buildOutline({ deNovo: true }));
  ouvir(EVENTOS.marcasPintadas, () => atualizarPainelDeMarcas());
  registrarPasso({
    nome: 'sumario',
    ordem: ORDEM_DOS_PASSOS.sumario,
    rodar({ momento }) {
      if (momento === 'juntar') sumarioAposJuntar();
      else if (momento !== 'cache') buildOutline();
    },
  });
  registrarAcao('toggle-outline', () => setOutlineOpen(!sumarioAberto()));
  registrarAcao('outline', () => alternarPreferencia());
  registrarAcao('close-outline', () => setOutlineOpen(false), { disponivel: () => isDrawerMode() && sumarioAberto() });
  if (orelha) orelha.addEventListener('click', () => setOutlineOpen(true));
  if (fechar) fechar.addEventListener('click', () => setOutlineOpen(false));
  if (veu) veu.addEventListener('click', () => setOutlineOpen(false));
  if (abaSumario) abaSumario.addEventListener('click', () => escolherAba('toc'));
  if (abaMarcas) abaMarcas.addEventListener('click', () => escolherAba('marks'));
  if (abas) {
    abas.addEventListener('keydown', (e) => {
      if (ehTeclaDeIme(e) || !temSumario || !temAbaDeMarcas()) return;
      let nome = null;
      if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') nome = abaAtiva() === 'toc' ? 'marks' : 'toc';
      else if (e.key === 'Home') nome = 'toc';
      else if (e.key === 'End') nome = 'marks';
      if (!nome) return;
      e.preventDefault();
      escolherAba(nome);
      (nome === 'toc' ? abaSumario : abaMarcas).focus();
    });
  }
  if (painel) {
    ligarAlcaDeLargura({ alca, painel, chave: OUTLINE_W_KEY, prop: '--outline-w', min: SIDEBAR_W_MIN, max: SIDEBAR_W_MAX,
      lado: 'esquerda' });
  }
  const m = consulta(LARGURA_DE_GAVETA);
  if (m && typeof m.addEventListener === 'function') {
    m.addEventListener('change', () => {
      outlineOpen = outlineAvailable && !isDrawerMode() && preferenciaDoSumario();
      applyOutlineState();
    });
  }
}
