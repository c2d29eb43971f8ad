// Previews of HTML, SVG and style sheets. Nothing of the file reaches the
// page: every frame is sandboxed with scripts as its only permission (an
// opaque origin: no page DOM, no storage, no host bridge), and every text
// taken from the file outside a frame is set as text, never as markup.

import { tr, I18N_LOCALE } from '../nucleo/i18n.js';
import { extOf } from './catalog.js';
import { hasNativeBridge } from '../ponte/ponte.js';
import { shell, scroller } from '../nucleo/dom.js';

export const SANDBOX = 'allow-scripts';

// Each declaration is matched at the start of a line; indentation is
// allowed or not by the caller.
const VAR_SYNTAX = {
  scss: { sigilo: '$', declaracao: '\\$([\\w-]+)[ \\t]*:[ \\t]*([^;{}\\n]*)', rotulo: 'SCSS' },
  sass: { sigilo: '$', declaracao: '\\$([\\w-]+)[ \\t]*:[ \\t]*([^;{}\\n]*)', rotulo: 'Sass' },
  less: { sigilo: '@', declaracao: '@([\\w-]+)[ \\t]*:[ \\t]*([^;{}\\n]*)', rotulo: 'Less' },
  // "==" is a comparison, not an assignment.
  styl: { sigilo: '', declaracao: '(\\$?[\\w-]+)[ \\t]*[?:]?=(?!=)[ \\t]*([^;\\n]*)', rotulo: 'Stylus' },
};

const PROPRIEDADE = /--([\w-]+)\s*:\s*([^;{}]*)/g;

const PALAVRAS_DE_COR = new Set(['transparent', 'currentcolor', 'black', 'white', 'red', 'green', 'blue', 'yellow',
  'orange', 'purple', 'pink', 'brown', 'gray', 'grey', 'cyan', 'magenta', 'teal', 'navy', 'olive']);
const FORMA_DE_COR = /^(?:#[0-9a-f]{3,8}|(?:rgba?|hsla?|oklch|oklab|lab|lch|color)\()/i;

export function svgDocument(svg) {
  return '<!DOCTYPE html><meta charset="utf-8"><style>*{box-sizing:border-box}' +
    'html,body{margin:0;height:100%;overflow:hidden}' +
    'body{display:grid;place-items:center;padding:16px;' +
    'background:repeating-conic-gradient(#dfe4ec 0 25%,#fff 0 50%) 0 0/22px 22px}' +
    'svg{max-width:100%;max-height:100%;width:auto;height:auto}</style>' + svg;
}

export function cssSampleDocument(css) {
  // The file's CSS must not be able to close its own style element.
  const seguro = String(css ?? '').replace(/<\/style/gi, (m) => '<\\' + m.slice(1));
  return '<!DOCTYPE html><html lang="' + (I18N_LOCALE === 'pt' ? 'pt-BR' : 'en') + '"><head><meta charset="utf-8">' +
    '<style>body{margin:0;padding:22px;font:450 15px/1.65 -apple-system,BlinkMacSystemFont,\'Segoe UI\',sans-serif;' +
    'background:#fff;color:#111}.kls-sec{border-top:1px dashed rgba(128,128,128,.35);margin-top:18px;padding-top:14px}' +
    '</style><style>' + seguro + '</style></head><body>' + tr('css.sampleBody') + '</body></html>';
}

export function extractCssTokens(css) {
  const tokens = new Map();
  for (const m of String(css ?? '').matchAll(PROPRIEDADE)) {
    const nome = '--' + m[1];
    const valor = m[2].trim();
    if (valor !== '' && !tokens.has(nome)) tokens.set(nome, valor);
  }
  return tokens;
}

function fecharValor(valor) {
  const v = valor.trim();
  if (v.endsWith('(')) return v.slice(0, -1) + '(…)';
  if (v.endsWith('{')) return v.slice(0, -1) + '{…}';
  return v;
}

export function extractPreprocessorTokens(text, ext, soLinhaZero) {
  const texto = String(text ?? '');
  const sintaxe = VAR_SYNTAX[ext];
  const tokens = new Map();
  if (sintaxe) {
    const re = new RegExp((soLinhaZero ? '^' : '^[ \\t]*') + sintaxe.declaracao, 'gm');
    for (const m of texto.matchAll(re)) {
      const nome = sintaxe.sigilo + m[1];
      if (!tokens.has(nome)) tokens.set(nome, fecharValor(m[2]));
    }
  }
  for (const [nome, valor] of extractCssTokens(texto)) if (!tokens.has(nome)) tokens.set(nome, valor);
  return tokens;
}

export function localPreprocessorTokens(text, ext) {
  const todos = extractPreprocessorTokens(text, ext, false);
  const naRaiz = extractPreprocessorTokens(text, ext, true);
  const locais = new Set();
  for (const nome of todos.keys()) if (!nome.startsWith('--') && !naRaiz.has(nome)) locais.add(nome);
  return locais;
}

function el(tag, classe, texto) {
  const e = document.createElement(tag);
  if (classe) e.className = classe;
  if (texto !== undefined) e.textContent = texto;
  return e;
}

function ehCor(valor) {
  const v = valor.trim();
  if (!FORMA_DE_COR.test(v) && !PALAVRAS_DE_COR.has(v.toLowerCase())) return false;
  try {
    return typeof CSS !== 'undefined' && typeof CSS.supports === 'function' && CSS.supports('color', v);
  } catch {
    return false;
  }
}

function tokenCard(nome, valor, interna) {
  const card = el('div', interna ? 'token is-local' : 'token');
  const chip = el('span', 'token-chip');
  if (ehCor(valor)) {
    const amostra = document.createElement('i');
    // The background colour alone: the shorthand would take an image
    // address and make a request for the opened file.
    amostra.style.backgroundColor = valor.trim();
    chip.appendChild(amostra);
  }
  const texto = el('span', 'token-txt');
  texto.appendChild(el('span', 'token-name', nome));
  const val = el('span', 'token-val', valor);
  val.title = valor;
  texto.appendChild(val);
  if (interna) texto.appendChild(el('span', 'token-scope', tr('tokens.scope')));
  card.append(chip, texto);
  return card;
}

function sandboxNote() {
  const p = el('p', 'preview-note');
  // Our own catalog text with markup; nothing of the file.
  p.innerHTML = tr('preview.sandbox') + (hasNativeBridge() ? tr('preview.sandbox.native') : '');
  return p;
}

function moldura(titulo, srcdoc, extra) {
  const frame = document.createElement('iframe');
  frame.className = extra ? 'preview-frame ' + extra : 'preview-frame';
  frame.setAttribute('sandbox', SANDBOX);
  frame.title = titulo;
  frame.srcdoc = srcdoc;
  return frame;
}

function grade(tokens, locais) {
  const g = el('div', 'token-grid');
  for (const [nome, valor] of tokens) g.appendChild(tokenCard(nome, valor, locais.has(nome)));
  return g;
}

function buildCssPreview(caixa, css) {
  const tokens = extractCssTokens(css);
  caixa.appendChild(el('h2', 'preview-sec', tr('tokens.css')));
  if (tokens.size === 0) {
    caixa.appendChild(el('div', 'preview-empty', tr('tokens.emptyCss')));
  } else {
    caixa.appendChild(el('p', 'preview-note', tr('tokens.found', { n: tokens.size })));
    caixa.appendChild(grade(tokens, new Set()));
  }
  caixa.appendChild(el('h2', 'preview-sec', tr('css.sampleTitle')));
  caixa.appendChild(el('p', 'preview-note', tr('css.sampleNote')));
  caixa.appendChild(sandboxNote());
  caixa.appendChild(moldura(tr('preview.cssSample'), cssSampleDocument(css)));
}

function buildTokensPreview(caixa, texto, ext) {
  const sintaxe = VAR_SYNTAX[ext];
  const rotulo = sintaxe ? sintaxe.rotulo : ext.toUpperCase();
  const tokens = extractPreprocessorTokens(texto, ext, false);
  const locais = localPreprocessorTokens(texto, ext);
  caixa.appendChild(el('h2', 'preview-sec', tr('tokens.vars')));
  if (tokens.size === 0) {
    caixa.appendChild(el('div', 'preview-empty', tr('tokens.emptyPre', { rotulo })));
  } else {
    let nota = tr('tokens.found', { n: tokens.size });
    if (locais.size > 0) nota += ' ' + tr(locais.size === 1 ? 'tokens.localOne' : 'tokens.localMany', { n: locais.size });
    caixa.appendChild(el('p', 'preview-note', nota));
    caixa.appendChild(grade(tokens, locais));
  }
  caixa.appendChild(el('p', 'preview-note', tr('tokens.noCompile', { rotulo })));
}

export function buildPreview(d) {
  const caixa = el('div', 'preview');
  const texto = String(d.text ?? '');
  if (d.preview === 'css') {
    buildCssPreview(caixa, texto);
  } else if (d.preview === 'tokens') {
    buildTokensPreview(caixa, texto, extOf(d.name));
  } else if (d.preview === 'html' || d.preview === 'svg') {
    caixa.appendChild(sandboxNote());
    const titulo = tr('preview.of', { nome: d.name });
    caixa.appendChild(d.preview === 'svg' ? moldura(titulo, svgDocument(texto), 'svg') : moldura(titulo, texto));
  }
  return caixa;
}

// The bar's height varies (buttons wrap on narrow windows, the CSS preview
// puts its tokens above the frame), so the frame is measured, not assumed.
export function fitPreviewFrame() {
  if (!shell || !scroller) return;
  const frame = shell.querySelector('.preview-frame');
  if (!frame) return;
  frame.style.height = '';
  const topo = frame.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
  const margem = parseFloat(window.getComputedStyle(shell).paddingBottom) || 0;
  frame.style.height = Math.max(320, Math.round(scroller.clientHeight - topo - margem)) + 'px';
}
