// The update banner of document windows: a card in the bottom-right corner
// that tells of a new version, of one waiting to be installed when the
// program closes, or of the update just applied, with the one action that
// fits and a close button. The host owns the updater; this module keeps the
// last state it sent and draws from it.

import { hasNativeBridge, chamar, mensagemDeErro, ouvirNativo } from '../../ponte/ponte.js';
import { tr } from '../../nucleo/i18n.js';
import { modoPrefs } from '../../nucleo/dom.js';
import { flashErro } from '../../nucleo/notas.js';
import { acaoDaFaixa, conteudoDaFaixa, estadoMaisNovo } from '../../bibliotecas/atualizacao-regras.js';

let espelho = null;
let faixa = null;

// The listener comes before the read: the notice of an update just applied
// is published a few seconds into the run, and one published between the
// read and the subscription would otherwise wait for the next change.
export async function setupAvisoDeAtualizacao() {
  if (!hasNativeBridge()) return;
  await ouvirNativo('kl://update', (ev) => aplicarEstadoDeAtualizacao(ev ? ev.payload : null));
  try {
    aplicarEstadoDeAtualizacao(await chamar('kl_update_state'));
  } catch {
    // Without a state there is nothing to announce.
  }
}

// Answers whether the state was kept.
export function aplicarEstadoDeAtualizacao(e) {
  if (!estadoMaisNovo(espelho ? espelho.seq : null, e)) return false;
  espelho = e;
  desenharFaixaAtualizacao();
  return true;
}

export function estadoDaAtualizacao() {
  return espelho;
}

export function instalarAtualizacao() {
  return chamar('kl_update_install').then(
    () => true,
    (e) => {
      flashErro(tr('updates.failed', { erro: mensagemDeErro(e) }));
      return false;
    },
  );
}

// The host refuses while any window holds unsaved edits, with the words
// the note shows as they come.
export function reiniciarParaAtualizar() {
  return chamar('kl_update_restart').then(
    () => true,
    (e) => {
      flashErro(mensagemDeErro(e));
      return false;
    },
  );
}

export function abrirSiteAtualizacao() {
  const site = espelho && typeof espelho.site === 'string' ? espelho.site : '';
  if (!site) return Promise.resolve(false);
  return chamar('kl_open_external', { url: site }).then(
    () => true,
    (e) => {
      flashErro(mensagemDeErro(e));
      return false;
    },
  );
}

// The host answers with a new state without the notice, which hides the
// banner in every window.
export function dispensarAvisoAtualizacao() {
  return chamar('kl_update_dismiss').then(
    () => true,
    () => false,
  );
}

// A notice offering the site goes once the site opened; one that failed to
// open stays, so the reader can try again.
function aoClicarNaAcao() {
  const acao = acaoDaFaixa(espelho);
  if (acao === 'reiniciar') return reiniciarParaAtualizar();
  if (acao === 'instalar') return instalarAtualizacao();
  if (acao === 'site') {
    return abrirSiteAtualizacao().then((abriu) => (abriu ? dispensarAvisoAtualizacao() : false));
  }
  return Promise.resolve(false);
}

// The status note rises above the card by the card's height, kept in a
// style variable of the root.
function guardarAltura(px) {
  if (!(px > 0)) return;
  const valor = Math.round(px) + 'px';
  const raiz = document.documentElement.style;
  if (raiz.getPropertyValue('--kl-update-alto') !== valor) raiz.setProperty('--kl-update-alto', valor);
}

function medir() {
  if (faixa) guardarAltura(faixa.getBoundingClientRect().height);
}

function construirFaixa() {
  const el = document.createElement('div');
  el.id = 'klUpdate';
  el.className = 'kl-update';
  el.setAttribute('role', 'status');
  el.hidden = true;
  const texto = document.createElement('span');
  texto.className = 'kl-update-txt';
  const acao = document.createElement('button');
  acao.type = 'button';
  acao.className = 'btn kl-update-acao';
  acao.addEventListener('click', aoClicarNaAcao);
  const fechar = document.createElement('button');
  fechar.type = 'button';
  fechar.className = 'icon-btn kl-update-x';
  fechar.textContent = '×';
  fechar.addEventListener('click', dispensarAvisoAtualizacao);
  el.append(texto, acao, fechar);
  document.body.appendChild(el);
  if (typeof ResizeObserver === 'function') new ResizeObserver(medir).observe(el);
  return el;
}

// The preferences window shows the same state in its own section.
export function desenharFaixaAtualizacao() {
  const conteudo = modoPrefs() ? null : conteudoDaFaixa(espelho, tr);
  if (!conteudo) {
    if (faixa) faixa.hidden = true;
    return;
  }
  if (!faixa) faixa = construirFaixa();
  faixa.setAttribute('aria-label', tr('updates.banner'));
  const fechar = faixa.querySelector('.kl-update-x');
  fechar.setAttribute('aria-label', tr('updates.dismiss'));
  fechar.title = tr('updates.dismiss');
  faixa.querySelector('.kl-update-txt').textContent = conteudo.texto;
  const acao = faixa.querySelector('.kl-update-acao');
  acao.hidden = conteudo.acao === null;
  acao.textContent = conteudo.acao ?? '';
  faixa.hidden = false;
  medir();
}
