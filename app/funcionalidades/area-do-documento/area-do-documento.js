// The clicks and keys of the document area: the drop area, the hand-off
// button of the not-viewable screen, cut lines and links.

import { tr } from '../../nucleo/i18n.js';
import { shell } from '../../nucleo/dom.js';
import { notViewablePath, tentativasSistema, setTentativasSistema } from '../../nucleo/estado.js';
import { chamar, mensagemDeErro } from '../../ponte/ponte.js';
import { rotearLink } from '../../nucleo/ganchos.js';
import { expandirLinhaCortada } from '../../bibliotecas/copia-do-texto.js';
import { flashErro } from '../../nucleo/notas.js';
import { rodarAcao } from '../../nucleo/acoes.js';

function passarAoSistema() {
  const path = notViewablePath;
  setTentativasSistema(tentativasSistema + 1);
  chamar('kl_open_current_with_system', { path })
    .catch((e) => flashErro(tr('link.failed', { erro: mensagemDeErro(e) })));
}

function aoClicar(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo) return;
  if (alvo.closest('#dropzone')) {
    rodarAcao('open');
    return;
  }
  const sistema = alvo.closest('#openSystemBtn');
  if (sistema) {
    // The path comes from the tab model, never from the markup: a document
    // can forge the button but not the path.
    if (!sistema.closest('.render') && notViewablePath) passarAoSistema();
    return;
  }
  const corte = alvo.closest('.line-cut');
  if (corte) {
    expandirLinhaCortada(corte);
    return;
  }
  // Image-map areas and SVG anchors carry their target in data-kl-href too.
  const link = alvo.closest('[data-kl-href], a[href]');
  if (link) {
    e.preventDefault();
    rotearLink(link.hasAttribute('data-kl-href') ? link.getAttribute('data-kl-href') : link.getAttribute('href'));
  }
}

function aoTeclar(e) {
  const alvo = e.target && typeof e.target.closest === 'function' ? e.target : null;
  if (!alvo) return;
  const ativar = e.key === 'Enter' || e.key === ' ';
  if (ativar && alvo.closest('#dropzone') === alvo) {
    e.preventDefault();
    rodarAcao('open');
  } else if (ativar && alvo.classList.contains('line-cut')) {
    e.preventDefault();
    expandirLinhaCortada(alvo);
  } else if (e.key === 'Enter' && alvo.matches('[data-kl-href]')) {
    e.preventDefault();
    rotearLink(alvo.getAttribute('data-kl-href'));
  }
}

// ---------------------------------------------------------------------------
export function setupAreaDoDocumento() {
  if (shell) {
    shell.addEventListener('click', aoClicar);
    shell.addEventListener('keydown', aoTeclar);
  }
}
