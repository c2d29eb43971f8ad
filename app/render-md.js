// stand-in until render-md lands: the link tests the router relies on, and a
// Markdown render through the page's libraries with each top-level block
// carrying its source lines.

import { EXT_MAP, extOf } from './catalog.js';
import { urlLinksOn, fileLinksOn } from './tabs.js';

const REMOTE_SRC = /^(?:https?:)?[\\/]{2}/i;
export const URL_WEB = /^(?:https?:)?\/\//i;

export function ehRemoto(valor) {
  const v = String(valor ?? '').trim();
  if (REMOTE_SRC.test(v)) return true;
  try {
    return REMOTE_SRC.test(decodeURIComponent(v));
  } catch {
    return false;
  }
}

export function destinoDoLink(href) {
  const alvo = String(href ?? '').trim();
  if (alvo === '') return 'nenhum';
  if (alvo.startsWith('#')) return 'ancora';
  if (ehRemoto(alvo)) return URL_WEB.test(alvo) ? 'remoto' : 'esquema';
  if (/^[a-z][a-z0-9+.-]*:/i.test(alvo)) return 'esquema';
  return 'local';
}

export function linkAtivo(destino) {
  if (destino === 'remoto') return urlLinksOn;
  if (destino === 'local') return fileLinksOn;
  return true;
}

export function refPathOf(valor) {
  return String(valor ?? '').split('#')[0].split('?')[0];
}

export function isViewableRef(valor) {
  const v = String(valor ?? '').trim();
  if (v === '' || ehRemoto(v) || /^[a-z][a-z0-9+.-]*:/i.test(v)) return false;
  const caminho = refPathOf(v);
  return caminho !== '' && !caminho.endsWith('/') && Object.hasOwn(EXT_MAP, extOf(caminho));
}

export function sincronizarLinks() {}

export function limparImgCache() {}

export function renderMarkdown(text) {
  const artigo = document.createElement('article');
  artigo.className = 'render md';
  const marked = window.marked;
  const purify = window.DOMPurify;
  if (!marked || !purify) {
    artigo.textContent = text;
    return { node: artigo, after() {} };
  }
  const fonte = String(text ?? '').replace(/\r\n?/g, '\n');
  const tokens = marked.lexer(fonte);
  let linha = 1;
  let html = '';
  for (const token of tokens) {
    if (token.type !== 'space') {
      const fim = linha + Math.max(0, token.raw.replace(/\n+$/, '').split('\n').length - 1);
      const lista = [token];
      lista.links = tokens.links;
      html += '<div data-ln-ini="' + linha + '" data-ln-fim="' + fim + '">' + marked.parser(lista) + '</div>';
    }
    linha += (token.raw.match(/\n/g) || []).length;
  }
  // One sanitising pass for the whole document: a pass per block costs a
  // parsed document each.
  artigo.appendChild(purify.sanitize(html, { RETURN_DOM_FRAGMENT: true }));
  return { node: artigo, after() {} };
}
