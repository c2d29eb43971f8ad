// The anchor of a mark: where its lines were and enough of their text to
// find them again after the file changed (the quoted lines, two lines of
// context on each side, one hash per line). Built from the tab's text, never
// from the screen. Depends on no other module, so re-anchoring and the
// benchmarks can use it without a page.

export const MAX_CHARS = 200;
export const MAX_LINHAS_INTEIRAS = 8;
export const CONTEXTO = 2;
// No line of a text the page shows holds a NUL, so the digest that stands in
// for the middle of a long range can never equal a real line.
export const MIOLO = '\u0000sha256:';
export const LIMIAR = 0.6;

// ------------------------------------------------------------ line hash

// FNV-1a 64 over UTF-16 code units, in four 16-bit limbs: the page has no
// 64-bit integers and BigInt is far too slow for 20,000 lines per reload.
// The multiplication by 2^40 + 0x1b3 is done as h * 0x1b3 plus h << 40.
export function hashLinha(s) {
  let h0 = 0x2325;
  let h1 = 0x8422;
  let h2 = 0x9ce4;
  let h3 = 0xcbf2;
  for (let i = 0; i < s.length; i++) {
    h0 ^= s.charCodeAt(i);
    const t0 = h0 * 0x1b3;
    const t1 = h1 * 0x1b3 + (t0 >>> 16);
    const t2 = h2 * 0x1b3 + (t1 >>> 16) + ((h0 << 8) & 0xffff);
    const t3 = h3 * 0x1b3 + Math.floor(t2 / 65536) + (((h0 >>> 8) | (h1 << 8)) & 0xffff);
    h0 = t0 & 0xffff;
    h1 = t1 & 0xffff;
    h2 = t2 & 0xffff;
    h3 = t3 & 0xffff;
  }
  return hex4(h3) + hex4(h2) + hex4(h1) + hex4(h0);
}

function hex4(n) {
  return (0x10000 + n).toString(16).slice(1);
}

// ------------------------------------------------------------ SHA-256

// Synchronous on purpose: anchors are rebuilt inside a reload, which does
// not wait for the asynchronous digest of the web view.
const K = new Int32Array([
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
  0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
  0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
  0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
  0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
  0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
  0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
]);

function utf8(s) {
  return new TextEncoder().encode(String(s));
}

export function sha256Hex(s) {
  const dados = utf8(s);
  const n = dados.length;
  // Message, the 0x80 byte, zeros, and the length in bits as 64 bits.
  const total = (((n + 9 + 63) / 64) | 0) * 64;
  const bloco = new Uint8Array(total);
  bloco.set(dados);
  bloco[n] = 0x80;
  const bitsAlto = Math.floor(n / 0x20000000);
  const bitsBaixo = (n * 8) >>> 0;
  const fim = new DataView(bloco.buffer);
  fim.setUint32(total - 8, bitsAlto);
  fim.setUint32(total - 4, bitsBaixo);

  const H = new Int32Array([
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
  ]);
  const W = new Int32Array(64);
  for (let off = 0; off < total; off += 64) {
    for (let i = 0; i < 16; i++) W[i] = fim.getInt32(off + i * 4);
    for (let i = 16; i < 64; i++) {
      const a = W[i - 15];
      const b = W[i - 2];
      const s0 = ((a >>> 7) | (a << 25)) ^ ((a >>> 18) | (a << 14)) ^ (a >>> 3);
      const s1 = ((b >>> 17) | (b << 15)) ^ ((b >>> 19) | (b << 13)) ^ (b >>> 10);
      W[i] = (W[i - 16] + s0 + W[i - 7] + s1) | 0;
    }
    let a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
    for (let i = 0; i < 64; i++) {
      const S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
      const ch = (e & f) ^ (~e & g);
      const t1 = (h + S1 + ch + K[i] + W[i]) | 0;
      const S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
      const maj = (a & b) ^ (a & c) ^ (b & c);
      const t2 = (S0 + maj) | 0;
      h = g;
      g = f;
      f = e;
      e = (d + t1) | 0;
      d = c;
      c = b;
      b = a;
      a = (t1 + t2) | 0;
    }
    H[0] = (H[0] + a) | 0;
    H[1] = (H[1] + b) | 0;
    H[2] = (H[2] + c) | 0;
    H[3] = (H[3] + d) | 0;
    H[4] = (H[4] + e) | 0;
    H[5] = (H[5] + f) | 0;
    H[6] = (H[6] + g) | 0;
    H[7] = (H[7] + h) | 0;
  }
  let out = '';
  for (let i = 0; i < 8; i++) out += (H[i] >>> 0).toString(16).padStart(8, '0');
  return out;
}

// ------------------------------------------------------------ lines

// CR LF, a lone CR and LF each end a line, as in the source view; a final
// terminator leaves an empty last line.
export function linhasDe(t) {
  if (Array.isArray(t)) return t;
  const s = String(t ?? '');
  return s.indexOf('\r') === -1 ? s.split('\n') : s.split(/\r\n?|\n/);
}

// A surrogate pair is one code point and is never split: a lone surrogate
// would make the JSON the host reads invalid. The host cuts the same way.
export function cortar(s) {
  if (s.length <= MAX_CHARS) return s;
  let pontos = 0;
  let i = 0;
  while (i < s.length && pontos < MAX_CHARS) {
    const c = s.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
      const d = s.charCodeAt(i + 1);
      i += d >= 0xdc00 && d <= 0xdfff ? 2 : 1;
    } else {
      i += 1;
    }
    pontos++;
  }
  return s.slice(0, i);
}

export function inteiro(v) {
  const n = Number(v);
  return Number.isFinite(n) ? Math.trunc(n) : 0;
}

export function ehLonga(a) {
  return (
    !!a &&
    Array.isArray(a.exact) &&
    a.exact.length === 3 &&
    typeof a.exact[1] === 'string' &&
    a.exact[1].startsWith(MIOLO)
  );
}

export function vaoDe(a) {
  return Math.max(1, inteiro(a && a.endLine) - inteiro(a && a.line) + 1);
}

export function localizada(score) {
  return score >= LIMIAR;
}

// ------------------------------------------------------------ text context

function novoContexto(L) {
  const LT = L.map(cortar);
  let HL = null;
  let junto = null;
  return {
    L,
    LT,
    get HL() {
      if (!HL) HL = L.map(hashLinha);
      return HL;
    },
    get junto() {
      if (!junto) {
        const inicios = new Int32Array(LT.length);
        let pos = 0;
        for (let i = 0; i < LT.length; i++) {
          inicios[i] = pos;
          pos += LT[i].length + 1;
        }
        junto = { texto: LT.join('\n'), inicios };
      }
      return junto;
    },
  };
}

// Loading or reloading re-anchors every mark against one text: it is split,
// cut and hashed once per run, not once per mark.
let cache = { texto: null, ctx: null };

export function contextoDe(texto) {
  if (texto && typeof texto === 'object' && !Array.isArray(texto) && Array.isArray(texto.L)) return texto;
  if (Array.isArray(texto)) return novoContexto(texto);
  const s = String(texto ?? '');
  if (cache.ctx && cache.texto === s) return cache.ctx;
  const ctx = novoContexto(linhasDe(s));
  cache = { texto: s, ctx };
  return ctx;
}

export function linhaDoDeslocamento(inicios, pos) {
  let baixo = 0;
  let alto = inicios.length - 1;
  if (alto < 0 || pos < inicios[0]) return 0;
  while (baixo < alto) {
    const meio = (baixo + alto + 1) >> 1;
    if (inicios[meio] <= pos) baixo = meio;
    else alto = meio - 1;
  }
  return baixo;
}

// ------------------------------------------------------------ the anchor

export function criarAncora(texto, linhaIni, linhaFim, sensivel) {
  const L = linhasDe(texto);
  const total = Math.max(1, L.length);
  const line = Math.min(Math.max(1, inteiro(linhaIni)), total);
  const endLine = Math.min(Math.max(line, inteiro(linhaFim)), total);
  let faixa = L.slice(line - 1, endLine);
  if (faixa.length === 0) faixa = [''];
  const longa = faixa.length > MAX_LINHAS_INTEIRAS;
  const meio = longa ? faixa.slice(1, -1).join('\n') : '';
  const lineHashes = longa
    ? [hashLinha(faixa[0]), hashLinha(meio), hashLinha(faixa[faixa.length - 1])]
    : faixa.map(hashLinha);
  if (sensivel) return { line, endLine, exact: [], prefix: [], suffix: [], lineHashes };
  const exact = longa
    ? [cortar(faixa[0]), MIOLO + sha256Hex(meio), cortar(faixa[faixa.length - 1])]
    : faixa.map(cortar);
  const prefix = L.slice(Math.max(1, line - CONTEXTO) - 1, line - 1).map(cortar);
  const suffix = L.slice(endLine, endLine + CONTEXTO).map(cortar);
  return { line, endLine, exact, prefix, suffix, lineHashes };
}
