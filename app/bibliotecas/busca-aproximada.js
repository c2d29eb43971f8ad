// Where does a pattern occur in a text with the fewest edits (insertion,
// deletion or substitution of one UTF-16 code unit), up to a bound? Myers'
// bit-vector algorithm in its block form, 32-bit words, the block step
// written without branches. The ends come out of one pass over the text; the
// start of each kept end comes from matching the reversed pattern backwards
// from it, which costs a pass per end, hence the cut on the number of ends
// before any start is computed. Depends on no other module.

// For every distinct code unit of the pattern, one bit vector per block.
// Units below 256 are looked up in an array, the rest in a map.
function tabelaDo(padrao, nBlocos) {
  const vazio = new Int32Array(nBlocos);
  const baixa = new Array(256).fill(vazio);
  const alta = new Map();
  for (let i = 0; i < padrao.length; i++) {
    const c = padrao.charCodeAt(i);
    let v = c < 256 ? baixa[c] : alta.get(c);
    if (!v || v === vazio) {
      v = new Int32Array(nBlocos);
      if (c < 256) baixa[c] = v;
      else alta.set(c, v);
    }
    v[i >> 5] |= 1 << (i & 31);
  }
  return { baixa, alta, vazio };
}

// One column of the dynamic programme for block b; answers the horizontal
// difference (-1, 0 or +1) leaving the block's last row. A plain function
// over the state arrays, not a closure, so that the engine inlines it.
function passo(P, M, mascara, b, vetor, h) {
  const Pb = P[b];
  const Mb = M[b];
  const neg = h >>> 31;
  const pos = -h >>> 31;
  const Eq = vetor | neg;
  const Xv = Eq | Mb;
  const Xh = ((((Eq & Pb) + Pb) | 0) ^ Pb) | Eq;
  let Ph = Mb | ~(Xh | Pb);
  let Mh = Pb & Xh;
  const pm = Ph & mascara[b];
  const mm = Mh & mascara[b];
  const saida = ((pm | -pm) >>> 31) - ((mm | -mm) >>> 31);
  Ph = (Ph << 1) | pos;
  Mh = (Mh << 1) | neg;
  P[b] = Mh | ~(Xv | Ph);
  M[b] = Ph & Xv;
  return saida;
}

function acharFins(texto, padrao, k) {
  const m = padrao.length;
  if (m === 0) return [];
  if (k > m) k = m;
  const ultimo = Math.ceil(m / 32) - 1;
  const nBlocos = ultimo + 1;
  const { baixa, alta, vazio } = tabelaDo(padrao, nBlocos);
  const P = new Int32Array(nBlocos);
  const M = new Int32Array(nBlocos);
  const score = new Int32Array(nBlocos);
  const mascara = new Int32Array(nBlocos).fill(1 << 31);
  mascara[ultimo] = 1 << ((m - 1) % 32);

  let y = Math.max(0, Math.ceil(k / 32) - 1);
  for (let b = 0; b <= y; b++) {
    score[b] = (b + 1) * 32;
    P[b] = -1;
    M[b] = 0;
  }
  score[ultimo] = m;

  const fins = [];
  for (let j = 0; j < texto.length; j++) {
    const c = texto.charCodeAt(j);
    const vetor = c < 256 ? baixa[c] : alta.get(c) || vazio;
    let carry = 0;
    for (let b = 0; b <= y; b++) {
      carry = passo(P, M, mascara, b, vetor[b], carry);
      score[b] += carry;
    }
    if (score[y] - carry <= k && y < ultimo && ((vetor[y + 1] & 1) !== 0 || carry < 0)) {
      y++;
      P[y] = -1;
      M[y] = 0;
      const altura = y === ultimo ? m % 32 || 32 : 32;
      score[y] = score[y - 1] + altura - carry + passo(P, M, mascara, y, vetor[y], carry);
    } else {
      while (y > 0 && score[y] >= k + 32) y--;
    }
    if (y === ultimo && score[y] <= k) {
      // Only the best matches are kept: a better one drops the others, and
      // the bound tightens for the rest of the text.
      if (score[y] < k) fins.length = 0;
      fins.push({ end: j + 1, errors: score[y] });
      k = score[y];
    }
  }
  return fins;
}

function inverter(s) {
  let r = '';
  for (let i = s.length - 1; i >= 0; i--) r += s[i];
  return r;
}

export function search(text, pattern, maxErrors, maxMatches) {
  const texto = String(text ?? '');
  const padrao = String(pattern ?? '');
  if (padrao.length === 0) return [];
  const k0 = Math.max(0, Math.floor(Number(maxErrors) || 0));
  let fins = acharFins(texto, padrao, k0);
  if (typeof maxMatches === 'number' && maxMatches >= 0 && fins.length > maxMatches) {
    fins = fins.slice(0, Math.floor(maxMatches));
  }
  if (fins.length === 0) return [];
  const padraoInvertido = inverter(padrao);
  return fins.map(({ end, errors }) => {
    const lo = Math.max(0, end - padrao.length - errors);
    const trecho = inverter(texto.slice(lo, end));
    let start = end;
    for (const r of acharFins(trecho, padraoInvertido, errors)) start = Math.min(start, end - r.end);
    return { start, end, errors };
  });
}
