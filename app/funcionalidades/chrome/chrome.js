// What surrounds the document in every window: the zoom with its header
// controls, the header's find and print buttons, the recent files (start
// screen and the native menu's "Open Recent") and the manual opened as a tab.

import { tr, I18N_LOCALE, PLATAFORMA_MAC, PLATAFORMA_WINDOWS, teclasDaPlataforma } from '../../nucleo/i18n.js';
import { shell, modoPrefs } from '../../nucleo/dom.js';
import { resolverMarcadoresDoManual } from '../../bibliotecas/manual-marcadores.js';
import {
  showFile,
  abrirCaminhos,
  ingestPath,
} from '../../nucleo/ganchos.js';
import { gravarPref, aoMudarPref, ZOOM_KEY } from '../../nucleo/preferencias.js';
import { shortNameOf, ouvir, EVENTOS } from '../../nucleo/estado.js';
import { hasNativeBridge, chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { pastaDoCaminho } from '../../bibliotecas/caminhos.js';
import { flashErro } from '../../nucleo/notas.js';
import { registrarAcao, rodarAcao, ENTRADAS_NUMERADAS } from '../../nucleo/acoes.js';

// The keyboard shortcuts live in a module of their own.

// ---------------------------------------------------------------------------
// Zoom

export const ZOOM_MIN = 0.6;
export const ZOOM_MAX = 2.0;
const ZOOM_STEP = 0.1;

export let zoom = 1;

export function zoomLabel(z) {
  return Math.round(z * 100) + '%';
}

const campoDeZoom = () => document.getElementById('zoomValue');

// Two decimals keep repeated tenths exact and a typed value at 1 %. Nothing
// reads the layout here: a geometry read right after the zoom changed would
// lay out a hundred-thousand-line document inside the handler.
export function applyZoom(z) {
  const n = Number(z);
  zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round((Number.isFinite(n) ? n : 1) * 100) / 100));
  if (shell) {
    shell.style.zoom = String(zoom);
    shell.style.setProperty('--zoom-inverso', String(1 / zoom));
  }
  const campo = campoDeZoom();
  if (campo) campo.value = zoomLabel(zoom);
  gravarPref(ZOOM_KEY, zoom);
}

export function commitZoomInput() {
  const campo = campoDeZoom();
  if (!campo) return;
  const digitos = campo.value.replace(/\D/g, '');
  if (digitos === '') {
    campo.value = zoomLabel(zoom);
    return;
  }
  applyZoom(Number.parseInt(digitos, 10) / 100);
}

function ligarZoom() {
  const menos = document.getElementById('zoomOut');
  const mais = document.getElementById('zoomIn');
  const campo = campoDeZoom();
  if (menos) menos.addEventListener('click', () => applyZoom(zoom - ZOOM_STEP));
  if (mais) mais.addEventListener('click', () => applyZoom(zoom + ZOOM_STEP));
  if (!campo) return;
  campo.addEventListener('focus', () => campo.select());
  campo.addEventListener('blur', () => commitZoomInput());
  campo.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      // It would otherwise close the find bar or the outline too.
      e.stopPropagation();
      campo.value = zoomLabel(zoom);
      campo.blur();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      campo.blur();
    } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      applyZoom(zoom + (e.key === 'ArrowUp' ? ZOOM_STEP : -ZOOM_STEP));
      campo.select();
    }
  });
}

// ---------------------------------------------------------------------------
// Find and print buttons

function ligarBotoesDoCabecalho() {
  const buscar = document.getElementById('findBtn');
  if (buscar) {
    buscar.addEventListener('click', () => {
      const barra = document.getElementById('findbar');
      if (barra && barra.hidden) rodarAcao('find');
      else rodarAcao('close-find');
    });
  }
  const imprimir = document.getElementById('printBtn');
  if (imprimir) imprimir.addEventListener('click', () => rodarAcao('print'));
}

// ---------------------------------------------------------------------------
// Recent files

// Plain local storage shared by the windows, not a broadcast preference;
// only paths, so choosing an entry reads the disk again.
export const RECENTES_KEY = 'kl-recentes';
export const RECENTES_MAX = 8;

let menuRecentesEnviado = null;

export function lerRecentes() {
  let bruto;
  try {
    bruto = localStorage.getItem(RECENTES_KEY);
  } catch {
    return [];
  }
  if (bruto === null) return [];
  try {
    const v = JSON.parse(bruto);
    return Array.isArray(v) ? v.filter((p) => typeof p === 'string' && p !== '') : [];
  } catch {
    return [];
  }
}

function gravarRecentes(lista) {
  try {
    localStorage.setItem(RECENTES_KEY, JSON.stringify(lista.slice(0, RECENTES_MAX)));
  } catch {
    // a recent list that does not persist must not break the page
  }
}

// A rebuild replaces the whole native menu bar, so the same list is not sent
// twice. The menu is one for the application: the window that changed the
// list updates it for all.
export function sincronizarMenuRecentes() {
  if (!hasNativeBridge()) return;
  const json = JSON.stringify(lerRecentes());
  if (json === menuRecentesEnviado) return;
  menuRecentesEnviado = json;
  try {
    chamar('kl_set_recent_files', { paths: JSON.parse(json) }).catch(() => {});
  } catch {
    // the menu keeps its list
  }
}

export function anotarRecente(path) {
  if (!path || !hasNativeBridge()) return;
  gravarRecentes([path, ...lerRecentes().filter((p) => p !== path)]);
  sincronizarMenuRecentes();
}

export function esquecerRecente(path) {
  gravarRecentes(lerRecentes().filter((p) => p !== path));
  renderRecentes();
  sincronizarMenuRecentes();
}

export function limparRecentes() {
  gravarRecentes([]);
  renderRecentes();
  sincronizarMenuRecentes();
}

async function ehPastaNoHost(path) {
  try {
    const r = await chamar('kl_are_dirs', { paths: [path] });
    return Array.isArray(r) && r[0] === true;
  } catch {
    return false;
  }
}

export async function abrirRecente(path, ehPasta) {
  if (!path) return;
  const pasta = typeof ehPasta === 'boolean' ? ehPasta : await ehPastaNoHost(path);
  if (pasta) {
    await abrirCaminhos([path]);
    return;
  }
  // A path that no longer opens leaves the list when it is used.
  if ((await ingestPath(path)) === false) esquecerRecente(path);
}

export function abrirRecenteDoMenu(i) {
  const lista = lerRecentes();
  if (Number.isInteger(i) && i >= 0 && i < lista.length) return abrirRecente(lista[i]);
}

function marcarPastasRecentes(lista) {
  if (!hasNativeBridge() || lista.length === 0) return;
  chamar('kl_are_dirs', { paths: lista })
    .then((r) => {
      if (!Array.isArray(r)) return;
      const lista2 = document.getElementById('recentsList');
      if (!lista2) return;
      for (const botao of lista2.querySelectorAll('.recent-item')) {
        const i = lista.indexOf(botao.dataset.path);
        if (i === -1) continue;
        const pasta = r[i] === true;
        botao.dataset.dir = pasta ? '1' : '0';
        if (pasta && !botao.querySelector('.recent-badge')) {
          const marca = document.createElement('span');
          marca.className = 'recent-badge';
          marca.setAttribute('aria-hidden', 'true');
          marca.textContent = '🗂';
          botao.prepend(marca);
        }
      }
    })
    .catch(() => {});
}

export function renderRecentes() {
  const caixa = document.getElementById('recents');
  const lista = document.getElementById('recentsList');
  if (!caixa || !lista) return;
  const entradas = hasNativeBridge() ? lerRecentes() : [];
  caixa.hidden = entradas.length === 0;
  lista.replaceChildren();
  for (const path of entradas) {
    const item = document.createElement('li');
    const botao = document.createElement('button');
    botao.type = 'button';
    botao.className = 'recent-item';
    botao.dataset.path = path;
    botao.title = path;
    const nome = document.createElement('span');
    nome.className = 'recent-name';
    nome.textContent = shortNameOf(path);
    const pasta = document.createElement('span');
    pasta.className = 'recent-dir';
    // The box runs right to left so that a long folder loses its start, not
    // its end; the marks keep the path's own order inside it, or the leading
    // "/" would be laid out at the other end.
    pasta.textContent = '\u200e' + pastaDoCaminho(path) + '\u200e';
    botao.append(nome, pasta);
    item.appendChild(botao);
    lista.appendChild(item);
  }
  marcarPastasRecentes(entradas);
}

// One listener in the capture phase on the document area: the start screen is
// replaced whole, and its drop area is a button that would open the file
// dialog if the click went on.
function aoClicarNosRecentes(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo) return;
  if (alvo.closest('#recentsClear')) {
    e.preventDefault();
    e.stopPropagation();
    limparRecentes();
    return;
  }
  const item = alvo.closest('.recent-item');
  if (!item) return;
  e.preventDefault();
  e.stopPropagation();
  const dir = item.dataset.dir;
  abrirRecente(item.dataset.path, dir === '1' ? true : dir === '0' ? false : undefined);
}

// ---------------------------------------------------------------------------
// The manual

export function arquivoDoManual() {
  return 'docs/manual.' + I18N_LOCALE + '.md';
}

export function aplicarVersaoNoManual(texto, versao) {
  const s = String(texto ?? '');
  if (versao) return s.split('{{versao}}').join(String(versao));
  const linhas = s.split('\n');
  const i = linhas.findIndex((l) => l.includes('{{versao}}'));
  if (i === -1) return s;
  linhas.splice(i, 1);
  if (linhas[i] !== undefined && linhas[i].trim() === '') linhas.splice(i, 1);
  return linhas.join('\n');
}

export function plataformaDoManual() {
  if (PLATAFORMA_MAC) return 'mac';
  if (PLATAFORMA_WINDOWS) return 'win';
  return 'linux';
}

export function prepararManual(texto, versao) {
  return resolverMarcadoresDoManual(aplicarVersaoNoManual(texto, versao), {
    plataforma: plataformaDoManual(),
    rotular: teclasDaPlataforma,
  });
}

async function versaoDoApp() {
  if (!hasNativeBridge()) return null;
  try {
    const v = await chamar('kl_version');
    return typeof v === 'string' ? v : null;
  } catch {
    return null;
  }
}

export async function abrirManual() {
  if (modoPrefs() && hasNativeBridge()) {
    try {
      await chamar('kl_open_manual');
    } catch (e) {
      flashErro(mensagemDeErro(e));
    }
    return;
  }
  try {
    const [resposta, versao] = await Promise.all([fetch(arquivoDoManual(), { cache: 'no-store' }), versaoDoApp()]);
    if (!resposta.ok) throw new Error(String(resposta.status));
    const texto = prepararManual(await resposta.text(), versao);
    await showFile(tr('manual.fileName'), texto, {});
  } catch (e) {
    console.error(e);
    flashErro(tr('manual.failed'));
  }
}

// ---------------------------------------------------------------------------
// Set-up

export function setupChrome() {
  ouvir(EVENTOS.caminhoAberto, ({ path }) => anotarRecente(path));
  ouvir(EVENTOS.telaInicialMostrada, () => renderRecentes());
  // Another window's zoom, brought within this window's bounds.
  aoMudarPref(ZOOM_KEY, (z) => {
    if (z !== zoom) applyZoom(z);
  });
  registrarAcao('zoom-in', () => passoDeZoom(1));
  registrarAcao('zoom-out', () => passoDeZoom(-1));
  registrarAcao('zoom-reset', () => applyZoom(1));
  registrarAcao('manual', () => abrirManual());
  registrarAcao('recent-clear', () => limparRecentes());
  for (let i = 0; i < ENTRADAS_NUMERADAS; i++) registrarAcao('recent-' + i, () => abrirRecenteDoMenu(i));
  ligarZoom();
  ligarBotoesDoCabecalho();
  if (shell) shell.addEventListener('click', aoClicarNosRecentes, true);
  const manual = document.getElementById('manualLink');
  if (manual) manual.addEventListener('click', () => abrirManual());
}

// One step of the keyboard's zoom, in or out.
export function passoDeZoom(sentido) {
  applyZoom(zoom + sentido * ZOOM_STEP);
}
