// The sidebar of opened folders and loose files. Folders are read one level
// at a time, when first expanded, and every expanded folder is read again
// on a timer so that the tree follows the disk. It also answers the find
// panel: the filter of its rows and an instant name search over what it has
// already read.

import { tr, nf } from '../../nucleo/i18n.js';
import { KL_KEYS } from '../../nucleo/keys.js';
import { ligarAlcaDeLargura, SIDEBAR_W_MIN, SIDEBAR_W_MAX, porId } from '../../nucleo/dom.js';
import { extOf, classify, EXT_BINARIAS, FIND_ARQUIVOS_TETO } from '../../bibliotecas/catalog.js';
import { tabs, activeTab, shortNameOf, ouvir, publicar, EVENTOS, desenharAbas } from '../../nucleo/estado.js';
import { ingestPath } from '../../nucleo/ganchos.js';
import { lerPref, gravarPref, aoMudarPref } from '../../nucleo/preferencias.js';
import { hasNativeBridge, chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { nomeDaPasta, pastaContem } from '../../bibliotecas/caminhos.js';
import { flashErro } from '../../nucleo/notas.js';
import { escalar } from '../../bibliotecas/relogios.js';
import { relatarRaizes } from '../../nucleo/conteudo-da-janela.js';
import { noVazio, treeAceita, treeIconeDe } from '../../bibliotecas/nos-da-arvore.js';
import { registrarAcao } from '../../nucleo/acoes.js';

export const TREE_LOTE = 20;
export const TREE_ITEM_PX = 26;
export const TREE_RECUO_PX = 16;
export const TREE_POLL_MS = 3000;
export const TREE_FILES_KEY = KL_KEYS.TREE_FILES;
export const TREE_OPEN_KEY = KL_KEYS.TREE_OPEN;
const TREE_W_KEY = 'kl-tree-w';
// Room taken above the rows by the sidebar's own header.
const CABECALHO_PX = 80;
const ALTURA_SEM_MEDIDA = 600;

// ---------------------------------------------------------------------------
// State

const raizes = [];
let caminhoAbrindo = null;
let termoDoFiltro = '';
let ordem = 'name';
let soPastas = false;
let sondando = false;
let sequenciaDeRender = 0;

// The root paths in opening order, reported to conteudo-da-janela.js at each
// change; the other features read them there.
export function treeRoots() {
  return raizes.map((r) => r.path);
}

// ---------------------------------------------------------------------------
// Nodes

// Accents and letter case never separate two names: "acao" finds "Ação".
export function normalizar(texto) {
  return String(texto ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

function nomeNormal(no) {
  if (no._nome === undefined) no._nome = normalizar(no.name);
  return no._nome;
}

function extDoNo(no) {
  if (no._ext === undefined) no._ext = extOf(no.name);
  return no._ext;
}

export function acharNo(path, lista) {
  const pilha = [...(lista || raizes)].reverse();
  while (pilha.length) {
    const no = pilha.pop();
    if (no.path === path) return no;
    if (no.children) for (let i = no.children.length - 1; i >= 0; i--) pilha.push(no.children[i]);
  }
  return null;
}

// Children keep their node, and with it their expansion and row count, as
// long as the listing holds the same path with the same kind.
function reconstruirFilhos(no, entradas) {
  const antigos = new Map();
  for (const c of no.children || []) antigos.set(c.path + (c.isDir ? '/d' : '/f'), c);
  no.children = entradas.map(
    (e) =>
      antigos.get(e.path + (e.is_dir ? '/d' : '/f')) || noVazio(e.path, e.name, e.is_dir, e.nome_ilegivel === true),
  );
}

// What opening an entry whose name is not UTF-8 tells instead.
export function textoDeNomeIlegivel(no) {
  return tr('err.openBadName', { nome: no.name });
}

function listagemIgual(no, entradas) {
  const filhos = no.children;
  if (!filhos || filhos.length !== entradas.length) return false;
  for (let i = 0; i < entradas.length; i++) if (filhos[i].path !== entradas[i].path) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Pagination

export function primeiroLote(alturaDaArvore, alturaDaJanela) {
  const h = alturaDaArvore > 0 ? alturaDaArvore : alturaDaJanela > 0 ? alturaDaJanela : ALTURA_SEM_MEDIDA;
  return Math.max(TREE_LOTE, Math.floor((h - CABECALHO_PX) / TREE_ITEM_PX));
}

function loteInicial() {
  const arvore = porId('tree');
  const h = arvore && !arvore.hidden ? arvore.clientHeight : 0;
  return primeiroLote(h, typeof window !== 'undefined' ? window.innerHeight : 0);
}

// Each press adds a batch; the third shows everything, for a user who
// clearly wants the whole folder.
export function aoMostrarMais(no, primeiro) {
  no.maisCliques += 1;
  if (no.maisCliques >= 3) no.shown = Infinity;
  else no.shown = (no.shown > 0 ? no.shown : primeiro) + TREE_LOTE;
}

// ---------------------------------------------------------------------------
// Order and filter

// Made on the first sort: a collator loads the locale's collation tables,
// megabytes an empty window's start need not hold.
let colacao;
function comparar(a, b) {
  if (colacao === undefined) colacao = typeof Intl !== 'undefined' ? new Intl.Collator() : null;
  return colacao ? colacao.compare(a, b) : a < b ? -1 : a > b ? 1 : 0;
}

function casaComFiltro(no, termo) {
  if (no._memo && no._memo.seq === sequenciaDeRender) return no._memo.v;
  let v = nomeNormal(no).includes(termo);
  if (!v && no.children) v = no.children.some((c) => casaComFiltro(c, termo));
  no._memo = { seq: sequenciaDeRender, v };
  return v;
}

export function visiveisDe(no, { termo = normalizar(termoDoFiltro), ordem: qual = ordem, soPastas: so = soPastas } = {}) {
  let lista = no.children || [];
  if (so) lista = lista.filter((c) => c.isDir);
  if (termo) lista = lista.filter((c) => casaComFiltro(c, termo));
  if (qual === 'name') return lista;
  const pastasPrimeiro = (a, b) => (a.isDir === b.isDir ? 0 : a.isDir ? -1 : 1);
  if (qual === 'name-desc') {
    return [...lista].sort((a, b) => pastasPrimeiro(a, b) || comparar(nomeNormal(b), nomeNormal(a)));
  }
  return [...lista].sort(
    (a, b) => pastasPrimeiro(a, b) || comparar(extDoNo(a), extDoNo(b)) || comparar(nomeNormal(a), nomeNormal(b)),
  );
}

export function setTreeBusca(termo) {
  termoDoFiltro = String(termo ?? '');
}

// ---------------------------------------------------------------------------
// Visibility

export function treeMandaNaExibicao() {
  return raizes.length > 0 || lerPref(TREE_FILES_KEY);
}

export function aplicarTreeVisibilidade() {
  const deve = treeMandaNaExibicao();
  const aberta = deve && lerPref(TREE_OPEN_KEY);
  if (typeof document === 'undefined' || !document.body) return;
  document.body.classList.toggle('tree-on', aberta);
  const arvore = porId('tree');
  if (arvore) arvore.hidden = !aberta;
  const alca = porId('treeHandle');
  if (alca) alca.hidden = !(deve && !lerPref(TREE_OPEN_KEY));
  if (aberta) renderTree();
}

export function mostrarTree() {
  aplicarTreeVisibilidade();
}

export function esconderTree() {
  if (typeof document === 'undefined' || !document.body) return;
  document.body.classList.remove('tree-on');
  const arvore = porId('tree');
  if (arvore) arvore.hidden = true;
  const alca = porId('treeHandle');
  if (alca) alca.hidden = true;
}

function setTreeOpen(on) {
  gravarPref(TREE_OPEN_KEY, on);
}

function aplicarTreeFiles() {
  if (treeMandaNaExibicao()) aplicarTreeVisibilidade();
  else esconderTree();
  desenharAbas();
}

export function treeArquivosFechados() {
  caminhoAbrindo = null;
  renderTree();
  if (raizes.length === 0) esconderTree();
}

export function treeCaminhoAtual() {
  return (activeTab && activeTab.path) || caminhoAbrindo || null;
}

export function dentroDeAlgumaRaiz(path) {
  return raizes.some((r) => r.path !== path && pastaContem(r.path, path));
}

// The tree shows again only when what it lists of the tabs changed: its
// roots, the file it marks as current, the open files and those outside
// every root.
let memoDasAbas = null;

function aoMudarAbas() {
  if (treeMandaNaExibicao() && tabs.length > 0) {
    const caminhos = tabs.map((t) => t.path).filter((p) => typeof p === 'string');
    const assinatura = [
      treeRoots().join('|'),
      treeCaminhoAtual() || '',
      [...caminhos].sort().join('|'),
      caminhos.filter((p) => !dentroDeAlgumaRaiz(p)).join('|'),
    ].join('\u0000');
    if (assinatura !== memoDasAbas) {
      memoDasAbas = assinatura;
      mostrarTree();
    }
  } else {
    memoDasAbas = null;
  }
}

// ---------------------------------------------------------------------------
// Reading

async function lerPasta(no) {
  no.loading = true;
  renderTree();
  try {
    const r = await chamar('kl_read_dir', { path: no.path });
    const entradas = (Array.isArray(r) ? r : []).filter(treeAceita);
    reconstruirFilhos(no, entradas);
    if (no.shown === 0) no.shown = loteInicial();
    no.erro = null;
  } catch (e) {
    no.erro = mensagemDeErro(e);
    no.children = [];
  } finally {
    no.loading = false;
    renderTree();
  }
}

export async function abrirPasta(path) {
  let raiz = raizes.find((r) => r.path === path);
  const existia = !!raiz;
  if (!raiz) {
    raiz = noVazio(path, nomeDaPasta(path), true);
    raiz.expanded = raizes.length === 0;
    raizes.push(raiz);
    relatarRaizes(treeRoots());
  }
  publicar(EVENTOS.caminhoAberto, { path });
  mostrarTree();
  if (raiz.expanded && raiz.children === null) await lerPasta(raiz);
  else renderTree();
  if (existia) {
    const corpo = porId('treeBody');
    const linha = corpo ? [...corpo.querySelectorAll('.tree-item')].find((el) => el.dataset.path === path) : null;
    if (linha && typeof linha.scrollIntoView === 'function') linha.scrollIntoView({ block: 'nearest' });
  }
}

export function fecharPasta(path) {
  const i = raizes.findIndex((r) => r.path === path);
  if (i === -1) return;
  raizes.splice(i, 1);
  relatarRaizes(treeRoots());
  if (raizes.length === 0 && !lerPref(TREE_FILES_KEY)) esconderTree();
  else renderTree();
  desenharAbas();
}

export async function alternarNo(no) {
  if (!no || !no.isDir) return;
  if (no.ilegivel) {
    flashErro(textoDeNomeIlegivel(no));
    return;
  }
  if (no.expanded) {
    no.expanded = false;
    renderTree();
    return;
  }
  no.expanded = true;
  if (no.children === null) await lerPasta(no);
  else renderTree();
}

function alvosDaSondagem() {
  const alvos = [];
  const visitar = (no) => {
    if (!no.isDir || !no.expanded) return;
    alvos.push(no);
    for (const c of no.children || []) visitar(c);
  };
  for (const r of raizes) visitar(r);
  return alvos;
}

export async function sondarArvore() {
  if (sondando || raizes.length === 0) return;
  if (typeof document !== 'undefined' && document.hidden) return;
  if (!hasNativeBridge()) return;
  sondando = true;
  try {
    for (const no of alvosDaSondagem()) {
      let entradas;
      try {
        const r = await chamar('kl_read_dir', { path: no.path });
        entradas = (Array.isArray(r) ? r : []).filter(treeAceita);
      } catch (e) {
        if (!no.erro) {
          no.erro = mensagemDeErro(e);
          renderTree();
        }
        continue;
      }
      const tinhaErro = !!no.erro;
      no.erro = null;
      if (listagemIgual(no, entradas)) {
        if (tinhaErro) renderTree();
        continue;
      }
      reconstruirFilhos(no, entradas);
      if (no.shown === 0) no.shown = loteInicial();
      renderTree();
    }
  } finally {
    sondando = false;
  }
}

// ---------------------------------------------------------------------------
// Drawing

export function secao(id) {
  const el = document.createElement('div');
  el.className = 'tree-section';
  el.textContent = tr(id === 'files' ? 'tree.files' : 'tree.folders');
  return el;
}

function linha(no, nivel, { atual, abertas }) {
  const el = document.createElement('div');
  el.className = 'tree-item ' + (no.isDir ? 'dir' : 'file');
  if (!no.isDir) {
    if (no.path === atual) el.classList.add('current');
    if (abertas.has(no.path)) el.classList.add('open');
  }
  el.style.paddingLeft = nivel * TREE_RECUO_PX + 8 + 'px';
  el.dataset.path = no.path;
  el.setAttribute('role', 'treeitem');
  el.tabIndex = -1;
  if (no.erro) el.title = no.erro;
  if (no.ilegivel) {
    el.classList.add('ilegivel');
    el.setAttribute('aria-disabled', 'true');
    el.title = tr('tree.nameNotUtf8');
  }
  if (no.isDir) {
    el.setAttribute('aria-expanded', String(!!no.expanded));
    const seta = document.createElement('span');
    seta.className = 'tree-arrow';
    seta.setAttribute('aria-hidden', 'true');
    el.appendChild(seta);
  }
  const icone = document.createElement('span');
  icone.className = 'tree-ico';
  icone.setAttribute('aria-hidden', 'true');
  icone.textContent = treeIconeDe(no);
  const nome = document.createElement('span');
  nome.className = 'tree-name';
  nome.textContent = no.name;
  el.append(icone, nome);
  if (no.loading) {
    const carregando = document.createElement('span');
    carregando.className = 'tree-loading';
    carregando.textContent = tr('tree.loading');
    el.appendChild(carregando);
  }
  return el;
}

function desenharNo(destino, no, nivel, ctx) {
  destino.appendChild(linha(no, nivel, ctx));
  if (nivel > 0) ctx.desenhadas += 1;
  if (!no.isDir || !no.expanded || !no.children) return;
  const visiveis = visiveisDe(no, { termo: ctx.termo });
  const limite = Math.min(no.shown > 0 ? no.shown : ctx.primeiro, visiveis.length);
  for (let i = 0; i < limite; i++) desenharNo(destino, visiveis[i], nivel + 1, ctx);
  if (limite < visiveis.length) {
    const mais = document.createElement('button');
    mais.type = 'button';
    mais.className = 'tree-more';
    mais.style.paddingLeft = (nivel + 1) * TREE_RECUO_PX + 8 + 'px';
    mais.dataset.pasta = no.path;
    mais.textContent = tr('tree.more', { n: nf(visiveis.length - limite) });
    destino.appendChild(mais);
  }
}

let ultimaContagem = { n: 0, total: 0 };

export function renderTree() {
  const corpo = porId('treeBody');
  sequenciaDeRender += 1;
  const ctx = {
    termo: normalizar(termoDoFiltro),
    atual: treeCaminhoAtual(),
    abertas: new Set(tabs.map((t) => t.path).filter((p) => typeof p === 'string')),
    primeiro: loteInicial(),
    desenhadas: 0,
  };
  const fragmento = document.createDocumentFragment();
  const soltas = treeMandaNaExibicao() ? tabs.filter((t) => t.path && !dentroDeAlgumaRaiz(t.path)) : [];
  if (soltas.length) {
    fragmento.appendChild(secao('files'));
    for (const t of soltas) {
      const no = noVazio(t.path, shortNameOf(t.name), false);
      fragmento.appendChild(linha(no, 0, ctx));
    }
  }
  if (raizes.length) {
    fragmento.appendChild(secao('folders'));
    for (const r of raizes) desenharNo(fragmento, r, 0, ctx);
  }
  ultimaContagem = { n: ctx.desenhadas, total: contarLidos() };
  if (corpo) corpo.replaceChildren(fragmento);
  atualizarContagemDoDialogo();
}

function contarLidos() {
  let total = 0;
  const pilha = [...raizes];
  while (pilha.length) {
    const no = pilha.pop();
    if (no.children) {
      total += no.children.length;
      pilha.push(...no.children);
    }
  }
  return total;
}

// ---------------------------------------------------------------------------
// Name search for the find panel

export function buscarArquivos(termo) {
  const agulha = normalizar(termo);
  if (!termo || agulha === '') return { itens: [], total: 0 };
  const itens = [];
  let total = 0;
  const visitar = (no) => {
    for (const c of no.children || []) {
      if (!c.isDir && nomeNormal(c).includes(agulha)) {
        total += 1;
        if (itens.length < FIND_ARQUIVOS_TETO) itens.push(c);
      }
      visitar(c);
    }
  };
  for (const r of raizes) visitar(r);
  return { itens, total };
}

// ---------------------------------------------------------------------------
// The sort dialog

function atualizarContagemDoDialogo() {
  const conta = porId('treeFindCount');
  if (!conta) return;
  const { n, total } = ultimaContagem;
  conta.textContent = total === 0 ? '' : tr('treeFind.hits', { n: nf(n), total: nf(total) });
}

function ligarDialogo() {
  const dialogo = porId('treeFindDialog');
  const seletor = porId('treeFindSort');
  const caixa = porId('treeFindOnlyDirs');
  const aplicar = () => {
    if (seletor) ordem = ['name', 'name-desc', 'ext'].includes(seletor.value) ? seletor.value : 'name';
    if (caixa) soPastas = !!caixa.checked;
    renderTree();
  };
  const botao = porId('treeSort');
  if (botao && dialogo) {
    botao.addEventListener('click', () => {
      if (seletor) seletor.value = ordem;
      if (caixa) caixa.checked = soPastas;
      atualizarContagemDoDialogo();
      if (typeof dialogo.showModal === 'function') dialogo.showModal();
      else dialogo.setAttribute('open', '');
      if (seletor) seletor.focus();
    });
  }
  if (seletor) seletor.addEventListener('change', aplicar);
  if (caixa) caixa.addEventListener('change', aplicar);
  const limpar = porId('treeFindClear');
  if (limpar) {
    limpar.addEventListener('click', () => {
      if (seletor) seletor.value = 'name';
      if (caixa) caixa.checked = false;
      aplicar();
    });
  }
  const fechar = porId('treeFindClose');
  if (fechar && dialogo) {
    fechar.addEventListener('click', () => {
      if (typeof dialogo.close === 'function') dialogo.close();
      else dialogo.removeAttribute('open');
    });
  }
}

// ---------------------------------------------------------------------------
// Mouse

function aoClicar(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo || !alvo.closest('#tree')) return;
  const mais = alvo.closest('.tree-more');
  if (mais) {
    const no = acharNo(mais.dataset.pasta);
    if (no) {
      aoMostrarMais(no, loteInicial());
      renderTree();
    }
    return;
  }
  const item = alvo.closest('.tree-item');
  if (!item) return;
  const path = item.dataset.path;
  if (item.classList.contains('dir')) {
    alternarNo(acharNo(path));
    return;
  }
  const no = acharNo(path);
  if (no && no.ilegivel) {
    flashErro(textoDeNomeIlegivel(no));
    return;
  }
  caminhoAbrindo = path;
  renderTree();
  ingestPath(path);
}

export function setupArvore() {
  aoMudarPref(TREE_OPEN_KEY, () => aplicarTreeVisibilidade());
  aoMudarPref(TREE_FILES_KEY, () => aplicarTreeFiles());
  ouvir(EVENTOS.barraDeAbas, aoMudarAbas);
  ouvir(EVENTOS.pastaPedida, ({ path }) => {
    abrirPasta(path).catch((e) => console.error(e));
  });
  ouvir(EVENTOS.arquivosFechados, () => treeArquivosFechados());
  ouvir(EVENTOS.termoDaBusca, ({ termo }) => {
    setTreeBusca(termo);
    renderTree();
  });
  registrarAcao('toggle-folder', (no) => alternarNo(no));
  registrarAcao('close-folder', (path) => fecharPasta(path));
  document.addEventListener('click', aoClicar);
  ligarDialogo();
  const fechar = porId('treeClose');
  if (fechar) fechar.addEventListener('click', () => setTreeOpen(false));
  const alca = porId('treeHandle');
  if (alca) alca.addEventListener('click', () => setTreeOpen(true));
  ligarAlcaDeLargura({
    alca: porId('treeResizer'),
    painel: porId('tree'),
    chave: TREE_W_KEY,
    prop: '--tree-w',
    min: SIDEBAR_W_MIN,
    max: SIDEBAR_W_MAX,
    lado: 'direita',
  });
}

// Runs for the life of the page; the returned function stops it.
export function iniciarSondagemDaArvore() {
  const relogio = setInterval(() => {
    sondarArvore().catch(() => {});
  }, escalar(TREE_POLL_MS));
  return () => clearInterval(relogio);
}
