// Files the host hands to this window (a launch, a second start, a window
// made for files, a page loaded again after its process died) wait in a
// queue on the host until the page drains them.

import { tr } from '../../nucleo/i18n.js';
import { shortNameOf, EVENTOS, pedir } from '../../nucleo/estado.js';
import { abrirCaminhos } from '../../nucleo/ganchos.js';
import { flashNote } from '../../nucleo/notas.js';
import { hasNativeBridge, chamar, logar, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';

// How many file names the refusal note lists per group before it counts the
// rest.
export const NOMES_NA_NOTA = 3;

// Twice the ordinary note: the sentence carries file names and arrives
// together with a freshly opened window.
const NOTA_DE_RECUSA_MS = 8000;

function frase(nomes, chaveDeUm, chaveDeVarios) {
  if (nomes.length === 1) return tr(chaveDeUm, { nome: nomes[0] });
  let lista = nomes.slice(0, NOMES_NA_NOTA).join(', ');
  if (nomes.length > NOMES_NA_NOTA) {
    lista = tr('err.openMore', { nomes: lista, k: String(nomes.length - NOMES_NA_NOTA) });
  }
  return tr(chaveDeVarios, { n: String(nomes.length), nomes: lista });
}

export function textoDasRecusas(recusas) {
  if (!Array.isArray(recusas)) return '';
  const validas = recusas.filter((r) => r !== null && typeof r === 'object' && typeof r.path === 'string');
  // Anything that is not a bad name counts as not found, the host's only
  // other reason.
  const naoEncontrados = validas.filter((r) => r.reason !== 'badName').map((r) => shortNameOf(r.path));
  const nomesRuins = validas.filter((r) => r.reason === 'badName').map((r) => shortNameOf(r.path));
  const frases = [];
  if (naoEncontrados.length) frases.push(frase(naoEncontrados, 'err.openMissing', 'err.openMissingMany'));
  if (nomesRuins.length) frases.push(frase(nomesRuins, 'err.openBadName', 'err.openBadNameMany'));
  return frases.join(' ');
}

let drenandoPendentes = false;
let drenarDeNovo = false;
let primeiraDrenagem = true;

// What the host answers of a page loaded again after its process died: which
// of its files was on screen. Null for any other page.
function lerReabertura(r) {
  if (r === null || typeof r !== 'object') return null;
  return { ativa: typeof r.active === 'string' && r.active !== '' ? r.active : null };
}

function umaVez(fn) {
  let chamada = false;
  return () => {
    if (chamada || typeof fn !== 'function') return;
    chamada = true;
    fn();
  };
}

export async function drainPendingFiles({ aoPintar } = {}) {
  const pintar = umaVez(aoPintar);
  if (!hasNativeBridge()) {
    pintar();
    return;
  }
  // The host notifies once per addition to the queue: a notice that arrives
  // while a drain runs must not be dropped, or a path queued after the queue
  // was taken would wait for the next open-with.
  if (drenandoPendentes) {
    drenarDeNovo = true;
    pintar();
    return;
  }
  drenandoPendentes = true;
  let recusas = [];
  try {
    const resposta = await chamar('kl_take_pending_files');
    const caminhos = Array.isArray(resposta) ? resposta : [];
    // A page loaded again in place of a dead one finds what that one showed
    // in its first drain.
    const reabertura = primeiraDrenagem && caminhos.length > 0
      ? chamar('kl_take_reopening').then(lerReabertura, () => null)
      : null;
    primeiraDrenagem = false;
    // Taken before opening, so that a failure while opening cannot leave
    // them queued in the host; losing them loses only the note.
    try {
      recusas = await chamar('kl_take_open_refusals');
    } catch {
      recusas = [];
    }
    if (caminhos.length > 0) logar('info', 'open-with drenado: ' + caminhos.length);
    await abrirCaminhos(caminhos, { aoPintar: pintar, reabertura: await reabertura });
  } catch (e) {
    pedir(EVENTOS.mostrarErroDeAbertura, { mensagem: tr('err.openWith', { erro: mensagemDeErro(e) }) });
    pintar();
  } finally {
    // Last, so that the note lies over whatever the opening painted.
    const nota = textoDasRecusas(recusas);
    if (nota) flashNote(nota, 'erro', NOTA_DE_RECUSA_MS);
    drenandoPendentes = false;
    if (drenarDeNovo) {
      drenarDeNovo = false;
      drainPendingFiles();
    }
  }
}

// The first drain covers what the host queued before this page existed (a
// window created for files, a launch from the file manager), whose notice
// came before any listener could hear it.
export function setupOpenWith(opcoes) {
  ouvirNativo('kl://files-pending', () => {
    drainPendingFiles();
  }, true);
  // The host loaded this page again after the one before died, and queued
  // what that one showed: the drain below opens it.
  ouvirNativo('kl://page-restarted', () => {
    flashNote(tr('window.pageRestarted'), 'erro', NOTA_DE_RECUSA_MS);
    logar('info', 'página carregada de novo: aviso mostrado');
  }, true);
  return drainPendingFiles(opcoes);
}
