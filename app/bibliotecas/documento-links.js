// What a link of a document is: where it goes (an anchor, a web address, a
// local file, another scheme), whether the preferences let it be followed,
// and the title that says so before the click.

import { tr } from '../nucleo/i18n.js';
import { extOf, EXT_MAP } from './catalog.js';
import { urlLinksOn, fileLinksOn } from '../nucleo/preferencias.js';
import { shell } from '../nucleo/dom.js';

export const REMOTE_SRC = /^(?:https?:)?[/\\]{2}/i;
export const URL_WEB = /^(?:https?:)?\/\//i;
const COM_ESQUEMA = /^[a-z][a-z0-9+.-]*:/i;

// The text a percent-encoded link stands for; null when it is not valid
// percent-encoding.
export function decodificar(valor) {
  try {
    return decodeURIComponent(valor);
  } catch {
    return null;
  }
}

export function ehRemoto(valor) {
  const t = String(valor ?? '').trim();
  if (REMOTE_SRC.test(t)) return true;
  const decodificado = decodificar(t);
  return decodificado !== null && REMOTE_SRC.test(decodificado);
}

export function temEsquema(valor) {
  return COM_ESQUEMA.test(valor);
}

export function destinoDoLink(href) {
  const t = String(href ?? '').trim();
  if (t === '') return 'nenhum';
  if (t.charAt(0) === '#') return 'ancora';
  const remoto = ehRemoto(t);
  if (remoto && URL_WEB.test(t)) return 'remoto';
  if (remoto || temEsquema(t)) return 'esquema';
  return 'local';
}

export function linkAtivo(destino) {
  if (destino === 'remoto') return urlLinksOn;
  if (destino === 'local') return fileLinksOn;
  return true;
}

export function refPathOf(valor) {
  let t = String(valor ?? '');
  const cerquilha = t.indexOf('#');
  if (cerquilha >= 0) t = t.slice(0, cerquilha);
  const interrogacao = t.indexOf('?');
  if (interrogacao >= 0) t = t.slice(0, interrogacao);
  return t;
}

export function ehLocal(valor) {
  const t = String(valor ?? '').trim();
  return t !== '' && !ehRemoto(t) && !temEsquema(t);
}

export function isViewableRef(valor) {
  if (!ehLocal(valor)) return false;
  const caminho = refPathOf(String(valor).trim());
  if (caminho === '' || caminho.endsWith('/')) return false;
  return Object.hasOwn(EXT_MAP, extOf(caminho));
}

function tituloDoLink(alvo, destino) {
  if (destino === 'remoto') return tr('link.openBrowser', { alvo });
  if (destino === 'local') return tr(isViewableRef(alvo) ? 'link.openTab' : 'link.openSystem', { alvo });
  return '';
}

// The title names where a link really goes before the click: its text may
// say anything.
export function annotateLinks(root) {
  for (const a of root.querySelectorAll('a[href]')) {
    const href = a.getAttribute('href');
    if (!href || href.charAt(0) === '#' || a.hasAttribute('title')) continue;
    const titulo = tituloDoLink(href, destinoDoLink(href));
    if (titulo) a.setAttribute('title', titulo);
  }
}

export function sincronizarLinks(root = shell) {
  if (!root) return;
  for (const a of root.querySelectorAll('a[data-kl-href], a[href]')) {
    const alvo = a.hasAttribute('data-kl-href') ? a.getAttribute('data-kl-href') : a.getAttribute('href');
    const destino = destinoDoLink(alvo);
    if (!linkAtivo(destino)) {
      a.classList.add('link-off');
      a.setAttribute('aria-disabled', 'true');
      a.removeAttribute('title');
    } else {
      a.classList.remove('link-off');
      a.removeAttribute('aria-disabled');
      if (!a.hasAttribute('title')) {
        const titulo = tituloDoLink(alvo, destino);
        if (titulo) a.setAttribute('title', titulo);
      }
    }
  }
}

// Links the sanitiser keeps outside HTML anchors (image-map areas, SVG
// anchors) would be followed by the web view itself. Their target moves to
// data-kl-href, where the document's click routing finds it.
export function desarmarLinksSoltos(root) {
  for (const el of root.querySelectorAll('area, a')) {
    if (el.localName === 'a' && el.namespaceURI === 'http://www.w3.org/1999/xhtml') continue;
    if (!el.hasAttribute('href') && !el.hasAttributeNS('http://www.w3.org/1999/xlink', 'href')) continue;
    const alvo = el.getAttribute('href') ?? el.getAttributeNS('http://www.w3.org/1999/xlink', 'href') ?? '';
    el.removeAttribute('href');
    el.removeAttributeNS('http://www.w3.org/1999/xlink', 'href');
    if (alvo.trim() !== '') el.setAttribute('data-kl-href', alvo);
  }
}
