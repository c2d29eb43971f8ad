// Block lexing of Markdown with marked, linear in JavaScriptCore.
//
// marked's hr, blockquote, table, html and lheading rules (and the list
// tokenizer's own hr test) use patterns that JavaScriptCore's regex JIT
// refuses (counted repetitions of groups, some lazy groups with lookaheads).
// Its interpreter then pays for the whole remaining input on every call,
// even when the anchored pattern fails at its first character, so lexing
// grows with the square of the document: about 42 s for 1 MiB.
//
// Three things keep marked's own rules and its exact output:
// 1. Each of those five rules is first tried with a cheap necessary
//    condition written without counted groups or backreferences; when the
//    condition fails the rule cannot match and no token is made, otherwise
//    marked's rule runs as usual (for hr, list and table, on the lines that
//    can belong to the block, which give the same token).
// 2. The hr pattern embedded in the table, paragraph and blockquote rules is
//    replaced by the same language written so that the JIT compiles it.
// 3. The document is block-lexed in chunks of a few KiB by one Lexer
//    (reference definitions stay document-wide), so whatever still runs in
//    the interpreter sees a chunk, not the rest of the document. A chunk ends
//    only where no block can run on: after blank lines, outside fenced code
//    and raw-HTML blocks, before a line that starts in column 0 with a
//    character that cannot continue a list, quote, table, indented code or
//    HTML block. A chunk that still ends inside a fence or a raw-HTML block
//    (the scan reads lines, not containers) is undone and the rest is lexed
//    whole.
// The inline queue then runs once, as marked's own lex() does.

export const TAMANHO_DO_PEDACO = 4096;

const BRANCA = /^\s*$/;
const BRANCA_SIMPLES = /^[ \t]*$/;
const MARCADOR_DE_LISTA = /^(?:[*+-]|\d{1,9}[.)]) /;
const SUBLINHADO = /^ {0,3}(?:=+|-+) *$/;
const REGUA = /^ {0,3}(?:-[ \t]*-[ \t]*-[- \t]*|_[ \t]*_[ \t]*_[_ \t]*|\*[ \t]*\*[ \t]*\*[* \t]*)(?:\n|$)/;
const CITACAO = /^ {0,3}>/;
const HTML = /^ {0,3}</;
const ALINHAMENTO = /^[ |:-]*$/;

const INICIO_DE_LISTA = /^ {0,3}(?:[*+-]|\d{1,9}[.)])(?:[ \t]|\n|$)/;
const SO_ESPACOS = /^ *$/;

function linhaEm(src, inicio) {
  const fim = src.indexOf('\n', inicio);
  return fim < 0 ? src.slice(inicio) : src.slice(inicio, fim);
}

function depoisDasQuebras(src, p) {
  while (p < src.length && src.charCodeAt(p) === 10) p++;
  return p;
}

// A list cannot run past a line that starts in column 0 with anything but a
// list marker after a blank line: its item ends there for want of
// indentation and no new item starts.
function fimDaLista(src) {
  let anteriorBranca = false;
  let p = src.indexOf('\n');
  while (p >= 0) {
    const inicio = p + 1;
    const fim = src.indexOf('\n', inicio);
    const linha = fim < 0 ? src.slice(inicio) : src.slice(inicio, fim);
    const branca = BRANCA.test(linha);
    if (anteriorBranca && !branca && podeAbrirPedaco(linha)) return inicio;
    anteriorBranca = branca;
    p = fim;
  }
  return src.length;
}

// The rows of a table stop at the first line of spaces; what follows the
// blank lines after it is never part of the table.
function fimDaTabela(src) {
  let p = src.indexOf('\n');
  if (p >= 0) p = src.indexOf('\n', p + 1);
  let emBranco = false;
  while (p >= 0) {
    const inicio = p + 1;
    const fim = src.indexOf('\n', inicio);
    const linha = fim < 0 ? src.slice(inicio) : src.slice(inicio, fim);
    const branca = SO_ESPACOS.test(linha);
    if (emBranco && !branca) return inicio;
    emBranco = emBranco || branca;
    p = fim;
  }
  return src.length;
}

// Each rule is first tried with a necessary condition. When it fails no
// token is made; otherwise marked's own rule decides, and for the rules
// whose interpreted patterns cost the length of their input it decides on
// the lines that can belong to the block, which give the same token.
const URL_POSSIVEL = /^(?:(?:ftp|https?):\/\/|www\.|[A-Za-z0-9._+-]+@)/i;

function atalhos(Tokenizer) {
  const original = Tokenizer.prototype;
  return {
    hr(src) {
      if (!REGUA.test(src)) return undefined;
      const p = src.indexOf('\n');
      return original.hr.call(this, p < 0 ? src : src.slice(0, depoisDasQuebras(src, p)));
    },
    blockquote(src) {
      return CITACAO.test(src) ? false : undefined;
    },
    html(src) {
      return HTML.test(src) ? false : undefined;
    },
    list(src) {
      if (!INICIO_DE_LISTA.test(src)) return undefined;
      return comRegraDeItemCompilavel(() => original.list.call(this, src.slice(0, fimDaLista(src))));
    },
    table(src) {
      const p = src.indexOf('\n');
      if (p < 0) return undefined;
      const alinhamento = linhaEm(src, p + 1);
      if (alinhamento.indexOf('-') < 0 || !ALINHAMENTO.test(alinhamento)) return undefined;
      if (alinhamento.indexOf('|') < 0 && alinhamento.indexOf(':') < 0) return undefined;
      return original.table.call(this, src.slice(0, fimDaTabela(src)));
    },
    // Tried at the start of nearly every run of text in a paragraph, and
    // its e-mail half keeps the whole pattern in the interpreter, so a long
    // paragraph cost the square of its length. An address or a link of this
    // kind starts one of these ways.
    url(src) {
      return URL_POSSIVEL.test(src) ? false : undefined;
    },
    lheading(src) {
      if (MARCADOR_DE_LISTA.test(src)) return undefined;
      let p = src.indexOf('\n');
      while (p >= 0) {
        const fim = src.indexOf('\n', p + 1);
        const linha = fim < 0 ? src.slice(p + 1) : src.slice(p + 1, fim);
        if (SUBLINHADO.test(linha)) return false;
        // The heading's text cannot cross a blank line or a list item.
        if (BRANCA.test(linha) || MARCADOR_DE_LISTA.test(linha)) return undefined;
        p = fim;
      }
      return undefined;
    },
  };
}

// The list tokenizer builds, for each item, its own hr pattern with the same
// counted group and tests it against the whole rest of the list on every
// line of the item: a long list of multi-line or loose items, or deep
// nesting, cost the square of its length or worse. While it runs, the
// constructor it calls answers that exact pattern with the equivalent the
// JIT compiles; any other pattern, or another version's text, is built as
// asked.
const REGUA_DE_ITEM = /^\^ \{0,(\d)\}\(\(\?:- \*\)\{3,\}\|\(\?:_ \*\)\{3,\}\|\(\?:\\\* \*\)\{3,\}\)\(\?:\\n\+\|\$\)$/;

function reguaDeItemCompilavel(fonte) {
  const m = typeof fonte === 'string' ? REGUA_DE_ITEM.exec(fonte) : null;
  return m ? '^ {0,' + m[1] + '}(- *- *-[- ]*|_ *_ *_[_ ]*|\\* *\\* *\\*[* ]*)(?:\\n+|$)' : fonte;
}

const RegExpDoMotor = globalThis.RegExp;

function RegExpDaLista(fonte, flags) {
  return new.target ? new RegExpDoMotor(reguaDeItemCompilavel(fonte), flags) : RegExpDoMotor(fonte, flags);
}
RegExpDaLista.prototype = RegExpDoMotor.prototype;

function comRegraDeItemCompilavel(fn) {
  // A nested list runs inside its parent's call: already in place.
  if (globalThis.RegExp !== RegExpDoMotor) return fn();
  globalThis.RegExp = RegExpDaLista;
  try {
    return fn();
  } finally {
    globalThis.RegExp = RegExpDoMotor;
  }
}

// marked's hr pattern repeats a group a counted number of times, which the
// JIT refuses, and the table, paragraph and blockquote patterns embed it;
// the interpreter then runs them at about a microsecond per character. The
// same language written without the counted group (one capturing group, as
// in the original, so that the other groups keep their numbers) lets every
// one of them compile. Only marked's own hr text is replaced: another
// version of the rule keeps marked's patterns unchanged.
const REGUA_DO_MARKED = '^ {0,3}((?:-[\\t ]*){3,}|(?:_[ \\t]*){3,}|(?:\\*[ \\t]*){3,})(?:\\n+|$)';
const REGUA_COMPILAVEL = ' {0,3}(-[\\t ]*-[\\t ]*-[-\\t ]*|_[ \\t]*_[ \\t]*_[_ \\t]*|\\*[ \\t]*\\*[ \\t]*\\*[*\\t ]*)(?:\\n+|$)';

export function regrasCompilaveis(block) {
  if (block.hr.source !== REGUA_DO_MARKED) return block;
  const dentro = REGUA_DO_MARKED.slice(1);
  const trocar = (re) => (re.source.includes(dentro) ? new RegExp(re.source.split(dentro).join(REGUA_COMPILAVEL), re.flags) : re);
  return {
    ...block,
    hr: new RegExp('^' + REGUA_COMPILAVEL, block.hr.flags),
    table: trocar(block.table),
    paragraph: trocar(block.paragraph),
    blockquote: trocar(block.blockquote),
  };
}

const regrasPorGramatica = new WeakMap();

function usarRegrasCompilaveis(lexer) {
  const regras = lexer.tokenizer.rules;
  let rapidas = regrasPorGramatica.get(regras.block);
  if (!rapidas) {
    rapidas = regrasCompilaveis(regras.block);
    regrasPorGramatica.set(regras.block, rapidas);
  }
  lexer.tokenizer.rules = { ...regras, block: rapidas };
}

export function criarMarked(markedNs) {
  const m = new markedNs.Marked({ gfm: true, breaks: false });
  m.use({ tokenizer: atalhos(markedNs.Tokenizer) });
  m.use({ renderer: renderizadorCompacto(markedNs.Renderer) });
  return m;
}

// ----------------------------------------------------------- markup

// marked ends every block's markup with a line break and opens lists, quotes,
// tables and rows with one. Between blocks that whitespace shows nothing, but
// the parser makes a text node of each: a third of a long document's nodes,
// every one walked by the sanitiser, the layout and the passes after it. The
// renderer leaves them out; the text inside a block (soft breaks, code) is
// what marked writes. The containers are written here rather than trimmed
// after marked's own methods: their markup holds the whole of their content,
// and cutting a character off a string that large copies it once per level.
export function renderizadorCompacto(Renderer) {
  const codigo = Renderer.prototype.code;
  return {
    paragraph: (text) => '<p>' + text + '</p>',
    heading: (text, level) => '<h' + level + '>' + text + '</h' + level + '>',
    hr: () => '<hr>',
    list(body, ordered, start) {
      const tipo = ordered ? 'ol' : 'ul';
      const inicio = ordered && start !== 1 ? ' start="' + start + '"' : '';
      return '<' + tipo + inicio + '>' + body + '</' + tipo + '>';
    },
    listitem: (text) => '<li>' + text + '</li>',
    blockquote: (quote) => '<blockquote>' + quote + '</blockquote>',
    table: (header, body) => '<table><thead>' + header + '</thead>' + (body ? '<tbody>' + body + '</tbody>' : '') + '</table>',
    tablerow: (content) => '<tr>' + content + '</tr>',
    tablecell(content, flags) {
      const tipo = flags.header ? 'th' : 'td';
      return (flags.align ? '<' + tipo + ' align="' + flags.align + '">' : '<' + tipo + '>') + content + '</' + tipo + '>';
    },
    // A code block's markup (its text escaped by marked) ends with the one
    // line break after the block.
    code(...args) {
      const s = codigo.apply(this, args);
      return s.endsWith('\n') ? s.slice(0, -1) : s;
    },
  };
}

// ----------------------------------------------------------- nesting

// marked lexes each level of a list or quote again inside its parent, and
// the work grows much faster than the text: a staircase of quotes or list
// items a thousand levels deep holds the page for seconds to minutes and
// gigabytes. Nothing written for reading nests that deep, so such a document
// is shown as its source instead. The depth of a line is read from its
// prefix alone: quote markers and list markers count one level each, and
// leading blanks one level per two columns, the least indentation a nested
// list needs (inside fenced code this overestimates, which only matters for
// code indented hundreds of columns).
export const PROFUNDIDADE_MAXIMA = 100;

// A run of emphasis markers inside text nests emphasis once per pair, and
// marked's work grows with the square of the run: runs of thousands of
// them count against a budget of that square. A line of markers alone is a
// rule, not emphasis, and costs nothing.
const CORRIDA_DE_ENFASE = /[*_]{64,}/g;
const SO_MARCADORES = /^[*_\-\s]*$/;
export const ORCAMENTO_DE_ENFASE = 16000000;

function enfaseDemais(t) {
  let soma = 0;
  // Each line is looked at once, however many runs it holds.
  let fimDaLinha = -1;
  CORRIDA_DE_ENFASE.lastIndex = 0;
  let m;
  while ((m = CORRIDA_DE_ENFASE.exec(t)) !== null) {
    if (m.index > fimDaLinha) {
      const ini = t.lastIndexOf('\n', m.index) + 1;
      fimDaLinha = t.indexOf('\n', m.index);
      if (fimDaLinha < 0) fimDaLinha = t.length;
      if (SO_MARCADORES.test(t.slice(ini, fimDaLinha))) {
        CORRIDA_DE_ENFASE.lastIndex = fimDaLinha;
        continue;
      }
    }
    soma += m[0].length * m[0].length;
    if (soma > ORCAMENTO_DE_ENFASE) return true;
  }
  return false;
}

// marked tries emphasis at every run of * or _ that may open it: from there it
// reads the runs of the same marker that follow, each one that may only open
// adding to what must be closed, each closing one taking from it, until all
// is closed or the text ends. Text such as "*a *a *a …" never closes, so each
// marker reads all the ones after it: the work is the square of their number
// in one paragraph, heading or cell (3,000 of them, nine kilobytes, take a
// second). The same reading is counted here, a step per run read, from the
// lexer's own queue of inline sources before any of it runs; an unclosed run
// is tried again one marker shorter, so it counts once per marker. Code spans
// and escaped markers are skipped as the lexer skips them. A step costs the
// lexer about 0.2 µs in the web view.
export const ORCAMENTO_DE_LEITURAS_DE_ENFASE = 500000;

const ESPACO_UNICODE = /\s/u;
const PONTUACAO_UNICODE = /[\p{P}\p{S}]/u;

// 0 blank (or no character), 1 punctuation, 2 anything else, as marked's
// delimiter rules read the characters around a run.
function classe(src, i) {
  if (i < 0 || i >= src.length) return 0;
  const c = src.charCodeAt(i);
  if (c < 128) {
    if (c === 32 || (c >= 9 && c <= 13)) return 0;
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126)) return 1;
    return 2;
  }
  // Half a pair: most of what lies outside the basic plane is symbols.
  if (c >= 0xd800 && c <= 0xdfff) return 1;
  const s = src[i];
  if (ESPACO_UNICODE.test(s)) return 0;
  return PONTUACAO_UNICODE.test(s) ? 1 : 2;
}

const LETRA_OU_NUMERO = /[\p{L}\p{N}]/u;

// What a run may do when read after an opening one.
const FECHA = 1;
const AMBOS = 2;
const ABRE = 3;

function papelDaCorrida(antes, depois, sublinhado) {
  if (antes === 1) return depois === 0 ? FECHA : depois === 1 ? AMBOS : ABRE;
  if (antes === 2) return depois === 2 ? (sublinhado ? 0 : AMBOS) : FECHA;
  return depois === 0 ? 0 : ABRE;
}

// Past the code span whose run of backticks starts at `i`, or past the run
// when no run of its width closes it. `semFecho` keeps the widths found to
// have no closing run, for the later searches of the same source.
function depoisDoCodigo(src, i, semFecho) {
  const n = src.length;
  let k = i;
  while (k < n && src.charCodeAt(k) === 96) k++;
  const largura = k - i;
  if (semFecho.has(largura)) return k;
  let p = src.indexOf('`', k);
  while (p >= 0) {
    let q = p;
    while (q < n && src.charCodeAt(q) === 96) q++;
    if (q - p === largura) return q;
    p = src.indexOf('`', q);
  }
  // No later search for this width can find one either.
  semFecho.add(largura);
  return k;
}

// Calls `aCada(inicio, fim)` for each run of the character `marca` in an
// inline source, in order, leaving out the code spans and escapes the lexer
// takes whole.
function paraCadaCorrida(src, marca, aCada) {
  const n = src.length;
  const semFecho = new Set();
  let i = 0;
  while (i < n) {
    const c = src.charCodeAt(i);
    if (c === 92 /* \ */ && classe(src, i + 1) === 1) {
      i += 2;
    } else if (c === 96 /* ` */) {
      i = depoisDoCodigo(src, i, semFecho);
    } else if (c === marca) {
      let k = i;
      while (k < n && src.charCodeAt(k) === marca) k++;
      aCada(i, k);
      i = k;
    } else {
      i++;
    }
  }
}

// The runs of one emphasis marker in an inline source.
function corridasDe(src, marca) {
  const comprimentos = [];
  const papeis = [];
  const abrem = [];
  paraCadaCorrida(src, marca, (i, k) => {
    const antes = classe(src, i - 1);
    const depois = classe(src, k);
    const papel = papelDaCorrida(antes, depois, marca === 95);
    let abre = depois !== 0;
    if (abre && marca === 95 && i > 0 && LETRA_OU_NUMERO.test(src[i - 1])) abre = false;
    if (papel !== 0 || abre) {
      comprimentos.push(k - i);
      papeis.push(papel);
      abrem.push(abre);
    }
  });
  return { comprimentos, papeis, abrem };
}

// The runs read for one inline source, or a number above `limite` as soon as
// it is passed.
export function leiturasDeEnfase(src, limite = Infinity) {
  let soma = 0;
  for (const marca of [42 /* * */, 95 /* _ */]) {
    if (src.indexOf(marca === 42 ? '*' : '_') < 0) continue;
    const { comprimentos, papeis, abrem } = corridasDe(src, marca);
    const n = comprimentos.length;
    for (let i = 0; i < n; i++) {
      if (!abrem[i]) continue;
      const l = comprimentos[i];
      let falta = l;
      let lidas = 0;
      let fechou = false;
      for (let j = i + 1; j < n; j++) {
        const papel = papeis[j];
        const r = comprimentos[j];
        lidas++;
        if (papel === ABRE) {
          falta += r;
        } else if (papel === FECHA || !(l % 3 && (l + r) % 3 === 0)) {
          falta -= r;
          if (falta <= 0) {
            fechou = true;
            break;
          }
        }
        if (soma + lidas > limite) return limite + 1;
      }
      soma += fechou ? lidas : lidas * l;
      if (soma > limite) return soma;
    }
  }
  return soma;
}

// Whether the inline sources waiting in the lexer's queue, all of them
// counted against one budget, pass it by `leituras` (source, what is left).
function filaCaraDemais(fila, orcamento, leituras) {
  let resta = orcamento;
  for (const entrada of fila) {
    const src = entrada && entrada.src;
    if (typeof src !== 'string' || src.length < 2) continue;
    resta -= leituras(src, resta);
    if (resta < 0) return true;
  }
  return false;
}

// Whether the inline sources would hold the lexer too long on emphasis.
export function enfaseCaraDemais(fila, orcamento = ORCAMENTO_DE_LEITURAS_DE_ENFASE) {
  return filaCaraDemais(fila, orcamento, leiturasDeEnfase);
}

// Strikethrough: at every run of one or two "~" that may open it, the lexer
// reads on, character by character, for a run of the same width after a
// character that is neither blank nor "~"; a run that never closes reads to
// the end of its paragraph, heading or cell. Text such as "~~a ~~a ~~a …"
// never closes, so the work is the number of its runs times its length (3,000
// of them on each of twenty lines of one paragraph, 234 KB, held the page for
// a quarter of a minute). The reading is counted here in characters, from the
// lexer's queue of inline sources before any of it runs: for each run that may
// open, the distance to the next run that closes it, or to the end. A run
// inside a code span, or escaped, is never tried; a run of three or more never
// opens nor closes. A character costs the lexer a few nanoseconds.
export const ORCAMENTO_DE_LEITURAS_DE_TACHADO = 40000000;

// The characters read for one inline source, or a number above `limite` as
// soon as it is passed.
export function leiturasDeTachado(src, limite = Infinity) {
  const n = src.length;
  if (src.indexOf('~') < 0) return 0;
  // Runs that may open, in order: [start, width]; then each is matched with
  // the first run of its width that may close it.
  const aberturas = [];
  const fechos = [[], [], []];
  paraCadaCorrida(src, 126 /* ~ */, (i, k) => {
    const largura = k - i;
    if (largura > 2) return;
    if (i > 0 && classe(src, i - 1) !== 0) fechos[largura].push(i);
    if (k < n && classe(src, k) !== 0) aberturas.push(i, largura);
  });
  let soma = 0;
  const proximo = [0, 0, 0];
  for (let a = 0; a < aberturas.length; a += 2) {
    const inicio = aberturas[a];
    const largura = aberturas[a + 1];
    const lista = fechos[largura];
    let j = proximo[largura];
    // The closing run lies past at least one character after the opening one.
    while (j < lista.length && lista[j] <= inicio + largura) j++;
    proximo[largura] = j;
    soma += (j < lista.length ? lista[j] : n) - inicio;
    if (soma > limite) return soma;
  }
  return soma;
}

// Whether the inline sources would hold the lexer too long on strikethrough.
export function tachadoCaroDemais(fila, orcamento = ORCAMENTO_DE_LEITURAS_DE_TACHADO) {
  return filaCaraDemais(fila, orcamento, leiturasDeTachado);
}

// Each level of a list or quote lexes its lines again, so below the depth
// ceiling the work is the sum, over the lines, of their depth times their
// length, counted on the same prefixes. A staircase of list items 95 deep
// is about 0.6 million; ten of them (94 KB) take the web view about half a
// second to lex and lay out, twenty (187 KB) most of a second.
export const ORCAMENTO_DE_ANINHAMENTO = 6000000;

// Why the text, before any lexing, is not to be formatted: an i18n key, or
// null. Lines nested past the ceiling, a document whose nesting would cost
// too much to lex, runs of thousands of emphasis markers.
export function recusaDoTexto(texto, limite = PROFUNDIDADE_MAXIMA, orcamento = ORCAMENTO_DE_ANINHAMENTO) {
  const t = String(texto ?? '');
  const n = t.length;
  let custo = 0;
  let i = 0;
  while (i < n) {
    const inicio = i;
    let colunas = 0;
    let niveis = 0;
    for (; i < n; i++) {
      const c = t.charCodeAt(i);
      if (c === 32) colunas++;
      else if (c === 9) colunas += 4 - (colunas % 4);
      else if (c === 62 /* > */) niveis++;
      else if ((c === 45 || c === 42 || c === 43) && (t.charCodeAt(i + 1) === 32 || t.charCodeAt(i + 1) === 9)) niveis++;
      else break;
      if (niveis + (colunas >> 1) > limite) return 'big.noMarkdown';
    }
    let fim = t.indexOf('\n', i);
    if (fim < 0) fim = n;
    // The first level is the document's own and costs nothing more.
    const nivel = niveis + (colunas >> 1);
    if (nivel > 1) custo += (nivel - 1) * (fim - inicio + 1);
    i = fim + 1;
  }
  if (custo > orcamento) return 'big.noMarkdownNesting';
  if (enfaseDemais(t)) return 'big.noMarkdownEmphasis';
  return null;
}

// ----------------------------------------------------------- the chunks

const ABRE_CERCA = /^ {0,3}(`{3,}|~{3,})/;
const HTML_BRUTO = /^ {0,3}(?:<(script|pre|style|textarea)[\s>]|<!--|<\?|<![A-Z]|<!\[CDATA\[)/i;

// marked expands a run of tabs after the leading spaces of a line; the
// column of a fence depends on it.
export function inicioNormalizado(linha) {
  const c = linha.charCodeAt(0);
  if (c !== 32 && c !== 9) return linha;
  return linha.replace(/^( *)(\t+)/, (_, espacos, tabs) => espacos + '    '.repeat(tabs.length));
}

// The fence a line (its start normalised) opens, or null.
export function cercaQueAbre(normal) {
  const m = ABRE_CERCA.exec(normal);
  return m && !(m[1].charAt(0) === '`' && normal.indexOf('`', m[0].length) >= 0) ? m[1] : null;
}

// Whether a line (its start normalised) closes the fence `cerca`.
export function fechaCerca(normal, cerca) {
  const m = ABRE_CERCA.exec(normal);
  return !!m && m[1].charAt(0) === cerca.charAt(0) && m[1].length >= cerca.length &&
    BRANCA_SIMPLES.test(normal.slice(m[0].length).replace(/[`~]/g, ''));
}

function fechoDeHtml(linha) {
  const m = HTML_BRUTO.exec(linha);
  if (!m) return null;
  if (m[1]) return new RegExp('</' + m[1] + '>', 'i');
  const abre = m[0].trimStart();
  if (abre === '<!--') return /-->/;
  if (abre === '<?') return /\?>/;
  if (abre === '<![CDATA[') return /\]\]>/;
  return />/;
}

function podeAbrirPedaco(linha) {
  const c = linha.charCodeAt(0);
  // blank, indented, list markers, digits, quote, table, HTML
  if (c === 32 || c === 9 || c === 45 || c === 42 || c === 43 || c === 62 || c === 124 || c === 60) return false;
  if (c >= 48 && c <= 57) return false;
  return true;
}

// Offsets (in text) where a new chunk may start.
export function pontosDeCorte(text, tamanho = TAMANHO_DO_PEDACO) {
  const cortes = [];
  let cerca = null;
  let fechoHtml = null;
  let anteriorBranca = false;
  let inicioDoPedaco = 0;
  let inicio = 0;
  const n = text.length;
  while (inicio < n) {
    let fim = text.indexOf('\n', inicio);
    if (fim < 0) fim = n;
    const linha = text.slice(inicio, fim);
    if (cerca) {
      if (fechaCerca(inicioNormalizado(linha), cerca)) cerca = null;
      anteriorBranca = false;
    } else if (fechoHtml) {
      if (fechoHtml.test(linha)) fechoHtml = null;
      anteriorBranca = false;
    } else {
      const branca = BRANCA_SIMPLES.test(linha);
      if (!branca && anteriorBranca && inicio - inicioDoPedaco >= tamanho && podeAbrirPedaco(linha)) {
        cortes.push(inicio);
        inicioDoPedaco = inicio;
      }
      if (!branca) {
        const normal = inicioNormalizado(linha);
        const abre = cercaQueAbre(normal);
        if (abre) {
          cerca = abre;
        } else {
          const fecho = fechoDeHtml(normal);
          if (fecho) {
            const depois = normal.slice(normal.indexOf('<') + 2);
            if (!fecho.test(depois)) fechoHtml = fecho;
          }
        }
      }
      anteriorBranca = branca;
    }
    inicio = fim + 1;
  }
  return cortes;
}

const TIPO_1 = /^ {0,3}<(script|pre|style|textarea)[\s>]/i;

// Whether the chunk's last block ended on its own, not at the chunk's end.
function terminaLimpo(token) {
  if (!token) return true;
  if (token.type === 'code') return token.codeBlockStyle === 'indented';
  if (token.type !== 'html') return true;
  const raw = token.raw;
  const t1 = TIPO_1.exec(raw);
  if (t1) return new RegExp('</' + t1[1] + '>', 'i').test(raw);
  const abre = raw.trimStart();
  if (abre.startsWith('<!--')) return /^<!--(?:-?>|[\s\S]*?-->)/.test(abre);
  if (abre.startsWith('<?')) return abre.indexOf('?>', 2) >= 0;
  if (abre.startsWith('<![CDATA[')) return abre.indexOf(']]>', 9) >= 0;
  if (/^<![A-Z]/i.test(abre)) return abre.indexOf('>', 2) >= 0;
  return true;
}

// text: the document with line breaks already LF (and nothing else done).
// The block lexing of `text` a chunk at a time (lexarPedaco): its inline
// lexing waits in the lexer's queue, in document order, for lexarInline.
export function comecarBlocos(m, text, tamanho = TAMANHO_DO_PEDACO) {
  const lexer = new m.Lexer(m.defaults);
  usarRegrasCompilaveis(lexer);
  return { tokens: lexer.tokens, lexer, feitos: 0, text, cortes: pontosDeCorte(text, tamanho), i: 0, inicio: 0 };
}

// Lexes the next chunk's blocks; false once the whole text is lexed. A chunk
// whose last block did not end on its own is undone and the rest of the
// text lexed in one piece, as one run would have.
export function lexarPedaco(estado) {
  const { text, cortes, tokens, lexer } = estado;
  if (estado.i > cortes.length) return false;
  const ultimo = estado.i === cortes.length;
  const inicio = estado.inicio;
  const fim = ultimo ? text.length : cortes[estado.i];
  const pedaco = text.slice(inicio, fim);
  const antes = tokens.length;
  const filaAntes = lexer.inlineQueue.length;
  // A definition needs "]:"; most chunks have none to undo.
  const linksAntes = !ultimo && pedaco.indexOf(']:') >= 0 ? new Set(Object.keys(tokens.links)) : null;
  lexer.blockTokens(pedaco, tokens);
  if (!ultimo && tokens.length > antes && !terminaLimpo(tokens[tokens.length - 1])) {
    tokens.length = antes;
    lexer.inlineQueue.length = filaAntes;
    if (linksAntes) {
      for (const chave of Object.keys(tokens.links)) if (!linksAntes.has(chave)) delete tokens.links[chave];
    }
    lexer.blockTokens(text.slice(inicio), tokens);
    estado.i = cortes.length + 1;
    estado.inicio = text.length;
    return true;
  }
  estado.i++;
  estado.inicio = fim;
  return true;
}

// Answers the token list that marked's Lexer.lex would, links included, with
// every block lexed and the inline lexing waiting (reference definitions are
// all known by then). A long document runs the queue of its first screen first.
export function lexarBlocos(m, text, tamanho = TAMANHO_DO_PEDACO) {
  const estado = comecarBlocos(m, text, tamanho);
  while (lexarPedaco(estado));
  return estado;
}

// Runs the waiting inline lexing in order, all of it or while `aceitar`
// takes the next entry ({ src, tokens }); the lexer's state carries from one
// entry to the next as in one run.
export function lexarInline(estado, aceitar = null) {
  const fila = estado.lexer.inlineQueue;
  while (estado.feitos < fila.length) {
    const proximo = fila[estado.feitos];
    if (aceitar && !aceitar(proximo)) return;
    estado.lexer.inlineTokens(proximo.src, proximo.tokens);
    estado.feitos++;
  }
}

export function lexar(m, text, tamanho = TAMANHO_DO_PEDACO) {
  const estado = lexarBlocos(m, text, tamanho);
  lexarInline(estado);
  estado.lexer.inlineQueue = [];
  return estado.tokens;
}
