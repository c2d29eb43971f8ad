// The images a document names: remote ones refused with a notice, local ones
// read through the host after the document is shown, with a cache of what
// was read bounded by size.

import { tr } from '../nucleo/i18n.js';
import { chamar, mensagemDeErro } from '../ponte/ponte.js';
import { REMOTE_SRC, decodificar, ehRemoto, temEsquema, refPathOf } from './documento-links.js';

export const IMG_CACHE = new Map();
export const IMG_CACHE_ORCAMENTO = 48 * 1024 * 1024;
export const EM_VOO = 6;

function blocoDeTexto(el) {
  return el.parentElement ? el.parentElement.closest('p, li, td, th, figure, blockquote') || el.parentElement : null;
}

// `tambemSaem`: images about to become notices too; they do not make this
// one a block, or a line of remote badges would come out half blocks.
export function imgAviso(img, texto, motivo, tambemSaem = null) {
  img.removeAttribute('srcset');
  img.removeAttribute('src');
  const aviso = document.createElement('span');
  aviso.className = 'img-blocked';
  const bloco = blocoDeTexto(img);
  const fica = (outra) => outra !== img && !(tambemSaem && tambemSaem.has(outra));
  if (bloco && Array.from(bloco.querySelectorAll('img')).some(fica)) {
    aviso.classList.add('is-block');
  }
  const alt = (img.getAttribute('alt') || '').trim();
  aviso.textContent = alt ? texto + ' — ' + alt : texto;
  aviso.title = motivo;
  img.replaceWith(aviso);
  return aviso;
}

function srcsetRemoto(valor) {
  return String(valor).split(',').some((pedaco) => ehRemoto(pedaco));
}

export function blockRemoteImages(root) {
  for (const el of root.querySelectorAll('img[srcset], source[srcset]')) {
    if (srcsetRemoto(el.getAttribute('srcset'))) el.removeAttribute('srcset');
  }
  for (const fonte of root.querySelectorAll('source[src]')) {
    if (ehRemoto(fonte.getAttribute('src'))) fonte.removeAttribute('src');
  }
  // SVG images load like any other; the sanitiser keeps them.
  for (const imagem of root.querySelectorAll('image')) {
    const href = imagem.getAttribute('href') ?? imagem.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
    if (href !== null && ehRemoto(href)) {
      imagem.removeAttribute('href');
      imagem.removeAttributeNS('http://www.w3.org/1999/xlink', 'href');
    }
  }
  const remotas = new Set(Array.from(root.querySelectorAll('img[src]')).filter((img) => ehRemoto(img.getAttribute('src'))));
  for (const img of remotas) {
    const src = img.getAttribute('src').trim();
    imgAviso(img, tr('img.remote'), tr('img.remote.why', { src }), remotas);
  }
}

function removerFontesDePicture(root) {
  for (const fonte of root.querySelectorAll('picture source')) fonte.remove();
}

export function deferLocalImages(root) {
  for (const img of root.querySelectorAll('img')) {
    const srcset = (img.getAttribute('srcset') || '').trim();
    // A relative candidate would win the density choice over the data URL.
    img.removeAttribute('srcset');
    const src = (img.getAttribute('src') || '').trim();
    if (src === '' || ehRemoto(src) || temEsquema(src)) continue;
    img.removeAttribute('src');
    img.setAttribute('data-kl-src', src);
    if (srcset !== '') img.setAttribute('data-kl-srcset', srcset);
  }
  removerFontesDePicture(root);
}

export function stripImages(root) {
  removerFontesDePicture(root);
  for (const img of root.querySelectorAll('img')) {
    const src = (img.getAttribute('src') || '').trim();
    img.removeAttribute('src');
    img.removeAttribute('srcset');
    const code = document.createElement('code');
    code.className = 'img-src';
    code.textContent = '![' + (img.getAttribute('alt') || '').trim() + '](' + src + ')';
    img.replaceWith(code);
  }
}

let totalDoCache = 0;

export function limparImgCache() {
  IMG_CACHE.clear();
  totalDoCache = 0;
}

export function totalDoImgCache() {
  return totalDoCache;
}

export async function lerImagemLocal(basePath, referencia) {
  const bruto = refPathOf(referencia);
  const caminho = decodificar(bruto) ?? bruto;
  // A network path never reaches the host.
  if (REMOTE_SRC.test(caminho)) throw new Error(tr('img.remote'));
  const chave = basePath + '\u0000' + caminho;
  if (IMG_CACHE.has(chave)) {
    const url = IMG_CACHE.get(chave);
    IMG_CACHE.delete(chave);
    IMG_CACHE.set(chave, url);
    return url;
  }
  const url = await chamar('kl_read_image', { base: basePath, src: caminho });
  if (typeof url !== 'string') throw new Error(tr('err.readEmpty'));
  if (IMG_CACHE.has(chave)) {
    totalDoCache -= IMG_CACHE.get(chave).length;
    IMG_CACHE.delete(chave);
  }
  IMG_CACHE.set(chave, url);
  totalDoCache += url.length;
  // The entry just stored is the newest and is never evicted, so an image
  // larger than the whole budget still serves the render that asked for it.
  while (totalDoCache > IMG_CACHE_ORCAMENTO && IMG_CACHE.size > 1) {
    const [maisAntiga, dado] = IMG_CACHE.entries().next().value;
    IMG_CACHE.delete(maisAntiga);
    totalDoCache -= dado.length;
  }
  return url;
}

async function resolveSrcset(img, basePath) {
  const valor = img.getAttribute('data-kl-srcset');
  img.removeAttribute('data-kl-srcset');
  if (!valor) return;
  const resolvidos = [];
  for (const candidato of valor.split(',')) {
    const campos = candidato.trim().split(/\s+/);
    const caminho = campos[0];
    if (!caminho || ehRemoto(caminho) || temEsquema(caminho)) continue;
    try {
      const url = await lerImagemLocal(basePath, caminho);
      resolvidos.push(campos.length > 1 ? url + ' ' + campos.slice(1).join(' ') : url);
    } catch {
      // the resolved src stays as fallback
    }
  }
  if (resolvidos.length > 0) img.setAttribute('srcset', resolvidos.join(', '));
}

export function resolveLocalImages(root, basePath) {
  const imagens = Array.from(root.querySelectorAll('img[data-kl-src]'));
  let proxima = 0;
  async function trabalhador() {
    while (proxima < imagens.length) {
      const img = imagens[proxima++];
      const referencia = img.getAttribute('data-kl-src');
      img.removeAttribute('data-kl-src');
      try {
        img.setAttribute('src', await lerImagemLocal(basePath, referencia));
        await resolveSrcset(img, basePath);
      } catch (e) {
        img.removeAttribute('data-kl-srcset');
        if (img.classList.contains('img-ref')) {
          // In code an unresolved reference is valid code, not a fault.
          img.replaceWith(document.createTextNode(img.getAttribute('alt') || ''));
        } else {
          imgAviso(img, tr('img.local'), referencia + ' — ' + mensagemDeErro(e));
        }
      }
    }
  }
  const trabalhadores = [];
  for (let i = 0; i < Math.min(EM_VOO, imagens.length); i++) trabalhadores.push(trabalhador());
  return Promise.all(trabalhadores).then(() => undefined);
}
