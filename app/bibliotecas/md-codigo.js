// The passes over the code of a rendered document: highlighting its blocks
// within the budgets, and the links and images written inside code made
// live.

import { tr } from '../nucleo/i18n.js';
import {
  countLines,
  detectarLinguagem,
  highlightBlock,
  realceLentoDemais,
  TETO_HIGHLIGHT,
  TETO_HIGHLIGHT_LINHAS,
} from './render-source.js';
import { emFatias } from './primeira-tela.js';
import { refPathOf, ehLocal, isViewableRef } from './documento-links.js';

export const IMG_EXT_RE = /\.(?:png|jpe?g|gif|webp|avif|bmp|ico|svg)$/i;
export const IMG_REF_RE = /!\[([^\]\n]*)\]\(\s*([^\s)]+)\s*\)|"([^"\n]+)"|'([^'\n]+)'/g;
export const URL_EM_TEXTO = /\bhttps?:\/\/[^\s<>"'`]*/g;

export const AMOSTRA_MD = 4096;
export const ORCAMENTO_AUTO_MD = 65536;

const CLASSE_DE_LINGUAGEM = /(?:^|\s)lang(?:uage)?-(\S+)/;

// The budgets run over the document in order; a document whose lower part
// waits off the first screen highlights in two calls that share them, the
// second one taking the blocks the first one skipped.
export function orcamentoDeRealce() {
  return { deteccao: ORCAMENTO_AUTO_MD, caracteres: TETO_HIGHLIGHT, linhas: TETO_HIGHLIGHT_LINHAS, feitos: new WeakSet() };
}

// With `fatiasDe` (the document's element), the blocks' fates are decided
// here, in order, but their markup is made a few blocks at a time after the
// document is shown, while that element stays in the page (a long
// document's tens of thousands of token spans held the page for seconds). A
// block's budget is spent when its fate is decided; the rare grammar that
// fails when its turn comes leaves its block plain.
export function realcarBlocos(root, orcamento = orcamentoDeRealce(), pular = null, fatiasDe = null) {
  const comFatias = !!fatiasDe;
  const h = globalThis.hljs;
  let { deteccao, caracteres, linhas } = orcamento;
  const passos = [];
  for (const code of root.querySelectorAll('pre code')) {
    if (orcamento.feitos.has(code) || (pular && pular(code))) continue;
    orcamento.feitos.add(code);
    const m = CLASSE_DE_LINGUAGEM.exec(code.className);
    const lang = m ? m[1] : '';
    if (/^no-?highlight$/i.test(lang)) {
      code.classList.add('hljs');
      continue;
    }
    const texto = code.textContent;
    const n = countLines(texto);
    let markup = null;
    // The grammar's run, made now or, in slices, later.
    let gerar = null;
    if (h && texto.length <= caracteres && n <= linhas) {
      try {
        if (lang) {
          if (h.getLanguage(lang) && !realceLentoDemais(texto, lang)) {
            gerar = () => h.highlight(texto, { language: lang, ignoreIllegals: true }).value;
          }
        } else if (deteccao > 0) {
          const amostra = texto.slice(0, AMOSTRA_MD);
          deteccao -= amostra.length;
          const detectado = detectarLinguagem(amostra);
          if (texto.length <= AMOSTRA_MD) markup = detectado.language ? detectado.value : null;
          else if (detectado.language) gerar = () => highlightBlock(texto, detectado.language);
        }
        if (gerar && !comFatias) {
          markup = gerar();
          gerar = null;
        }
      } catch {
        markup = null;
        gerar = null;
      }
    }
    if (markup !== null || gerar) {
      caracteres -= texto.length;
      linhas -= n;
    }
    if (markup !== null) code.innerHTML = markup;
    if (gerar) passos.push(() => marcarBlocoDepois(code, texto, gerar));
    code.classList.add('hljs');
  }
  Object.assign(orcamento, { deteccao, caracteres, linhas });
  if (comFatias) emFatias(fatiasDe, passos);
}

// The block's links in code are made again on its new markup.
function marcarBlocoDepois(code, texto, gerar) {
  if (code.textContent !== texto) return;
  let markup = null;
  try {
    markup = gerar();
  } catch {
    return;
  }
  code.innerHTML = markup;
  markUrlsInCode(code.closest('pre') || code);
}

function nosDeTexto(raiz, aceitar) {
  const nos = [];
  const andador = document.createTreeWalker(raiz, 4 /* SHOW_TEXT */);
  for (let no = andador.nextNode(); no; no = andador.nextNode()) if (aceitar(no)) nos.push(no);
  return nos;
}

function trocarPorPecas(no, pecas) {
  const fragmento = document.createDocumentFragment();
  for (const peca of pecas) fragmento.append(peca);
  no.replaceWith(fragmento);
}

// A reference in code made a link the router follows (never an href the
// web view would follow by itself), reachable from the keyboard.
function linkNoCodigo(classe, texto, destino, titulo) {
  const a = document.createElement('a');
  a.className = classe;
  a.textContent = texto;
  a.setAttribute('data-kl-href', destino);
  a.title = titulo;
  a.setAttribute('role', 'link');
  a.tabIndex = 0;
  return a;
}

// `root` may also be one line of numbered code, drawn anew alone.
function blocosDeCodigo(root, seletor) {
  return root.classList && root.classList.contains('code-line') ? [root] : root.querySelectorAll(seletor);
}

export function markRefs(root, comImagens) {
  for (const code of blocosDeCodigo(root, 'pre code')) {
    const nos = nosDeTexto(code, (no) => no.data.indexOf('.') >= 0 || no.data.indexOf('/') >= 0);
    for (const no of nos) {
      const texto = no.data;
      const pecas = [];
      let desde = 0;
      let trocou = false;
      IMG_REF_RE.lastIndex = 0;
      let m;
      while ((m = IMG_REF_RE.exec(texto)) !== null) {
        const inteiro = m[0];
        const referencia = m[2] ?? m[3] ?? m[4];
        let elemento = null;
        if (comImagens && ehLocal(referencia) && IMG_EXT_RE.test(refPathOf(referencia.trim()))) {
          elemento = document.createElement('img');
          elemento.className = 'img-ref';
          elemento.alt = inteiro;
          elemento.title = inteiro;
          elemento.setAttribute('data-kl-src', referencia);
        } else if (isViewableRef(referencia)) {
          elemento = linkNoCodigo('file-ref', inteiro, referencia, tr('link.openTab', { alvo: referencia }));
        }
        if (!elemento) continue;
        if (m.index > desde) pecas.push(texto.slice(desde, m.index));
        pecas.push(elemento);
        desde = m.index + inteiro.length;
        trocou = true;
      }
      if (!trocou) continue;
      if (desde < texto.length) pecas.push(texto.slice(desde));
      trocarPorPecas(no, pecas);
    }
  }
}

export function trimUrl(u) {
  let t = String(u ?? '');
  for (;;) {
    const ultimo = t.charAt(t.length - 1);
    if (ultimo !== '' && '.,;:!?'.indexOf(ultimo) >= 0) {
      t = t.slice(0, -1);
    } else if (ultimo === ')' && t.split(')').length > t.split('(').length) {
      t = t.slice(0, -1);
    } else {
      return t;
    }
  }
}

export function markUrlsInCode(root) {
  for (const code of blocosDeCodigo(root, 'code')) {
    const nos = nosDeTexto(code, (no) => no.data.indexOf('http') >= 0 && !no.parentElement.closest('a'));
    for (const no of nos) {
      const texto = no.data;
      const pecas = [];
      let desde = 0;
      URL_EM_TEXTO.lastIndex = 0;
      let m;
      while ((m = URL_EM_TEXTO.exec(texto)) !== null) {
        const url = trimUrl(m[0]);
        if (url === '') continue;
        if (m.index > desde) pecas.push(texto.slice(desde, m.index));
        const a = linkNoCodigo('file-ref url-ref', url, url, tr('link.openBrowser', { alvo: url }));
        pecas.push(a);
        desde = m.index + url.length;
      }
      if (pecas.length === 0) continue;
      if (desde < texto.length) pecas.push(texto.slice(desde));
      trocarPorPecas(no, pecas);
    }
  }
}
