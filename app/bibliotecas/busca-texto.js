// The find bar's comparisons and texts, apart from the page: folding case
// and accents with the way back to the raw positions, counting, the ":N"
// request and the short windows of text shown around a hit.

export const JANELA = 90;
const IR_PARA_LINHA = /^:\s*(\d+)\s*$/;

// ---------------------------------------------------------------------------
// Folding for comparison

// Letter case and accents never separate two texts. The map records only
// where a folded position stops matching its raw one, so the usual accented
// text (one unit folds to one unit) carries no map at all.
export function foldText(s) {
  const texto = String(s ?? '');
  let soAscii = true;
  for (let i = 0; i < texto.length; i++) {
    if (texto.charCodeAt(i) > 127) {
      soAscii = false;
      break;
    }
  }
  if (soAscii) return { text: texto.toLowerCase(), map: null };
  const partes = [];
  const fs = [];
  const rs = [];
  const par = (f, r) => {
    if (fs.length && fs[fs.length - 1] === f) rs[rs.length - 1] = r;
    else {
      fs.push(f);
      rs.push(r);
    }
  };
  let pos = 0;
  let i = 0;
  while (i < texto.length) {
    let j = i;
    while (j < texto.length && texto.charCodeAt(j) <= 127) j++;
    if (j > i) {
      partes.push(texto.slice(i, j).toLowerCase());
      pos += j - i;
      i = j;
      continue;
    }
    const c = texto.charCodeAt(i);
    const unidade = texto[i];
    const f =
      c >= 0xd800 && c <= 0xdfff
        ? unidade
        : unidade
            .normalize('NFD')
            .replace(/[\u0300-\u036f]/g, '')
            .toLowerCase();
    if (f.length === 0) par(pos, i + 1);
    else if (f.length > 1) for (let k = 0; k < f.length; k++) par(pos + k, i);
    partes.push(f);
    pos += f.length;
    i++;
  }
  return {
    text: partes.join(''),
    map: fs.length ? { fs: Uint32Array.from(fs), rs: Uint32Array.from(rs) } : null,
  };
}

export function posicaoBruta(map, i) {
  if (!map) return i;
  const { fs, rs } = map;
  let lo = 0;
  let hi = fs.length - 1;
  let achado = -1;
  while (lo <= hi) {
    const meio = (lo + hi) >> 1;
    if (fs[meio] <= i) {
      achado = meio;
      lo = meio + 1;
    } else hi = meio - 1;
  }
  return achado === -1 ? i : rs[achado] + (i - fs[achado]);
}

export function contarOcorrencias(texto, agulha) {
  if (!agulha) return 0;
  let n = 0;
  for (let p = texto.indexOf(agulha); p !== -1; p = texto.indexOf(agulha, p + agulha.length)) n++;
  return n;
}

// ---------------------------------------------------------------------------
// Small pure helpers

export function linhaPedida(valor) {
  const m = IR_PARA_LINHA.exec(String(valor ?? ''));
  return m ? Number(m[1]) : null;
}

export function janelaDoTrecho(texto, hit) {
  if (texto.length <= JANELA) return texto;
  const p = texto.toLowerCase().indexOf(String(hit).toLowerCase());
  if (p === -1) return texto.slice(0, JANELA) + '…';
  return janelaEm(texto, p, String(hit).length);
}

// The window of `texto` centred on the `tamanho` characters at `p`; `antes`
// and `depois` say that the text goes on past either end.
export function janelaEm(texto, p, tamanho, antes = false, depois = false) {
  const inicio = Math.max(0, p - Math.floor((JANELA - tamanho) / 2));
  const fim = Math.min(texto.length, inicio + JANELA);
  return (inicio > 0 || antes ? '…' : '') + texto.slice(inicio, fim) + (fim < texto.length || depois ? '…' : '');
}

// A hit's row: the text read before and after it within its block or line,
// blanks run together, cut to a window around the hit; `antes` and `depois`
// say the block goes on past what was read.
export function trechoEmVolta(textoAntes, hit, textoDepois, antes = false, depois = false) {
  const a = String(textoAntes).replace(/\s+/g, ' ').trimStart();
  const h = String(hit).replace(/\s+/g, ' ');
  const texto = a + h + String(textoDepois).replace(/\s+/g, ' ').trimEnd();
  if (!antes && !depois && texto.length <= JANELA) return texto;
  return janelaEm(texto, a.length, h.length, antes, depois);
}

// Host paths are POSIX: only "/" separates.
export function caminhoCurto(path) {
  const partes = String(path ?? '').split('/');
  partes.pop();
  return partes.filter((p) => p !== '').slice(-2).join('/');
}
