// A tab's marks: each tab with a path holds the marks document of its file
// as the host answered it; this module loads it, decides whether the anchors
// still fit the tab's text, saves every change and takes the host's merged
// answer back, and loads again what another window changed. The host owns
// the store.

import { tr } from './i18n.js';
import { perguntarNoApp } from './dom.js';
import { countLines, TETO_LINHAS_GUTTER } from './render-source.js';
import { tabs, activeTab, currentDoc, previewOn } from './estado.js';
import { hasNativeBridge, chamar, erroDaPonte } from './ponte.js';
import { flashNote, flashErro } from './notas.js';
import { tipoDe } from './tipos-de-documento.js';
import { linhasDe, inteiro } from './ancoras.js';
import { reancorarLista, reancorarTodas, reancorarDivergentes } from './reancorar.js';
import { ehSensivel, ordenarPorLinha } from './marcas-exportar.js';

const REGRAVAR_ABAIXO_DE = 0.3;

// ===================================================================== model

export function sensivel(tab) {
  return ehSensivel(tab);
}

export function versionar(tab) {
  tab.marksVersao = (tab.marksVersao || 0) + 1;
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
    tab.marks = [];
    tab.marksIndisponivel = true;
    repintar(tab);
    return false;
  }
  tab.marksIndisponivel = false;
  let r;
  try {
    r = await chamar('kl_marks_get', { path: tab.path });
  } catch (e) {
    tab.marksErro = comoErro(e);
    return false;
  }
  if (!r || typeof r !== 'object') return false;
  tab.marksErro = null;
  tab.marksPath = typeof r.path === 'string' ? r.path : tab.path;
  tab.marksChave = typeof r.chave === 'string' ? r.chave : null;
  tab.marksAviso = r.aviso === true;
  tab.marksCandidato = r.candidato && typeof r.candidato === 'object' ? r.candidato : null;
  tab.marksRemovidas = Array.isArray(r.removidas) ? r.removidas : [];
  tab.marks = Array.isArray(r.marks) ? r.marks : [];
  tab.marksDocHash = typeof r.docHash === 'string' ? r.docHash : null;
  versionar(tab);

  if (tab.marksAviso) {
    tab.marksAviso = false;
    flashNote(tr('marks.corrupt'));
  } else if (r.indiceReconstruido === true) {
    // Only the index was rebuilt: this file's own marks were read whole, so
    // "starts without marks" would be untrue here.
    flashNote(tr('marks.indexRebuilt'));
  }
  if (tab.marks.length === 0) {
    repintar(tab);
    if (tab.marksCandidato && !tab.adocaoIgnorada) oferecerAdocao(tab);
    return true;
  }

  // The save may not write back what was computed against a text that is
  // perhaps not the file's any more (see temTextoAtual): the other window,
  // holding the newer text, saves its own result, and the two stop there.
  const podeGravar = !doEvento || temTextoAtual(tab);

  if (hashOuVazio(r.docHash) === hashOuVazio(tab.hash)) {
    const nivel0 = reancorarDivergentes(tab.marks, textoDe(tab));
    repintar(tab);
    if (nivel0.mudou && !nivel0.esgotado && podeGravar && !tab.marksSemRegravar) await salvarMarcas(tab);
    return true;
  }

  const run = reancorarTodas(tab.marks, textoDe(tab));
  if (run.esgotado) {
    repintar(tab);
    return true;
  }
  tab.marksDocHash = tab.hash ?? null;

  const trocado = typeof r.fileId === 'string' && typeof r.fileIdAtual === 'string' && r.fileId !== r.fileIdAtual;
  if (trocado && run.achadas < REGRAVAR_ABAIXO_DE * tab.marks.length && !tab.regravarRespondido) {
    tab.marksSemRegravar = true;
    repintar(tab);
    perguntarRegravar(tab, run.achadas);
    return true;
  }
  if (!tab.marksSemRegravar && podeGravar) await salvarMarcas(tab);
  repintar(tab);
  return true;
}

// ===================================================================== saving

function documentoDe(tab) {
  return {
    schema: 1,
    path: tab.marksPath || tab.path,
    fileId: null,
    // A store without marks yet has no text they were anchored to: the
    // first ones are anchored to the tab's, so that is the text they name.
    docHash: tab.marksDocHash || tab.hash || '',
    marks: Array.isArray(tab.marks) ? tab.marks : [],
    removidas: Array.isArray(tab.marksRemovidas) ? tab.marksRemovidas : [],
    chave: tab.marksChave ?? '',
  };
}

export async function salvarMarcas(tab) {
  if (!disponivel(tab)) return null;
  const docHash = tab.marksDocHash;
  const versao = tab.marksVersao || 0;
  const doc = documentoDe(tab);
  tab.marksSalvando = (tab.marksSalvando || 0) + 1;
  let r = null;
  try {
    r = await chamar('kl_marks_save', { path: tab.path, doc });
  } catch (e) {
    tab.marksErro = comoErro(e);
    r = null;
  } finally {
    tab.marksSalvando -= 1;
  }
  if (r && typeof r === 'object') {
    tab.marksErro = null;
    // A later change of the marks is already on its way in a newer save.
    if (tab.marksDocHash === docHash && (tab.marksVersao || 0) === versao) {
      if (Array.isArray(r.marks)) tab.marks = r.marks;
      tab.marksRemovidas = Array.isArray(r.removidas) ? r.removidas : [];
      if (typeof r.chave === 'string') tab.marksChave = r.chave;
      repintar(tab);
    }
  } else {
    r = null;
  }
  if (!tab.marksSalvando && tab.marksRecarregar) {
    tab.marksRecarregar = false;
    tab.marcasCarregadas = carregarMarcas(tab, { doEvento: true });
  }
  return r;
}

export function avisarFalhaDeGravacao(tab) {
  const e = tab && tab.marksErro;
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
  if (!tab.marksCandidato || tab.adocaoAberta) return;
  const c = tab.marksCandidato;
  tab.adocaoAberta = true;
  const antigo = String(c.path ?? '').split(/[\\/]/).pop();
  const sim = await confirmarNoApp(
    tr('marks.adopt', { antigo, n: c.n }),
    tr('marks.adopt.yes'),
    tr('marks.adopt.no'),
  );
  tab.adocaoAberta = false;
  if (!abaAberta(tab)) return;
  tab.adocaoIgnorada = true;
  if (!sim) return;
  try {
    await chamar('kl_marks_adopt', { de: c.path, para: tab.path });
  } catch (e) {
    tab.marksErro = comoErro(e);
    avisarFalhaDeGravacao(tab);
    return;
  }
  tab.marcasCarregadas = carregarMarcas(tab);
  await tab.marcasCarregadas;
}

async function perguntarRegravar(tab, achadas) {
  if (tab.regravarAberta) return;
  tab.regravarAberta = true;
  const n = Array.isArray(tab.marks) ? tab.marks.length : 0;
  const sim = await confirmarNoApp(
    tr('marks.replaced', { k: achadas, n }),
    tr('marks.replaced.yes'),
    tr('marks.replaced.no'),
  );
  tab.regravarAberta = false;
  tab.regravarRespondido = true;
  if (!sim || !abaAberta(tab)) return;
  tab.marksSemRegravar = false;
  await salvarMarcas(tab);
  avisarFalhaDeGravacao(tab);
}

// ===================================================================== sync

export function aoMudarMarcas(chave) {
  for (const tab of tabs) {
    if (!tab.path) continue;
    if (chave !== '*' && (!tab.marksChave || tab.marksChave !== chave)) continue;
    if (tab.marksSalvando > 0) {
      tab.marksRecarregar = true;
      continue;
    }
    tab.marcasCarregadas = carregarMarcas(tab, { doEvento: true });
  }
}

// ===================================================================== re-anchoring on reload

export function reancorarNivel1(tab, antes, depois) {
  if (!tab || !Array.isArray(tab.marks) || tab.marks.length === 0) return false;
  versionar(tab);
  const r = reancorarLista(tab.marks, antes, depois);
  if (!r.esgotado) tab.marksDocHash = tab.hash ?? null;
  if (r.perdidas > 0 && tab === currentDoc) flashNote(tr('marks.orphansAfterReload', { n: r.perdidas }));
  if (tab.path && hasNativeBridge() && !tab.marksSemRegravar && !r.esgotado) salvarMarcas(tab);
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
  if (tab.vistaJson && tab.vistaJson.texto === texto) return tab.vistaJson.valor;
  const outro = naTela(texto);
  let valor = false;
  if (outro !== texto) {
    const a = linhasDe(texto);
    const b = linhasDe(outro);
    if (a.length > 1 && a[a.length - 1] === '') a.pop();
    if (b.length > 1 && b[b.length - 1] === '') b.pop();
    valor = a.length !== b.length || a.some((l, i) => l !== b[i]);
  }
  tab.vistaJson = { texto, valor };
  return valor;
}

export function pintavel(tab) {
  return (
    !!tab &&
    !!tab.path &&
    hasNativeBridge() &&
    !tab.marksIndisponivel &&
    !vistaReformatada(tab) &&
    !(tab === currentDoc ? previewOn : tab.previewOn)
  );
}

export function ancoradas(tab) {
  return ordenarPorLinha(
    (Array.isArray(tab && tab.marks) ? tab.marks : []).filter(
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
