// Which line of the new text did line N of the old text become? Answered as a
// line mapping, not a printable diff: the reload keeps the reader on the same
// content with it, and marks follow their lines across edits with it.
//
// Lines are compared by a 32-bit hash first and by text only when the hashes
// agree, so a collision never pairs two different lines. The common prefix
// and suffix settle nearly every reload (one edit in one place) without the
// main loop; the rest goes through Myers' bisection in linear space, without
// recursion; a last pass pairs lines that moved. Above the edit ceiling the
// answer is the identity mapping, flagged, because a reload must never freeze
// the tab on two unrelated 25 MiB texts.

const TETO_PADRAO = 20000;

export function hashLinha(s) {
  let h = 0x811c9dc5;
  for (let i = 0; i < s.length; i++) {
    h ^= s.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return h >>> 0;
}

// CR LF, a lone CR and LF each end a line; a final terminator leaves an
// empty last line, as in the source view's numbering.
function partirLinhas(texto) {
  if (Array.isArray(texto)) return texto.map((l) => String(l));
  const s = String(texto ?? '');
  return s.indexOf('\r') === -1 ? s.split('\n') : s.split(/\r\n?|\n/);
}

// Only the lines between the common prefix and suffix are ever compared
// again, so only they are hashed.
function hashes(linhas, ini, fim) {
  const h = new Uint32Array(linhas.length);
  for (let i = ini; i < fim; i++) h[i] = hashLinha(linhas[i]);
  return h;
}

function estouro(edicoes) {
  return { mapear: (k) => k, edicoes, estourou: true };
}

export function diffDeLinhas(antes, depois, teto = TETO_PADRAO) {
  if (typeof teto !== 'number' || !Number.isFinite(teto) || teto < 0) teto = TETO_PADRAO;
  const A = partirLinhas(antes);
  const B = partirLinhas(depois);
  const n = A.length;
  const m = B.length;

  const parDoVelho = new Int32Array(n).fill(-1);
  const novoPareado = new Uint8Array(m);
  const parear = (i, j) => {
    parDoVelho[i] = j;
    novoPareado[j] = 1;
  };

  let ini = 0;
  while (ini < n && ini < m && A[ini] === B[ini]) {
    parear(ini, ini);
    ini++;
  }
  let fimA = n;
  let fimB = m;
  while (fimA > ini && fimB > ini && A[fimA - 1] === B[fimB - 1]) {
    fimA--;
    fimB--;
    parear(fimA, fimB);
  }

  const hA = hashes(A, ini, fimA);
  const hB = hashes(B, ini, fimB);
  const igual = (i, j) => hA[i] === hB[j] && A[i] === B[j];

  // A nearly total replacement is recognised by counting alone: every line
  // text that occurs more often on one side costs at least that many edits.
  if (fimA - ini + (fimB - ini) > teto) {
    const saldo = new Map();
    for (let i = ini; i < fimA; i++) saldo.set(A[i], (saldo.get(A[i]) || 0) + 1);
    for (let j = ini; j < fimB; j++) saldo.set(B[j], (saldo.get(B[j]) || 0) - 1);
    let minimo = 0;
    for (const v of saldo.values()) minimo += Math.abs(v);
    if (minimo > teto) return estouro(minimo);
  }

  const limite = Math.ceil(teto / 2) + 1;
  const pilha = [[ini, fimA, ini, fimB]];
  while (pilha.length > 0) {
    let [a0, a1, b0, b1] = pilha.pop();
    while (a0 < a1 && b0 < b1 && igual(a0, b0)) {
      parear(a0, b0);
      a0++;
      b0++;
    }
    while (a1 > a0 && b1 > b0 && igual(a1 - 1, b1 - 1)) {
      a1--;
      b1--;
      parear(a1, b1);
    }
    if (a0 === a1 || b0 === b1) continue;
    const meio = meioSerpente(a0, a1, b0, b1, igual, limite);
    if (meio === ESTOUROU) return estouro(teto + 1);
    if (meio === null) continue;
    const [x, y] = meio;
    pilha.push([a0, x, b0, y], [x, a1, y, b1]);
  }

  parearMovidas(A, B, parDoVelho, novoPareado, igual, parear);

  let pareadas = 0;
  for (let i = 0; i < n; i++) if (parDoVelho[i] !== -1) pareadas++;
  const edicoes = n - pareadas + (m - pareadas);
  if (edicoes > teto) return estouro(edicoes);
  return {
    mapear(k) {
      if (!Number.isInteger(k) || k < 1 || k > n) return null;
      const j = parDoVelho[k - 1];
      return j === -1 ? null : j + 1;
    },
    edicoes,
    estourou: false,
  };
}

const ESTOUROU = Symbol('estourou');

// The forward end of the middle snake of a rectangle that has no common
// prefix or suffix, in absolute line indices; null when the two ranges share
// no line; ESTOUROU when the depth limit stopped the search first.
function meioSerpente(a0, a1, b0, b1, igual, limite) {
  const N = a1 - a0;
  const M = b1 - b0;
  const natural = Math.ceil((N + M) / 2);
  const maxD = Math.min(natural, limite);
  const desloc = maxD + 1;
  const tamanho = 2 * maxD + 3;
  const vf = new Int32Array(tamanho).fill(-1);
  const vr = new Int32Array(tamanho).fill(-1);
  vf[desloc + 1] = 0;
  vr[desloc + 1] = 0;
  const delta = N - M;
  const frenteTesta = (delta & 1) !== 0;
  let fIni = 0;
  let fFim = 0;
  let rIni = 0;
  let rFim = 0;

  for (let d = 0; d < maxD; d++) {
    for (let k = -d + fIni; k <= d - fFim; k += 2) {
      const ik = desloc + k;
      let x = k === -d || (k !== d && vf[ik - 1] < vf[ik + 1]) ? vf[ik + 1] : vf[ik - 1] + 1;
      let y = x - k;
      while (x < N && y < M && igual(a0 + x, b0 + y)) {
        x++;
        y++;
      }
      vf[ik] = x;
      if (x > N) fFim += 2;
      else if (y > M) fIni += 2;
      else if (frenteTesta) {
        const ir = desloc + delta - k;
        if (ir >= 0 && ir < tamanho && vr[ir] !== -1 && x >= N - vr[ir]) return [a0 + x, b0 + y];
      }
    }
    for (let k = -d + rIni; k <= d - rFim; k += 2) {
      const ik = desloc + k;
      let x = k === -d || (k !== d && vr[ik - 1] < vr[ik + 1]) ? vr[ik + 1] : vr[ik - 1] + 1;
      let y = x - k;
      while (x < N && y < M && igual(a0 + N - x - 1, b0 + M - y - 1)) {
        x++;
        y++;
      }
      vr[ik] = x;
      if (x > N) rFim += 2;
      else if (y > M) rIni += 2;
      else if (!frenteTesta) {
        const kf = delta - k;
        const iF = desloc + kf;
        if (iF >= 0 && iF < tamanho && vf[iF] !== -1) {
          const x1 = vf[iF];
          if (x1 >= N - x) return [a0 + x1, b0 + x1 - kf];
        }
      }
    }
  }
  return maxD < natural ? ESTOUROU : null;
}

// A line removed on one side and inserted on the other, unique on both, is
// the same line in another place; its equal neighbours (a blank line, a
// closing brace) travel with it.
function parearMovidas(A, B, parDoVelho, novoPareado, igual, parear) {
  const REPETIDA = -2;
  const soltas = (linhas, livre) => {
    const mapa = new Map();
    for (let i = 0; i < linhas.length; i++) {
      if (!livre(i)) continue;
      mapa.set(linhas[i], mapa.has(linhas[i]) ? REPETIDA : i);
    }
    return mapa;
  };
  const livreA = (i) => parDoVelho[i] === -1;
  const livreB = (j) => novoPareado[j] === 0;
  const velhas = soltas(A, livreA);
  const novas = soltas(B, livreB);
  const ancoras = [];
  for (const [texto, i] of velhas) {
    if (i === REPETIDA) continue;
    const j = novas.get(texto);
    if (j === undefined || j === REPETIDA) continue;
    ancoras.push([i, j]);
  }
  ancoras.sort((p, q) => p[0] - q[0]);
  for (const [i, j] of ancoras) {
    if (!livreA(i) || !livreB(j)) continue;
    parear(i, j);
    for (let x = i + 1, y = j + 1; x < A.length && y < B.length && livreA(x) && livreB(y) && igual(x, y); x++, y++) {
      parear(x, y);
    }
    for (let x = i - 1, y = j - 1; x >= 0 && y >= 0 && livreA(x) && livreB(y) && igual(x, y); x--, y--) {
      parear(x, y);
    }
  }
}
