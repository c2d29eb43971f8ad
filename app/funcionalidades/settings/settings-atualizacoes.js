// The updates section of the preferences window. The host decides
// everything about updates; this section shows the last state the host
// published and sends the user's requests. Its three switches are host
// preferences of the store, mirrored from each state published.

import { KL_KEYS, PREFS_DO_HOST } from '../../nucleo/keys.js';
import { tr, I18N_NUM } from '../../nucleo/i18n.js';
import { flashErro } from '../../nucleo/notas.js';
import { hasNativeBridge, chamar, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';
import { textoDaUltimaVerificacao } from '../../bibliotecas/atualizacao-regras.js';
import { lerPref, gravarPref, aoMudarPref, espelharPrefDoHost } from '../../nucleo/preferencias.js';
import { sincronizarCategorias } from '../../bibliotecas/categorias-de-prefs.js';

let estado = null;
// The host refused its state: nothing will fill the section.
let semEstado = false;

export function estadoDaAtualizacao() {
  return estado;
}

// The state's field of each switch, and how the host's value reads: the
// check is on unless the host says off, the others only when true.
const lerDoEstado = (chave) => (chave === KL_KEYS.UPDATE_CHECK ? (v) => v !== false : (v) => v === true);
const INTERRUPTORES = PREFS_DO_HOST.filter((p) => p.resposta === 'atualizador').map((p) => [
  p.chave,
  p.campo,
  lerDoEstado(p.chave),
]);

// Publications can arrive out of order; one whose seq is not above the last
// kept is older news. The store tells its listeners of every mirror, changed
// or not, so the panel repaints from the whole new state (whether this copy
// can install, too).
export function aplicarEstadoAtualizacao(e) {
  if (e === null || typeof e !== 'object' || Array.isArray(e)) return false;
  if (estado && typeof estado.seq === 'number' && typeof e.seq === 'number' && e.seq <= estado.seq) return false;
  estado = e;
  for (const [chave, campo, ler] of INTERRUPTORES) espelharPrefDoHost(chave, ler(e[campo]));
  return true;
}

// The state as the section shows it: the switches as the store holds them,
// a click ahead of the host's next state included.
function estadoComInterruptores() {
  const e = { ...estado };
  for (const [chave, campo] of INTERRUPTORES) e[campo] = lerPref(chave);
  return e;
}

// Applied at once by the store, which notes a refusal and puts the switch
// back. Nothing to switch before the host's first state.
const ignorar = () => {};

export function setUpdatePref(chave, on) {
  if (!estado || !INTERRUPTORES.some(([k]) => k === chave)) return Promise.resolve();
  return gravarPref(chave, !!on).catch(ignorar);
}

const semVerificar = () => !!estado && !lerPref(KL_KEYS.UPDATE_CHECK);
const aindaSemEstado = () => !estado;

// The three rows of the preferences table. An inert row keeps showing its
// value, so turning the check back on restores what the user had.
export function linhasDeAtualizacao() {
  const emPalavra = (v) => (v ? 'on' : 'off');
  const linha = (chave, extra = {}) => ({
    ler: () => emPalavra(lerPref(chave)),
    escrever: (v) => setUpdatePref(chave, v === 'on'),
    ...extra,
  });
  // Before the host's first state the section is on screen but its
  // switches would show guesses: they wait, greyed out.
  return {
    [KL_KEYS.UPDATE_CHECK]: linha(KL_KEYS.UPDATE_CHECK, { inerte: aindaSemEstado }),
    [KL_KEYS.UPDATE_AUTO]: linha(KL_KEYS.UPDATE_AUTO, {
      inerte: () => !estado || !lerPref(KL_KEYS.UPDATE_CHECK) || estado.pode_instalar === false,
    }),
    [KL_KEYS.UPDATE_NOTIFY]: linha(KL_KEYS.UPDATE_NOTIFY, { inerte: () => aindaSemEstado() || semVerificar() }),
  };
}

async function chamarComNota(comando, args, formatar) {
  try {
    return await chamar(comando, args);
  } catch (e) {
    flashErro(formatar(mensagemDeErro(e)));
    return undefined;
  }
}

export function verificarAtualizacao() {
  if (!hasNativeBridge()) return Promise.resolve();
  return chamar('kl_update_check')
    .catch(() => {});
}

export function instalarAtualizacao() {
  return chamarComNota('kl_update_install', {}, (erro) => tr('updates.failed', { erro }));
}

export function reiniciarParaAtualizar() {
  return chamarComNota('kl_update_restart', {}, (erro) => erro);
}

export function abrirSiteAtualizacao() {
  if (!estado || typeof estado.site !== 'string' || !estado.site) return Promise.resolve();
  return chamarComNota('kl_open_external', { url: estado.site }, (erro) => erro);
}

const TEXTOS_DO_STATUS = {
  desconhecido: 'updates.status.unknown',
  verificando: 'updates.status.checking',
  atualizado: 'updates.status.upToDate',
  disponivel: 'updates.status.available',
  baixando: 'updates.status.downloading',
  instalada: 'updates.status.ready',
  falhou: 'updates.status.failed',
};

// What the section says for a state, apart from the page: the hints, the
// status line and the action offered.
export function textosDaSecao(e) {
  const status = e.status && typeof e.status === 'object' ? e.status : { tipo: 'desconhecido' };
  const tipo = Object.hasOwn(TEXTOS_DO_STATUS, status.tipo) ? status.tipo : 'desconhecido';
  const atual = e.versao_atual;
  const v = tipo === 'atualizado' || tipo === 'desconhecido' ? atual : (status.versao ?? atual);
  let dicaAuto;
  let dicaAviso;
  if (e.verificar === false) {
    dicaAuto = dicaAviso = 'settings.updateNeedsCheck';
  } else if (e.pode_instalar === false) {
    dicaAuto = 'settings.updateAuto.hintSite';
    dicaAviso = 'settings.updateNotify.hintSite';
  } else {
    dicaAuto = 'settings.updateAuto.hintOnClose';
    dicaAviso = e.automatico ? 'settings.updateNotify.hintAuto' : 'settings.updateNotify.hintManual';
  }
  let acao = null;
  if (tipo === 'disponivel') acao = e.pode_instalar ? 'instalar' : 'site';
  else if (tipo === 'instalada') acao = 'reiniciar';
  return {
    dicaAuto,
    dicaAviso,
    status: tr(TEXTOS_DO_STATUS[tipo], { v }),
    dicaDoStatus: tipo === 'falhou' && typeof status.detalhe === 'string' ? status.detalhe : '',
    acao,
    ocupado: tipo === 'verificando' || tipo === 'baixando',
  };
}

const ROTULOS_DA_ACAO = { instalar: 'updates.install', site: 'updates.download', reiniciar: 'updates.restart' };

export function syncAtualizacoes() {
  if (typeof document === 'undefined') return;
  const prefs = document.getElementById('setUpdatePrefsSec');
  const status = document.getElementById('setUpdateStatusSec');
  if (!prefs || !status) return;
  // Every host carries the updater, so with the bridge the section is laid
  // out from the first frame: its state can take seconds (the package
  // database is asked whether this copy may install), and a category
  // appearing then pushed the ones below it from under the pointer. Only a
  // host that refused its state leaves nothing to show.
  const visivel = hasNativeBridge() && (!!estado || !semEstado);
  if (prefs.hidden === visivel || status.hidden === visivel) {
    prefs.hidden = status.hidden = !visivel;
    sincronizarCategorias(document.getElementById('settingsPanel'));
  }
  if (!visivel) return;
  const agora = document.getElementById('updCheckNow');
  if (!estado) {
    if (agora) agora.disabled = true;
    return;
  }
  const t = textosDaSecao(estadoComInterruptores());
  const escrever = (id, texto) => {
    const el = document.getElementById(id);
    if (el) el.textContent = texto;
    return el;
  };
  escrever('updAutoHint', tr(t.dicaAuto));
  escrever('updNotifyHint', tr(t.dicaAviso));
  const linha = escrever('updStatus', t.status);
  if (linha) linha.title = t.dicaDoStatus;
  const botao = document.getElementById('updAction');
  if (botao) {
    botao.hidden = t.acao === null;
    botao.dataset.acao = t.acao ?? '';
    if (t.acao) botao.textContent = tr(ROTULOS_DA_ACAO[t.acao]);
  }
  escrever('updLastCheck', textoDaUltimaVerificacao(estado.ultima_verificacao_ms, I18N_NUM, tr));
  if (agora) agora.disabled = t.ocupado;
}

function aoClicarNaAcao(e) {
  const acao = e.currentTarget.dataset.acao;
  if (acao === 'instalar') instalarAtualizacao();
  else if (acao === 'site') abrirSiteAtualizacao();
  else if (acao === 'reiniciar') reiniciarParaAtualizar();
}

export function setupSecaoDeAtualizacoes() {
  for (const [chave] of INTERRUPTORES) aoMudarPref(chave, syncAtualizacoes);
  const botao = document.getElementById('updAction');
  if (botao) botao.addEventListener('click', aoClicarNaAcao);
  const agora = document.getElementById('updCheckNow');
  if (agora) agora.addEventListener('click', () => verificarAtualizacao());
  syncAtualizacoes();
}

// The listener first: a state published between the read and the
// registration would otherwise be lost.
export async function hidratarAtualizacoes() {
  if (!hasNativeBridge()) return;
  await ouvirNativo('kl://update', (ev) => aplicarEstadoAtualizacao(ev ? ev.payload : null), false);
  let lido = null;
  try {
    lido = await chamar('kl_update_state');
  } catch {
    lido = null;
  }
  // No state, and none published meanwhile: the category goes.
  if (!aplicarEstadoAtualizacao(lido) && !estado) {
    semEstado = true;
    syncAtualizacoes();
  }
}
