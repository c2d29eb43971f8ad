// The kinds of document, each declared once: how it is drawn and what that
// needs, what switch its view has, its outline and its preview, and how the
// text on screen relates to the file's. Which files are of which kind is the
// catalogue's to say (catalog.js); the features ask here what a kind does
// instead of naming kinds. Every kind states every field, null where it has
// none of the thing:
//
//   nome             the kind, as the tab record and the badge's data-kind hold it
//   icone            its files' icon in the file tree
//   bibliotecas      the library groups its renderer needs (bibliotecas.js), in
//                    load order
//   renderizar(d, opcoes)  the view of document d: a render-source.js result
//   vistaFormatada   it has a formatted view, and the view switch turns the
//                    document (d.vista.vistaCodigo) to its source and back
//   previa(nome)     the preview of a file of this name (preview.js), or null;
//                    a document with one gets the switch between preview and code
//   marcaCaminhos    paths and images named in its text are marked on screen
//                    (a formatted view marks its own links)
//   cresceNoLugar    shown plain (a huge file), what the file grew by is
//                    appended to what is drawn
//   sumarioDaFonte(texto)  the outline of its source view: [{ nivel, rotulo,
//                    linha }]; a kind with one has an outline, off while editing
//   textoNaTela(texto)  the text its view shows for the file's text, when that
//                    is not the file's text as it is: marks, reloads and the
//                    line given to a code editor then go through it
//   linhaNoArquivo(texto, naTela, linha)  the file's line for a line of that
//                    view, or null when it cannot be told
//   semLinhaNoArquivo  the note shown when a code editor opens at the top for
//                    want of that line
//   notaAoEditar     the note shown when the edit mode opens on the file's own
//                    text rather than the view's

import { tr } from '../nucleo/i18n.js';
import { extOf } from './catalog.js';
import { previewOn } from '../nucleo/estado.js';
import { renderCode, renderJson, renderText } from './render-source.js';
import { renderMarkdown, TETO_MARKDOWN } from './render-md.js';
import { textoReformatado, linhaDaFonteNoJson } from './abrir-editor.js';

// The previews a source file can have, by extension.
const PREVIAS = Object.freeze({
  html: 'html',
  htm: 'html',
  xhtml: 'html',
  svg: 'svg',
  css: 'css',
  scss: 'tokens',
  sass: 'tokens',
  less: 'tokens',
  styl: 'tokens',
});

const semPrevia = () => null;

function renderizarMarkdown(d, opcoes) {
  if (d.vista?.vistaCodigo) return renderCode(d.text, d.lang || 'markdown', opcoes);
  const texto = String(d.text ?? '');
  let aviso;
  if (texto.length > TETO_MARKDOWN) {
    aviso = tr('big.noMarkdownFormat', { mb: (texto.length / 1048576).toFixed(1) });
  } else {
    aviso = tr('big.noMarkdown');
    try {
      const r = renderMarkdown(texto, d.path);
      if (!r.recusa) return r;
      aviso = tr(r.recusa);
    } catch {
      // The Markdown library recurses per nesting level and runs out of
      // stack on a document nested thousands deep.
    }
  }
  // The reader still gets the text.
  const r = renderCode(texto, d.lang || 'markdown', opcoes);
  r.avisos = [aviso, ...(r.avisos || [])];
  return r;
}

function limparRotulo(texto) {
  let t = texto.replace(/`+/g, '');
  t = t.replace(/(\*\*|__)(\S(?:.*?\S)?)\1/g, '$2').replace(/([*_])(\S(?:.*?\S)?)\1/g, '$2');
  return t.trim();
}

function sumarioDoMarkdown(texto) {
  const linhas = String(texto ?? '').split(/\r\n|\r|\n/);
  const itens = [];
  let cerca = null;
  for (let i = 0; i < linhas.length; i++) {
    const linha = linhas[i];
    const abre = /^ {0,3}(`{3,}|~{3,})/.exec(linha);
    if (cerca) {
      if (abre && abre[1].charAt(0) === cerca.charAt(0) && abre[1].length >= cerca.length &&
          /^ {0,3}[`~]+[ \t]*$/.test(linha)) {
        cerca = null;
      }
      continue;
    }
    if (abre) {
      cerca = abre[1];
      continue;
    }
    const atx = /^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$/.exec(linha);
    if (atx) {
      const rotulo = limparRotulo(atx[2]);
      if (rotulo) itens.push({ nivel: atx[1].length, rotulo, linha: i + 1 });
      continue;
    }
    const proxima = linhas[i + 1];
    if (proxima !== undefined && /\S/.test(linha) && !/^ {0,3}(?:[-*+>]|\d+[.)])(?:[ \t]|$)/.test(linha)) {
      const sub = /^ {0,3}(=+|-+)[ \t]*$/.exec(proxima);
      if (sub) {
        const rotulo = limparRotulo(linha);
        if (rotulo) itens.push({ nivel: sub[1].charAt(0) === '=' ? 1 : 2, rotulo, linha: i + 1 });
        i++;
      }
    }
  }
  return itens;
}

const SEM_REGRA_DE_TEXTO = Object.freeze({
  textoNaTela: null,
  linhaNoArquivo: null,
  semLinhaNoArquivo: null,
  notaAoEditar: null,
});

export const TIPOS_DE_DOCUMENTO = Object.freeze({
  markdown: Object.freeze({
    nome: 'markdown',
    icone: '📝',
    bibliotecas: ['markdown', 'realce'],
    renderizar: renderizarMarkdown,
    vistaFormatada: true,
    previa: semPrevia,
    marcaCaminhos: false,
    cresceNoLugar: false,
    sumarioDaFonte: sumarioDoMarkdown,
    ...SEM_REGRA_DE_TEXTO,
  }),
  json: Object.freeze({
    nome: 'json',
    icone: '🧾',
    bibliotecas: ['realce'],
    renderizar: (d) => renderJson(d.text),
    vistaFormatada: false,
    previa: semPrevia,
    marcaCaminhos: true,
    cresceNoLugar: false,
    sumarioDaFonte: null,
    // The view re-indents the file.
    textoNaTela: textoReformatado,
    linhaNoArquivo: linhaDaFonteNoJson,
    semLinhaNoArquivo: 'editor.jsonStart',
    notaAoEditar: 'edit.jsonSource',
  }),
  code: Object.freeze({
    nome: 'code',
    icone: '📜',
    bibliotecas: ['realce'],
    renderizar: (d, opcoes) => renderCode(d.text, d.lang, opcoes),
    vistaFormatada: false,
    previa: (nome) => PREVIAS[extOf(nome)] ?? null,
    marcaCaminhos: true,
    cresceNoLugar: true,
    sumarioDaFonte: null,
    ...SEM_REGRA_DE_TEXTO,
  }),
  text: Object.freeze({
    nome: 'text',
    icone: '📄',
    bibliotecas: [],
    renderizar: (d) => renderText(d.text),
    vistaFormatada: false,
    previa: semPrevia,
    marcaCaminhos: true,
    cresceNoLugar: true,
    sumarioDaFonte: null,
    ...SEM_REGRA_DE_TEXTO,
  }),
});

// A record without a kind the table knows is read as plain text.
export function tipoDe(kind) {
  return Object.hasOwn(TIPOS_DE_DOCUMENTO, kind) ? TIPOS_DE_DOCUMENTO[kind] : TIPOS_DE_DOCUMENTO.text;
}

// The document shows its formatted view, not its source.
export function mostraFormatado(d) {
  return tipoDe(d.kind).vistaFormatada && !d.vista?.vistaCodigo;
}

// The file's line for line `linha` of the active document's view, as the
// line to open a code editor at: { linha, aviso } (aviso: the note's text
// key when the line could not be told and the editor opens at the top).
export function linhaNoArquivo(tab, linha) {
  const tipo = tipoDe(tab && tab.kind);
  if (!tab || !tipo.textoNaTela || previewOn) return { linha, aviso: null };
  const texto = String(tab.text ?? '');
  const naTela = tipo.textoNaTela(texto);
  if (naTela === texto) return { linha, aviso: null };
  const n = tipo.linhaNoArquivo(texto, naTela, linha);
  return n === null ? { linha: 1, aviso: tipo.semLinhaNoArquivo } : { linha: n, aviso: null };
}
