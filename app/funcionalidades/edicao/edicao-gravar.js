// Saving an edit: Ctrl+S and Save with the host's questions (a conflict,
// mixed line endings, a character the encoding lacks, the file gone), Save
// to… elsewhere, and what to do with an edit whose file moved away.

import { tr, nf } from '../../nucleo/i18n.js';
import {
  tabs,
  activeTab,
  definirTexto,
  aplicarFatosDoDisco,
  shortNameOf,
  publicar,
  EVENTOS,
  desenharAbas,
  disporDocumento,
} from '../../nucleo/estado.js';
import { campoDoErro, chamar, erroDaPonte } from '../../ponte/ponte.js';
import { flashNote, flashErro, esconderNota } from '../../nucleo/notas.js';
import { semearMarcas } from './edicao-editor.js';
import {
  PRAZO_SALVAR_MS,
  formatoDaAba,
  opcoesDaGravacao,
  baseDaAba,
  tipoDoErro,
  perguntaDoErro,
  RESPOSTA_QUE_REPETE,
} from '../../bibliotecas/edicao-regras.js';
import { mostrada, cancelarRascunho, apagarRascunho, flushRascunho } from './edicao-rascunhos.js';
import {
  perguntar,
  botao,
  tratarErroDeEscrita,
  sincronizarBanner,
  aoMudar,
  espelharSujeira,
} from './edicao-controles.js';
import { sairDaEdicao } from './edicao-modo.js';
import { abrirDiferencas, fecharDiff } from './edicao-disco.js';

const NOTA_SALVO_MS = 2000;
const NOTA_SALVO_COM_AVISOS_MS = 4000;

// ---------------------------------------------------------------------------
// Saving

function esconderNotaDeSalvo() {
  const nota = document.getElementById('klNote');
  if (!nota || !nota.classList.contains('show') || nota.classList.contains('is-erro')) return;
  if (!String(nota.textContent).startsWith(tr('edit.saved'))) return;
  esconderNota();
}

export function notaDeSalvo(tab, r) {
  const avisos = typeof r.aviso === 'string' ? r.aviso.split('\n').filter((s) => s !== '') : [];
  const texto = [tr('edit.saved'), ...avisos].join(' · ');
  flashNote(texto, undefined, avisos.length > 0 ? NOTA_SALVO_COM_AVISOS_MS : NOTA_SALVO_MS);
}

function comPrazo(promessa, ms) {
  let relogio;
  const prazo = new Promise((_, rejeitar) => {
    relogio = setTimeout(() => rejeitar({ tipo: 'prazo_salvar' }), ms);
  });
  return Promise.race([promessa, prazo]).finally(() => clearTimeout(relogio));
}

export function salvarAbaAtiva() {
  if (!activeTab || !activeTab.editor) return Promise.resolve(false);
  return salvar(activeTab);
}

export async function salvar(tab, opcoes = {}) {
  const t = tab ?? activeTab;
  const ed = t && t.editor;
  // Ctrl+S and the menu item may both arrive for one key press.
  if (!ed || ed.salvando || !ed.dirty) return false;
  esconderNotaDeSalvo();
  const state = ed.view.state;
  const texto = state.doc.toString();
  const enviadas = opcoesDaGravacao(opcoes, t);
  const formato = formatoDaAba(t);
  ed.salvando = true;
  let r;
  let erro = null;
  try {
    r = await comPrazo(
      chamar('kl_write_file', { path: t.path, texto, base: baseDaAba(t), opcoes: enviadas }),
      PRAZO_SALVAR_MS,
    );
  } catch (e) {
    erro = erroDaPonte(e);
  } finally {
    ed.salvando = false;
  }
  if (erro !== null) {
    esconderNotaDeSalvo();
    return depoisDoErro(t, erro, opcoes);
  }
  if (r === null || typeof r !== 'object' || typeof r.hash !== 'string') {
    flashErro(tr('edit.saveFailed', { erro: '—' }));
    return false;
  }
  const antigo = t.text;
  definirTexto(t, texto);
  const fatos = { hash: r.hash, lastModified: r.modified, size: r.size };
  if (enviadas.recriar) Object.assign(fatos, { encoding: formato.encoding, bom: formato.bom });
  const codificacao = Object.hasOwn(fatos, 'encoding') ? fatos.encoding : t.encoding;
  if (enviadas.salvar_como_utf8 && typeof codificacao === 'string' && codificacao !== '' && codificacao !== 'UTF-8') {
    Object.assign(fatos, { encoding: 'UTF-8', bom: false });
  }
  aplicarFatosDoDisco(t, fatos);
  t.decodePerda = false;
  t.edicao.conflito = null;
  t.sondaParada = false;
  sincronizarBanner(t);
  if (t.editor === ed) {
    ed.docSalvo = state.doc;
    ed.rasc.gravado = false;
    aoMudar(t, ed.view.state);
    if (!ed.dirty) cancelarRascunho(ed);
  }
  apagarRascunho(t.path);
  publicar(EVENTOS.textoDaAbaMudou, { aba: t, antes: antigo, depois: texto });
  if (t.editor === ed && ed.view.state.doc === state.doc) semearMarcas(t);
  if (mostrada(t)) disporDocumento();
  notaDeSalvo(t, r);
  return true;
}

function paramsDaPergunta(tab, tipo, err) {
  if (tipo === 'eol_misto') {
    const mudam = campoDoErro(err, 'mudam');
    return { n: nf(typeof mudam === 'number' ? mudam : 0) };
  }
  if (tipo === 'caractere_sem_mapa') {
    const caractere = campoDoErro(err, 'caractere');
    const codificacao = campoDoErro(err, 'codificacao');
    return {
      c: typeof caractere === 'string' ? caractere : '?',
      enc: typeof codificacao === 'string' ? codificacao : tab.encoding || '?',
    };
  }
  return undefined;
}

function perguntaDeGravacao(tab, p, tipo, err) {
  const ultimo = p.botoes.length - 1;
  return perguntar(
    tr(p.chave, paramsDaPergunta(tab, tipo, err)),
    p.botoes.map(([id, chave], i) => botao(id, chave, i === ultimo)),
    p.id,
  );
}

async function depoisDoErro(tab, err, opcoes) {
  const p = perguntaDoErro(err, opcoes);
  if (p === 'movido') return avisarMovido(tab);
  if (p === null) {
    tratarErroDeEscrita(tab, err);
    return false;
  }
  const tipo = tipoDoErro(err);
  if (tipo === 'conflito') {
    const hash = campoDoErro(err, 'hash');
    tab.edicao.conflito = {
      modified: campoDoErro(err, 'modified'),
      size: campoDoErro(err, 'size'),
      hash: typeof hash === 'string' ? hash : null,
      rascunho: false,
      dispensado: false,
    };
    sincronizarBanner(tab);
  }
  const r = await perguntaDeGravacao(tab, p, tipo, err);
  if (RESPOSTA_QUE_REPETE[r] === p.opcao) return salvar(tab, { ...opcoes, [p.opcao]: true });
  if (r === 'comparar') abrirDiferencas(tab);
  return false;
}

export async function sobrescreverDoDiff(d) {
  if (!d) return false;
  const fonte = tabs.find((t) => t.id === d.edicao.diffDe);
  await fecharDiff(d);
  if (!fonte || !fonte.editor) return false;
  return salvar(fonte, { sobrescrever: true });
}

// ---------------------------------------------------------------------------
// Moved or deleted under the editor

export async function avisarMovido(tab) {
  if (!tab || !tab.editor) return false;
  const r = await perguntar(
    tr('edit.moved'),
    [botao('descartar', 'edit.moved.discard'), botao('salvarEm', 'edit.moved.saveTo', true)],
    'editMovedDialog',
  );
  if (r === 'salvarEm') return salvarEm(tab);
  if (r === 'descartar') {
    await flushRascunho(tab, true);
    await sairDaEdicao(tab, true);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Save as

export async function salvarEm(tab, opcoes = {}) {
  const t = tab ?? activeTab;
  const ed = t && t.editor;
  if (!ed || ed.salvando || !t.path) return false;
  const state = ed.view.state;
  const texto = state.doc.toString();
  const formato = formatoDaAba(t);
  // The UTF-8 answer of the question below: the same text, in UTF-8 without
  // a byte-order mark, as Ctrl+S writes it.
  const utf8 = opcoes.salvar_como_utf8 === true;
  ed.salvando = true;
  let r;
  try {
    r = await chamar('kl_write_file_as', {
      texto,
      nome_sugerido: shortNameOf(t.name),
      encoding: utf8 ? 'UTF-8' : formato.encoding,
      bom: utf8 ? false : formato.bom,
      eol: formato.eol,
    });
  } catch (e) {
    ed.salvando = false;
    if (!utf8 && tipoDoErro(e) === 'caractere_sem_mapa') return perguntarUtf8DoSalvarEm(t, e);
    tratarErroDeEscrita(t, e);
    return false;
  }
  ed.salvando = false;
  if (r === null || typeof r !== 'object' || typeof r.path !== 'string' || typeof r.hash !== 'string') return false;
  const velho = t.path;
  if (ed.dirty) espelharSujeira(t, false);
  ed.dirty = false;
  chamar('kl_edit_end', { path: velho }).catch(() => {});
  cancelarRascunho(ed);
  apagarRascunho(velho);
  // A draft write of the old path still travelling decides nothing now.
  ed.rasc.gravado = false;
  ed.rasc.seq += 1;
  const nome = r.path.slice(Math.max(r.path.lastIndexOf('/'), r.path.lastIndexOf('\\')) + 1);
  if (nome !== '') t.name = nome;
  definirTexto(t, texto);
  aplicarFatosDoDisco(t, {
    path: r.path,
    hash: r.hash,
    lastModified: r.modified,
    size: r.size,
    escritaNegada: false,
    sensivel: r.sensivel,
    ...(utf8 ? { encoding: 'UTF-8', bom: false } : {}),
  });
  ed.semRascunho = t.sensivel;
  t.decodePerda = false;
  t.sondaParada = false;
  t.edicao.conflito = null;
  ed.docSalvo = state.doc;
  aoMudar(t, ed.view.state);
  if (mostrada(t)) disporDocumento();
  desenharAbas();
  notaDeSalvo(t, r);
  return true;
}

async function perguntarUtf8DoSalvarEm(tab, err) {
  const p = perguntaDoErro(err, {});
  const r = await perguntaDeGravacao(tab, p, 'caractere_sem_mapa', err);
  if (RESPOSTA_QUE_REPETE[r] !== p.opcao) return false;
  return salvarEm(tab, { [p.opcao]: true });
}
