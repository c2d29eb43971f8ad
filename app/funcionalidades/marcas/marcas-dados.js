// A tab's marks: each tab with a path holds the marks document of its file
// as the host answered it; this module loads it, decides whether the anchors
// still fit the tab's text, saves every change and takes the host's merged
// answer back, and loads again what another window changed. The host owns
// the store.

import { tr } from '../../nucleo/i18n.js';
import { perguntarNoApp } from '../../nucleo/dom.js';
import { countLines, TETO_LINHAS_GUTTER } from '../../bibliotecas/render-source.js';
import { tabs, activeTab, currentDoc, previewOn } from '../../nucleo/estado.js';
import { hasNativeBridge, chamar, erroDaPonte } from '../../ponte/ponte.js';
import { flashNote, flashErro } from '../../nucleo/notas.js';
import { tipoDe } from '../../bibliotecas/tipos-de-documento.js';
import { linhasDe, inteiro } from '../../bibliotecas/ancoras.js';
import { reancorarLista, reancorarTodas, reancorarDivergentes } from '../../bibliotecas/reancorar.js';
import { ehSensivel, ordenarPorLinha } from '../../bibliotecas/marcas-exportar.js';

const REGRAVAR_ABAIXO_DE = 0.3;

// ===================================================================== model

// The marks' part of a tab's record (`tab.marcas`), each field with its
// default; the set-up declares it, so every tab holds it.
export function camposDasMarcas() {
  return {
    // The marks document of the file as the host last answered it, and the
    // hash of the text its anchors were made against.
    marks: [],
    marksDocHash: null,
    // The load in flight (a promise), null before the first one.
    marcasCarregadas: null,
    marksVersao: 0,
    marksIndisponivel: false,
    marksErro: null,
    marksAviso: false,
    marksCandidato: null,
    marksRemovidas: [],
    marksSemRegravar: false,
    marksSalvando: 0,
    marksRecarregar: false,
    marksPath: null,
    marksChave: null,
    marcaSelecionada: null,
    popoverMarca: null,
    vistaJson: null,
    adocaoAberta: false,
    adocaoIgnorada: false,
    regravarAberta: false,
    regravarRespondido: false,
  };
}

export function sensivel(tab) {
  return ehSensivel(tab);
}

export function versionar(tab) {
  tab.marcas.marksVersao = (tab.marcas.marksVersao || 0) + 1;
}

export function disponivel(tab) {
  return !!tab && !!tab.path && hasNativeBridge();
}

export function abaAberta(tab) {
  return tabs.includes(tab);
}

export function textoDe(tab) {
  return typeof tab.text === 'string' ? tab.text : '';
}

export function hashOuVazio(v) {
  return v === undefined || v === null ? '' : String(v);
}

function comoErro(e) {
  const erro = erroDaPonte(e);
  return erro.tipo === 'sem_resposta' ? erroDaPonte(new Error(tr('marks.noAnswer'))) : erro;
}

// A tab holds the current text of its file only while it is polled: the
// active tab of a visible window. A tab in the background or in a hidden
// window may still show an older text.
function temTextoAtual(tab) {
  return tab === activeTab && !(typeof document !== 'undefined' && document.hidden);
}

// ===================================================================== loading

export function carregarMarcas(tab, { doEvento = false } = {}) {
  return carregar(tab, doEvento).catch((e) => {
    console.error('[marcas] carga falhou:', e);
    return false;
  });
}

async function carregar(tab, doEvento) {
  if (!disponivel(tab)) return false;
  if (countLines(textoDe(tab)) > TETO_LINHAS_GUTTER) {
    tab.marcas.marks = [];
    tab.marcas.marksIndisponivel = true;
    repintar(tab);
    return false;
  }
  tab.marcas.marksIndisponivel = false;
  let r;
  try {
    r = await chamar('kl_marks_get', { path: tab.path });
  } catch (e) {
    tab.marcas.marksErro = comoErro(e);
    return false;
  }
  if (!r || typeof r !== 'object') return false;
  tab.marcas.marksErro = null;
  tab.marcas.marksPath = typeof r.path === 'string' ? r.path : tab.path;
  tab.marcas.marksChave = typeof r.chave === 'string' ? r.chave : null;
  tab.marcas.marksAviso = r.aviso === true;
  tab.marcas.marksCandidato = r.candidato && typeof r.candidato === 'object' ? r.candidato : null;
  tab.marcas.marksRemovidas = Array.isArray(r.removidas) ? r.removidas : [];
  tab.marcas.marks = Array.isArray(r.marks) ? r.marks : [];
  tab.marcas.marksDocHash = typeof r.docHash === 'string' ? r.docHash : null;
  versionar(tab);

  if (tab.marcas.marksAviso) {
    tab.marcas.marksAviso = false;
    flashNote(tr('marks.corrupt'));
  } else if (r.indiceReconstruido === true) {
    // Only the index was rebuilt: this file's own marks were read whole, so
    // "starts without marks" would be untrue here.
    flashNote(tr('marks.indexRebuilt'));
  }
  if (tab.marcas.marks.length === 0) {
    repintar(tab);
    if (tab.marcas.marksCandidato && !tab.marcas.adocaoIgnorada) oferecerAdocao(tab);
    return true;
  }

  // The save may not write back what was computed against a text that is
  // perhaps not the file's any more (see temTextoAtual): the other window,
  // holding the newer text, saves its own result, and the two stop there.
  const podeGravar = !doEvento || temTextoAtual(tab);

  if (hashOuVazio(r.docHash) === hashOuVazio(tab.hash)) {
    const nivel0 = reancorarDivergentes(tab.marcas.marks, textoDe(tab));
    repintar(tab);
    if (nivel0.mudou && !nivel0.esgotado && podeGravar && !tab.marcas.marksSemRegravar) await salvarMarcas(tab);
    return true;
  }

  const run = reancorarTodas(tab.marcas.marks, textoDe(tab));
  if (run.esgotado) {
    repintar(tab);
    return true;
  }
  tab.marcas.marksDocHash = tab.hash ?? null;

  const trocado = typeof r.fileId === 'string' && typeof r.fileIdAtual === 'string' && r.fileId !== r.fileIdAtual;
  if (trocado && run.achadas < REGRAVAR_ABAIXO_DE * tab.marcas.marks.length && !tab.marcas.regravarRespondido) {
    tab.marcas.marksSemRegravar = true;
    repintar(tab);
    perguntarRegravar(tab, run.achadas);
    return true;
  }
  if (!tab.marcas.marksSemRegravar && podeGravar) await salvarMarcas(tab);
  repintar(tab);
  return true;
}

// ===================================================================== saving

function documentoDe(tab) {
  return {
    schema: 1,
    path: tab.marcas.marksPath || tab.path,
    fileId: null,
    // A store without marks yet has no text they were anchored to: the
    // first ones are anchored to the tab's, so that is the text they name.
    docHash: tab.marcas.marksDocHash || tab.hash || '',
    marks: Array.isArray(tab.marcas.marks) ? tab.marcas.marks : [],
    removidas: Array.isArray(tab.marcas.marksRemovidas) ? tab.marcas.marksRemovidas : [],
    chave: tab.marcas.marksChave ?? '',
  };
}

export async function salvarMarcas(tab) {
  if (!disponivel(tab)) return null;
  const docHash = tab.marcas.marksDocHash;
  const versao = tab.marcas.marksVersao || 0;
  const doc = documentoDe(tab);
  tab.marcas.marksSalvando = (tab.marcas.marksSalvando || 0) + 1;
  let r = null;
  try {
    r = await chamar('kl_marks_save', { path: tab.path, doc });
  } catch (e) {
    tab.marcas.marksErro = comoErro(e);
    r = null;
  } finally {
    tab.marcas.marksSalvando -= 1;
  }
  if (r && typeof r === 'object') {
    tab.marcas.marksErro = null;
    // A later change of the marks is already on its way in a newer save.
    if (tab.marcas.marksDocHash === docHash && (tab.marcas.marksVersao || 0) === versao) {
      if (Array.isArray(r.marks)) tab.marcas.marks = r.marks;
      tab.marcas.marksRemovidas = Array.isArray(r.removidas) ? r.removidas : [];
      if (typeof r.chave === 'string') tab.marcas.marksChave = r.chave;
      repintar(tab);
    }
  } else {
    r = null;
  }
  if (!tab.marcas.marksSalvando && tab.marcas.marksRecarregar) {
    tab.marcas.marksRecarregar = false;
    tab.marcas.marcasCarregadas = carregarMarcas(tab, { doEvento: true });
  }
  return r;
}

export function avisarFalhaDeGravacao(tab) {
  const e = tab && tab.marcas.marksErro;
  if (!e) return false;
  const { tipo, mensagem } = erroDaPonte(e);
  if (tipo === 'disco_cheio') {
    flashErro(tr('marks.diskFull'));
    return true;
  }
  flashErro(tr('marks.saveFailed', { erro: mensagem }));
  return true;
}

// ===================================================================== questions

function confirmarNoApp(texto, sim, nao) {
  return perguntarNoApp(
    texto,
    [
      { id: 'nao', rotulo: nao },
      { id: 'sim', rotulo: sim, primario: true },
    ],
    { id: 'marcaConfirma', esc: 'nao', grupo: 'marcas' },
  ).then((r) => r === 'sim');
}

async function oferecerAdocao(tab) {
  if (!tab.marcas.marksCandidato || tab.marcas.adocaoAberta) return;
  const c = tab.marcas.marksCandidato;
  tab.marcas.adocaoAberta = true;
  const antigo = String(c.path ?? '').split(/[\\/]/).pop();
  const sim = await confirmarNoApp(
    tr('marks.adopt', { antigo, n: c.n }),
    tr('marks.adopt.yes'),
    tr('marks.adopt.no'),
  );
  tab.marcas.adocaoAberta = false;
  if (!abaAberta(tab)) return;
  tab.marcas.adocaoIgnorada = true;
  if (!sim) return;
  try {
    await chamar('kl_marks_adopt', { de: c.path, para: tab.path });
  } catch (e) {
    tab.marcas.marksErro = comoErro(e);
    avisarFalhaDeGravacao(tab);
    return;
  }
  tab.marcas.marcasCarregadas = carregarMarcas(tab);
  await tab.marcas.marcasCarregadas;
}

async function perguntarRegravar(tab, achadas) {
  if (tab.marcas.regravarAberta) return;
  tab.marcas.regravarAberta = true;
  const n = Array.isArray(tab.marcas.marks) ? tab.marcas.marks.length : 0;
  const sim = await confirmarNoApp(
    tr('marks.replaced', { k: achadas, n }),
    tr('marks.replaced.yes'),
    tr('marks.replaced.no'),
  );
  tab.marcas.regravarAberta = false;
  tab.marcas.regravarRespondido = true;
  if (!sim || !abaAberta(tab)) return;
  tab.marcas.marksSemRegravar = false;
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
}

// ===================================================================== sync

export function aoMudarMarcas(chave) {
  for (const tab of tabs) {
    if (!tab.path) continue;
    if (chave !== '*' && (!tab.marcas.marksChave || tab.marcas.marksChave !== chave)) continue;
    if (tab.marcas.marksSalvando > 0) {
      tab.marcas.marksRecarregar = true;
      continue;
    }
    tab.marcas.marcasCarregadas = carregarMarcas(tab, { doEvento: true });
  }
}

// ===================================================================== re-anchoring on reload

export function reancorarNivel1(tab, antes, depois) {
  if (!tab || !Array.isArray(tab.marcas.marks) || tab.marcas.marks.length === 0) return false;
  versionar(tab);
  const r = reancorarLista(tab.marcas.marks, antes, depois);
  if (!r.esgotado) tab.marcas.marksDocHash = tab.hash ?? null;
  if (r.perdidas > 0 && tab === currentDoc) flashNote(tr('marks.orphansAfterReload', { n: r.perdidas }));
  if (tab.path && hasNativeBridge() && !tab.marcas.marksSemRegravar && !r.esgotado) salvarMarcas(tab);
  repintar(tab);
  return r.mudou;
}

// ===================================================================== what is painted

export function vistaReformatada(tab) {
  const naTela = tab ? tipoDe(tab.kind).textoNaTela : null;
  if (!naTela) return false;
  const emPrevia = tab === currentDoc ? previewOn : !!tab.previewOn;
  if (emPrevia) return false;
  const texto = textoDe(tab);
  if (tab.marcas.vistaJson && tab.marcas.vistaJson.texto === texto) return tab.marcas.vistaJson.valor;
  const outro = naTela(texto);
  let valor = false;
  if (outro !== texto) {
    const a = linhasDe(texto);
    const b = linhasDe(outro);
    if (a.length > 1 && a[a.length - 1] === '') a.pop();
    if (b.length > 1 && b[b.length - 1] === '') b.pop();
    valor = a.length !== b.length || a.some((l, i) => l !== b[i]);
  }
  tab.marcas.vistaJson = { texto, valor };
  return valor;
}

export function pintavel(tab) {
  return (
    !!tab &&
    !!tab.path &&
    hasNativeBridge() &&
    !tab.marcas.marksIndisponivel &&
    !vistaReformatada(tab) &&
    !(tab === currentDoc ? previewOn : tab.previewOn)
  );
}

export function ancoradas(tab) {
  return ordenarPorLinha(
    (Array.isArray(tab && tab.marcas.marks) ? tab.marcas.marks : []).filter(
      (m) => m && m.orphan !== true && m.anchor && typeof m.anchor === 'object',
    ),
  );
}

export function faixaDe(m) {
  const ini = inteiro(m.anchor.line);
  return { ini, fim: Math.max(ini, inteiro(m.anchor.endLine)) };
}

// Painting sits above the data: it draws the panel and the popover, which
// save through here. The feature's set-up names it.
let pintar = null;

export function setPintarMarcas(fn) {
  pintar = fn;
}

export function repintar(tab) {
  if (tab && tab === currentDoc) pintar(tab);
}

// ===================================================================== lines of the document

export function totalDeLinhas(tab) {
  return Math.max(1, linhasDe(textoDe(tab)).length);
}

export function trechoDe(texto, ini, fim) {
  return linhasDe(texto).slice(ini - 1, fim).join('\n');
}
