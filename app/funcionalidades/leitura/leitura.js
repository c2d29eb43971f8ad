// The reading road: from a list of paths to tabs, from a changed file on
// disk back to the tab that shows it, and the reading position that survives
// both.

import { haAdiados, rolarSemAnimar } from '../../bibliotecas/primeira-tela.js';
import { carregarBibliotecas } from '../../bibliotecas/bibliotecas.js';
import { escalar } from '../../bibliotecas/relogios.js';
import { tr } from '../../nucleo/i18n.js';
import { shell, scroller, tabbar, FOLGA_BORDA_PX } from '../../nucleo/dom.js';
import { classify, extOf, escapeHtml, EXT_BINARIAS } from '../../bibliotecas/catalog.js';
import {
  tabs,
  activeTab,
  currentDoc,
  previewOn,
  mostrarNaTela,
  stateHtml,
  shortNameOf,
  definirTexto,
  perdaDeDecode,
  aplicarFatosDoDisco,
  declararParteDaAba,
  publicar,
  ouvir,
  EVENTOS,
  estaEmEdicao,
  disporDocumento,
  pedir,
} from '../../nucleo/estado.js';
import { showFile, activateTabById } from '../../nucleo/ganchos.js';
import { textoRetido, podeDescartar, recargaRetida } from '../../nucleo/guardas-do-texto.js';
import { limparImgCache } from '../../bibliotecas/documento-imagens.js';
import { lineAtY } from '../../bibliotecas/linhas-numeradas.js';
import { fitPreviewFrame } from '../../bibliotecas/preview.js';
import { payloadDeArquivo, metaDoPayload, fatosDaLeitura } from '../../bibliotecas/resposta-de-leitura.js';
import { KL_KEYS } from '../../nucleo/keys.js';
import { lerPref } from '../../nucleo/preferencias.js';
import { flashNote, flashErro } from '../../nucleo/notas.js';
import { bordaDeLeitura } from '../../bibliotecas/abrir-editor.js';
import {
  PASSES_DE_RESTAURO,
  rolarPara,
  posicaoDeLeitura,
  restaurarPosicao,
  renderMd,
  linhaDoCodigo,
  codigoSimples,
  linhaSimplesEm,
  ancoraSimples,
  caixaVisivel,
  blocoMdEm,
} from '../../bibliotecas/posicao-de-leitura.js';
import { tipoDe } from '../../bibliotecas/tipos-de-documento.js';
import { diffDeLinhas } from '../../bibliotecas/line-diff.js';
import { hasNativeBridge, chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { registrarAcao } from '../../nucleo/acoes.js';

// ---------------------------------------------------------------------------
// The reading road: from a list of paths to tabs, and from a changed file on
// disk back to the tab that shows it.

// The page's copy of the host's read ceiling.
export const MAX_BYTES = 25 * 1024 * 1024;
export const RELOAD_MS = 1500;
const AMOSTRA_BINARIA = 4096;
const AMOSTRA_MINIMA = 16;

function formatos(chave, lista) {
  return lista.split(' ').map((ext) => [ext, chave]);
}

export const FORMATO_CONHECIDO = Object.freeze(
  Object.fromEntries([
    ...formatos('fmt.pdf', 'pdf'),
    ...formatos('fmt.img', 'png jpg jpeg gif webp heic heif bmp tiff tif ico icns psd'),
    ...formatos('fmt.zip', 'zip tar gz tgz bz2 xz zst 7z rar'),
    ...formatos('fmt.office', 'doc docx xls xlsx ppt pptx odt ods odp pages numbers key'),
    ...formatos('fmt.audio', 'mp3 wav m4a aac flac ogg opus'),
    ...formatos('fmt.video', 'mp4 mov avi mkv webm m4v'),
    ...formatos('fmt.font', 'ttf otf woff woff2'),
    ...formatos('fmt.db', 'sqlite sqlite3 db realm'),
    ...formatos('fmt.exe', 'exe dll so dylib msi'),
    ...formatos('fmt.disk', 'dmg iso img'),
  ]),
);

// A NUL anywhere, or more than a tenth of the first 4096 units replaced by
// U+FFFD: what a text viewer would show of it is noise.
export function looksBinary(text) {
  const s = String(text ?? '');
  if (s.includes('\u0000')) return true;
  const amostra = s.length > AMOSTRA_BINARIA ? s.slice(0, AMOSTRA_BINARIA) : s;
  if (amostra.length < AMOSTRA_MINIMA) return false;
  let trocados = 0;
  for (let i = 0; i < amostra.length; i++) if (amostra.charCodeAt(i) === 0xfffd) trocados++;
  return trocados / amostra.length > 0.1;
}

// ---------------------------------------------------------------------------
// The not-viewable screen

function formatoDoNome(nome) {
  const ponto = nome.lastIndexOf('.');
  if (ponto <= 0) return null;
  const ext = nome.slice(ponto + 1).toLowerCase();
  const chave = Object.hasOwn(FORMATO_CONHECIDO, ext) ? FORMATO_CONHECIDO[ext] : null;
  return chave ? tr(chave, { ext: ext.toUpperCase() }) : null;
}

function guardarAtivaAntesDeSair() {
  if (!activeTab) return;
  if (currentDoc === activeTab && scroller) {
    activeTab.previewOn = previewOn;
    activeTab.scrollTop = scroller.scrollTop;
  }
  publicar(EVENTOS.documentoSaiDaTela, { aba: activeTab });
}

export function showNotViewable(path) {
  const nome = shortNameOf(path);
  const formato = formatoDoNome(nome);
  guardarAtivaAntesDeSair();
  const corpo = formato
    ? tr('state.notViewable.bodyKnown', { nome, formato })
    : tr('state.notViewable.body', { nome });
  mostrarNaTela({
    aba: null,
    doc: null,
    naoExibivel: path,
    abas: true,
    pintar: () => {
      if (!shell) return;
      shell.classList.remove('is-preview');
      shell.innerHTML = stateHtml('📄', escapeHtml(tr('state.notViewable')), escapeHtml(corpo));
      // The button carries no path: the click takes it from the tab model,
      // which a rendered document cannot forge.
      const acao = document.createElement('p');
      acao.className = 'state-action';
      const botao = document.createElement('button');
      botao.type = 'button';
      botao.className = 'btn';
      botao.id = 'openSystemBtn';
      botao.textContent = tr('state.openSystem');
      acao.appendChild(botao);
      const tela = shell.querySelector('.state');
      (tela || shell).appendChild(acao);
    },
  });
}

// ---------------------------------------------------------------------------
// Opening

// Every read of a file takes the next number; a tab remembers the number of
// the read whose text it shows, and a slower, older read never replaces it.
let sequenciaDeLeituras = 0;

function leituraMaisNova(tab, n) {
  if (n < (tab.leitura.leituraDoTexto || 0)) return false;
  tab.leitura.leituraDoTexto = n;
  return true;
}

// `leitura`: the read of this path already under way (the start asks for its
// first file before the window is shown); `atras`: into a tab, the screen
// staying where it is (showFile).
export async function ingestPath(path, leitura = null, { atras = false } = {}) {
  if (EXT_BINARIAS.has(extOf(path))) {
    publicar(EVENTOS.caminhoAberto, { path });
    showNotViewable(path);
    return true;
  }
  try {
    const n = ++sequenciaDeLeituras;
    const p = await (leitura || chamar('kl_read_file', { path }));
    if (!payloadDeArquivo(p)) throw new Error(tr('err.readEmpty'));
    const caminho = typeof p.path === 'string' ? p.path : path;
    if (looksBinary(p.text)) {
      publicar(EVENTOS.caminhoAberto, { path: caminho });
      showNotViewable(caminho);
      return true;
    }
    const aberta = tabs.find((t) => t.path === caminho);
    if (aberta && !leituraMaisNova(aberta, n)) {
      // A reload that started later already put a newer text in the tab.
      publicar(EVENTOS.caminhoAberto, { path: caminho });
      if (!atras) activateTabById(aberta.id);
      return true;
    }
    // A file the tab limits turned away was never opened: it is no recent
    // file, though its read did not fail.
    const nome = typeof p.name === 'string' ? p.name : shortNameOf(caminho);
    if ((await showFile(nome, p.text, metaDoPayload(p), { atras })) !== false) {
      publicar(EVENTOS.caminhoAberto, { path: caminho });
    }
    const tab = aberta || tabs.find((t) => t.path === caminho);
    if (tab) leituraMaisNova(tab, n);
    return true;
  } catch (e) {
    pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: mensagemDeErro(e) });
    return false;
  }
}

// An empty window opens the file itself: opening in a fresh window never
// leaves an empty one behind, nor chains a third after the second.
function deveAbrirEmJanelaNova() {
  return lerPref(KL_KEYS.OPEN_TARGET) === 'window' && hasNativeBridge() && tabs.length > 0;
}

function despachouParaJanelaNova(paths) {
  const caminhos = (Array.isArray(paths) ? paths : []).filter((p) => typeof p === 'string' && p !== '');
  if (caminhos.length === 0 || !deveAbrirEmJanelaNova()) return false;
  chamar('kl_new_window', { paths: caminhos })
    .catch((e) => flashErro(tr('window.failed', { erro: mensagemDeErro(e) })));
  return true;
}

// The tabs a page loaded again after its process died gives back were
// opened behind the screen; the one that was on screen shows now (else the
// last of them), unless the reader took one meanwhile.
function mostrarAReaberta(ativa, arquivos) {
  if (activeTab) return;
  const daLista = (p) => tabs.find((t) => t.path === p);
  const alvo = (typeof ativa === 'string' && daLista(ativa)) || [...arquivos].reverse().map(daLista).find(Boolean);
  if (alvo) activateTabById(alvo.id);
}

// `reabertura` ({ ativa }): these paths are what a page loaded again after
// its process died gives back; its tabs open without each taking the screen
// in turn, and the one that was on screen (`ativa`) shows at the end.
export async function abrirCaminhos(paths, { aoPintar, reabertura = null } = {}) {
  const pintar = typeof aoPintar === 'function' ? aoPintar : () => {};
  const lista = Array.isArray(paths) ? paths.filter((p) => typeof p === 'string' && p !== '') : [];
  if (lista.length === 0) {
    pintar();
    return;
  }
  let pastasSim = [];
  if (hasNativeBridge()) {
    try {
      const r = await chamar('kl_are_dirs', { paths: lista });
      if (Array.isArray(r)) pastasSim = r;
    } catch {
      // every path is tried as a file and reports its own reason
    }
  }
  const pastas = [];
  const arquivos = [];
  lista.forEach((p, i) => (pastasSim[i] === true ? pastas : arquivos).push(p));

  let foramParaOutraJanela = false;
  if (arquivos.length > 0) {
    try {
      foramParaOutraJanela = (await despachouParaJanelaNova(arquivos)) === true;
    } catch {
      foramParaOutraJanela = false;
    }
  }
  if (arquivos.length > 0 && !foramParaOutraJanela && !activeTab && shell) {
    const titulo =
      arquivos.length === 1
        ? tr('big.opening', { nome: shortNameOf(arquivos[0]) })
        : tr('big.openingMany', { n: String(arquivos.length) });
    pedir(EVENTOS.mostrarNotaDeAbertura, { titulo });
  }
  // The host handles calls in order, and showing the window keeps its main
  // thread busy for a while: a read asked for first is answered meanwhile.
  let primeiraLeitura = null;
  if (hasNativeBridge() && pastas.length === 0 && !foramParaOutraJanela && arquivos.length > 0 &&
      !EXT_BINARIAS.has(extOf(arquivos[0]))) {
    primeiraLeitura = chamar('kl_read_file', { path: arquivos[0] });
    // Awaited by ingestPath below; this only keeps a failure from being
    // reported as unhandled before it gets there.
    primeiraLeitura.catch(() => {});
  }
  pintar();
  // Parsed while the host reads.
  if (arquivos.length > 0 && !foramParaOutraJanela) carregarBibliotecas(tipoDe(classify(arquivos[0]).kind).bibliotecas);

  for (const pasta of pastas) publicar(EVENTOS.pastaPedida, { path: pasta });
  if (foramParaOutraJanela) return;
  const atras = reabertura !== null && typeof reabertura === 'object';
  for (const [i, arquivo] of arquivos.entries()) {
    try {
      await ingestPath(arquivo, i === 0 ? primeiraLeitura : null, { atras });
    } catch (e) {
      console.error(e);
    }
  }
  if (atras) mostrarAReaberta(reabertura.ativa, arquivos);
}

// Without the host (a plain browser) files come as file objects of the page's
// own picker or drop.
export async function ingestFile(entrada) {
  let arquivo = entrada;
  try {
    if (entrada && entrada.handle && typeof entrada.handle.getFile === 'function') {
      arquivo = await entrada.handle.getFile();
    }
    if (!arquivo || typeof arquivo.name !== 'string') return false;
    if (EXT_BINARIAS.has(extOf(arquivo.name))) {
      showNotViewable(arquivo.name);
      return true;
    }
    if (arquivo.size > MAX_BYTES) {
      pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: tr('err.tooBig', { mb: String(Math.round(arquivo.size / 1048576)) }) });
      return false;
    }
    const texto = await arquivo.text();
    if (looksBinary(texto)) {
      showNotViewable(arquivo.name);
      return true;
    }
    await showFile(arquivo.name, texto, { lastModified: arquivo.lastModified ?? null, size: arquivo.size ?? null });
    return true;
  } catch (e) {
    pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: mensagemDeErro(e) });
    return false;
  }
}

export async function ingestFiles(lista) {
  for (const arquivo of Array.from(lista || [])) await ingestFile(arquivo);
}

// ---------------------------------------------------------------------------
// Following the file on disk

// The bytes of a text in UTF-8.
export function bytesEmUtf8(texto) {
  let n = texto.length;
  for (let i = 0; i < texto.length; i++) {
    const c = texto.charCodeAt(i);
    if (c < 0x80) continue;
    if (c < 0x800) n += 1;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < texto.length) {
      // A pair: four bytes for two units.
      n += 2;
      i++;
    } else n += 2;
  }
  return n;
}

// The byte count of each tab's text as last counted, so that a log that
// grows is counted once and then by what it gained.
const bytesContados = new WeakMap();

function bytesDaAba(tab) {
  const c = bytesContados.get(tab);
  if (c && c.texto === tab.text) return c.bytes;
  const bytes = bytesEmUtf8(tab.text);
  bytesContados.set(tab, { texto: tab.text, bytes });
  return bytes;
}

// A file read again that may have only grown: the host is told what the tab
// holds of it (the bytes it last read, which UTF-8 text without a mark is,
// byte for byte; the size the file had before that read may be short of
// them, a log written to meanwhile), and sends only what follows them when
// they are still there, instead of tens of megabytes of a log every poll.
function jaLidoDe(tab) {
  if (typeof tab.hash !== 'string' || typeof tab.text !== 'string' || tab.text === '' ||
      tab.encoding !== 'UTF-8' || tab.bom || tab.decodePerda || tab.editor) return null;
  return { desde: { tamanho: bytesDaAba(tab), hash: tab.hash }, texto: tab.text };
}

function relatarFalha(tab, e, forcado) {
  const texto = mensagemDeErro(e);
  const primeira = !tab.sondaParada;
  // Marked before reporting, so that a tick during the question or the note
  // does not report it again.
  tab.sondaParada = true;
  if (!primeira && !forcado) return;
  if (estaEmEdicao(tab)) publicar(EVENTOS.edicaoSemArquivo, { aba: tab });
  else flashNote(texto);
}

export async function reloadTab(tab, forcado) {
  if (!tab) return false;
  if (forcado && textoRetido(tab)) {
    const seguir = await podeDescartar(tab);
    if (!seguir) return false;
  }
  if (!tab.path) return false;
  return reloadTabByPath(tab, forcado);
}

// A file past the read ceiling is a state of the file, not a fault: the tab
// keeps the text of its last read, its bar says so for as long as it lasts,
// and the poll goes on asking for the size alone, to read the file again
// once it is back under the ceiling (a log truncated, say).
function definirAcimaDoTeto(tab, tamanho) {
  const antes = tab.leitura.acimaDoTeto;
  tab.leitura.acimaDoTeto = tamanho;
  if (antes !== tamanho) publicar(EVENTOS.tetoDaAbaMudou, { aba: tab });
}

function passouDoTeto(estado) {
  return estado !== null && typeof estado === 'object' && typeof estado.size === 'number' && estado.size > MAX_BYTES;
}

// After a failed read: the file may have grown past the ceiling since it
// was asked for its size. Answers whether it did.
async function falhouPeloTeto(tab) {
  try {
    const estado = await chamar('kl_stat', { path: tab.path });
    if (!passouDoTeto(estado)) return false;
    definirAcimaDoTeto(tab, estado.size);
    return true;
  } catch {
    return false;
  }
}

export async function reloadTabByPath(tab, forcado) {
  if (!tab || !tab.path) return false;
  if (tab.marcas?.popoverMarca) return false;
  if (tab.editor && tab.editor.salvando) return false;
  // One poll read per tab at a time: a tick that finds the previous one still
  // reading leaves it alone.
  if (!forcado && (tab.sondaParada || tab.leitura.sondaEmCurso)) return false;
  if (!forcado) tab.leitura.sondaEmCurso = true;
  try {
    if (!forcado) {
      let estado;
      try {
        estado = await chamar('kl_stat', { path: tab.path });
      } catch (e) {
        relatarFalha(tab, e, false);
        return false;
      }
      if (estado === null || typeof estado !== 'object') return false;
      if (estado.modified === tab.lastModified && estado.size === tab.size) return false;
      if (passouDoTeto(estado)) {
        definirAcimaDoTeto(tab, estado.size);
        return false;
      }
    }
    const n = ++sequenciaDeLeituras;
    const jaLido = jaLidoDe(tab);
    let p;
    try {
      p = await chamar('kl_read_file', jaLido ? { path: tab.path, desde: jaLido.desde } : { path: tab.path });
    } catch (e) {
      if (!(await falhouPeloTeto(tab))) relatarFalha(tab, e, forcado);
      return false;
    }
    if (!payloadDeArquivo(p)) return false;
    if (Object.hasOwn(p, 'desde')) {
      // Only what follows the bytes the tab held came: the text is theirs
      // and it, if the tab still holds them.
      if (!jaLido || p.desde !== jaLido.desde.tamanho || tab.hash !== jaLido.desde.hash || tab.text !== jaLido.texto) {
        return false;
      }
      const { desde, ...inteiro } = p;
      const resto = p.text;
      p = { ...inteiro, text: jaLido.texto + resto };
      bytesContados.set(tab, { texto: p.text, bytes: desde + bytesEmUtf8(resto) });
    }
    if (tab.editor && tab.editor.salvando) return false;
    if (!leituraMaisNova(tab, n)) return false;
    tab.sondaParada = false;
    definirAcimaDoTeto(tab, null);
    if (p.hash !== undefined && p.hash !== null && p.hash === tab.hash) {
      // Same bytes under a new time: remember the time so the next tick
      // does not read again, and render nothing.
      aplicarFatosDoDisco(tab, { ...fatosDaLeitura(p), lastModified: p.modified }, ['lastModified', 'size']);
      return false;
    }
    return applyReloadedText(tab, p);
  } finally {
    if (!forcado) tab.leitura.sondaEmCurso = false;
  }
}

function textoDaVista(tab, texto) {
  const naTela = tipoDe(tab.kind).textoNaTela;
  return naTela && !previewOn ? naTela(texto) : texto;
}

export function applyReloadedText(tab, p) {
  if (!tab || !payloadDeArquivo(p)) return false;
  const retida = recargaRetida(tab, p);
  if (retida !== undefined) return retida;
  if (tab.marcas?.popoverMarca) {
    tab.leitura.recargaAdiada = p;
    return false;
  }
  // The encoding too when the text is the same: a file written again in
  // another encoding reads the same, and a save must write the new one.
  aplicarFatosDoDisco(tab, { ...fatosDaLeitura(p), lastModified: p.modified });
  if (p.text === tab.text) return false;

  const antigo = typeof tab.text === 'string' ? tab.text : '';
  definirTexto(tab, p.text);
  tab.decodePerda = perdaDeDecode(p.decode_perda, p.text);
  publicar(EVENTOS.textoDaAbaMudou, { aba: tab, antes: antigo, depois: p.text });
  limparImgCache();
  if (tab !== currentDoc) return true;

  const posicao = posicaoDeLeitura();
  const y = scroller ? scroller.scrollTop : 0;
  // The outline is built again by its render pass.
  disporDocumento({ antes: antigo });
  let restaurada = false;
  if (posicao) {
    // A text that only grew keeps every line where it was: no need to
    // compare the two texts (a log's, tens of megabytes, every poll).
    const cresceu = !tipoDe(tab.kind).textoNaTela && p.text.startsWith(antigo);
    restaurada = restaurarPosicao(posicao, cresceu ? null : diffDeLinhas(textoDaVista(tab, antigo), textoDaVista(tab, p.text)));
  }
  if (!restaurada && scroller) rolarPara(y);
  if (previewOn) fitPreviewFrame();
  return true;
}

// ---------------------------------------------------------------------------
// The reader's line across a change of the document column's width
//
// A narrower or wider column (the outline or marks panel opening, the tree,
// the window) or a change of wrap lays the lines out again at other heights
// while the scroll position stays put in pixels, so the view slides to other
// lines. The line at the reading edge is noted at every scroll, while the
// layout it was measured on is still current, and put back at the edge once
// the document area has been laid out anew.

// { el, fracao, y, largura, altura }: the point of `el` at `fracao` of its
// height stood `y` pixels below the reading edge, with the document area
// that size.
let linhaDoLeitor = null;

// A line whose top lies within a pixel below the edge is the one read there:
// positions are whole pixels, the layout's are not.
function elementoNaBorda(borda) {
  const y = borda + FOLGA_BORDA_PX;
  const md = renderMd();
  if (md) return blocoMdEm(md, y);
  const primeira = shell.querySelector('.render:not(.md) pre.numbered > code > .code-line');
  return primeira ? lineAtY(y, primeira.parentElement) : null;
}

function medirLinhaDoLeitor() {
  if (previewOn || !shell || !scroller || haAdiados()) return null;
  const borda = bordaDeLeitura();
  // Plain mode's blocks take their real height as they come near the
  // screen, and the last one grows with its file: the reader's line is kept
  // by its place in the text.
  const simples = codigoSimples();
  if (simples) {
    const l = linhaSimplesEm(simples, borda + FOLGA_BORDA_PX);
    return l
      ? { el: simples, linha: l.linha, y: l.topo - borda, largura: shell.offsetWidth, altura: shell.offsetHeight }
      : null;
  }
  const el = elementoNaBorda(borda);
  const r = el ? caixaVisivel(el) : null;
  if (!r) return null;
  const fracao = Math.min(1, Math.max(0, (borda - r.top) / r.height));
  return {
    el,
    fracao,
    y: r.top + fracao * r.height - borda,
    largura: shell.offsetWidth,
    altura: shell.offsetHeight,
  };
}

function areaMudou(a) {
  return a.largura !== shell.offsetWidth || a.altura !== shell.offsetHeight;
}

function aoRolarOLeitor() {
  // A scroll the new layout itself caused (the position cut back to a shorter
  // document) comes before the resize is heard: the line from before stays.
  if (linhaDoLeitor && linhaDoLeitor.el.isConnected && areaMudou(linhaDoLeitor)) return;
  linhaDoLeitor = medirLinhaDoLeitor();
}

function reporLinhaDoLeitor() {
  const a = linhaDoLeitor;
  if (!a || !a.el.isConnected || !scroller || previewOn || haAdiados()) return;
  const ancora = a.linha ? ancoraSimples(a.el, a.linha) : null;
  // The sticky bar settles in the first pixels, moving the edge itself.
  for (let i = 0; i < PASSES_DE_RESTAURO; i++) {
    const r = ancora ? ancora.getBoundingClientRect() : caixaVisivel(a.el);
    if (!r) return;
    const d = ancora ? r.top - (bordaDeLeitura() + a.y) : r.top + a.fracao * r.height - (bordaDeLeitura() + a.y);
    if (Math.abs(d) < 0.5) break;
    rolarSemAnimar(scroller, scroller.scrollTop + d);
  }
}

// Lines ini to fim, just laid out again around the reader's line, are
// brought fully into view when they slid below it, never past the edge.
function mostrarLinhas(ini, fim) {
  const primeira = linhaDoCodigo(ini);
  const ultima = linhaDoCodigo(fim) || primeira;
  if (!primeira || !scroller) return;
  const fundo = scroller.getBoundingClientRect().bottom;
  const abaixo = ultima.getBoundingClientRect().bottom - fundo;
  const folga = primeira.getBoundingClientRect().top - bordaDeLeitura();
  const d = Math.min(abaixo, folga);
  if (d > 0) rolarSemAnimar(scroller, scroller.scrollTop + d);
}

// For a change made by the page itself that lays the document out again and
// must leave lines ini to fim in sight (a new mark, whose panel opens beside
// the text): done at once, not a frame later.
export function manterLinhasNaTela(ini, fim) {
  reporLinhaDoLeitor();
  if (Number.isInteger(ini) && ini > 0) mostrarLinhas(ini, Number.isInteger(fim) && fim >= ini ? fim : ini);
  linhaDoLeitor = medirLinhaDoLeitor();
}

function aoClicarEmRecarregar(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  const botao = alvo ? alvo.closest('.tab-reload') : null;
  const tab = botao ? tabs.find((t) => t.id === Number(botao.dataset.reload)) : null;
  if (tab) reloadTab(tab, true);
}

// The reading road's part of a tab's record (`tab.leitura`), each field with
// its default.
function camposDaLeitura() {
  return {
    // A poll read of the tab is in flight: the next tick waits for it.
    sondaEmCurso: false,
    // The number of the newest read asked for; an older answer is dropped.
    leituraDoTexto: 0,
    // A read that came while the tab's mark popover was open, to apply when
    // it closes.
    recargaAdiada: null,
    // The file's size while it lies past the read ceiling (the poll only
    // asks for its size then), null otherwise.
    acimaDoTeto: null,
  };
}

export function setupLinhaDoLeitor() {
  declararParteDaAba('leitura', camposDaLeitura);
  registrarAcao('reload', (tab = activeTab) => {
    if (tab) return reloadTab(tab, true);
  });
  // The tab bar draws the reload button of a tab whose file is on disk; the
  // read is this feature's, so the click is heard here.
  if (tabbar) tabbar.addEventListener('click', aoClicarEmRecarregar);
  ouvir(EVENTOS.linhasMarcadas, ({ ini, fim }) => manterLinhasNaTela(ini, fim));
  // A re-read that came while the popover was open waited for it.
  ouvir(EVENTOS.popoverDeMarcaFechado, ({ aba }) => {
    const adiada = aba.leitura.recargaAdiada;
    aba.leitura.recargaAdiada = null;
    if (adiada) applyReloadedText(aba, adiada);
  });
  if (!shell || !scroller) return;
  scroller.addEventListener('scroll', aoRolarOLeitor, { passive: true });
  if (typeof ResizeObserver !== 'function') return;
  // Heard after the layout and before the paint: the reader never sees the
  // view slide.
  new ResizeObserver(() => {
    reporLinhaDoLeitor();
    linhaDoLeitor = medirLinhaDoLeitor();
  }).observe(shell, { box: 'border-box' });
}

function sondar() {
  if (typeof document !== 'undefined' && document.hidden) return;
  if (activeTab) reloadTab(activeTab, false);
}

// Runs for the life of the page; the returned function stops it.
export function iniciarSondagem() {
  const relogio = setInterval(sondar, escalar(RELOAD_MS));
  return () => clearInterval(relogio);
}
