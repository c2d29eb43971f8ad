// stand-in until render-source lands: numbered lines without highlighting,
// one text node above the gutter ceiling.

import { escapeHtml } from './catalog.js';

export const LIMIAR_ABRINDO = 524288;
export const LIMIAR_ABRINDO_LINHAS = 5000;
export const TETO_LINHAS_GUTTER = 20000;
const BLOCO_PLANO = 1000;

export function countLines(text) {
  const s = String(text ?? '');
  if (s === '') return 0;
  let n = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === 10) n++;
    else if (c === 13) {
      n++;
      if (s.charCodeAt(i + 1) === 10) i++;
    }
  }
  const ultimo = s.charCodeAt(s.length - 1);
  return ultimo === 10 || ultimo === 13 ? n : n + 1;
}

function numerado(text, classe) {
  const linhas = String(text ?? '').replace(/\r\n?/g, '\n').split('\n');
  if (linhas.length > 1 && linhas[linhas.length - 1] === '') linhas.pop();
  if (linhas.length > TETO_LINHAS_GUTTER) {
    // One text node of megabytes takes WebKit a minute to lay out; blocks
    // that skip their layout off screen take under a second.
    let corpo = '';
    for (let i = 0; i < linhas.length; i += BLOCO_PLANO) {
      const bloco = linhas.slice(i, i + BLOCO_PLANO);
      corpo +=
        '<div class="plain-bloco" style="content-visibility:auto;contain-intrinsic-size:auto ' +
        bloco.length * 20 +
        'px">' +
        escapeHtml(bloco.join('\n') + '\n') +
        '</div>';
    }
    return { html: '<div class="render plain"><pre><code>' + corpo + '</code></pre></div>', avisos: [] };
  }
  const corpo = linhas
    .map((l, i) => '<span class="code-line" data-ln="' + (i + 1) + '">' + escapeHtml(l) + '\n</span>')
    .join('');
  return { html: '<div class="render"><pre class="numbered"><code class="' + classe + '">' + corpo + '</code></pre></div>', avisos: [] };
}

export function renderCode(text) {
  return numerado(text, 'hljs');
}

export function renderJson(text) {
  return numerado(text, 'hljs language-json');
}

export function renderText(text) {
  return numerado(text, '');
}
