// Making marks follow their lines when the text changes. Level 1 carries
// each mark through the line diff of the old text against the new one;
// level 2 finds a mark again from its quoted lines and context alone. Both
// work on a tab-like record ({marks}) and texts, never on the page, so the
// benchmark and the tests drive them directly; marcas.js adds the saving,
// painting and notes around them.

import {
  LIMIAR,
  criarAncora,
  contextoDe,
  ehLonga,
  vaoDe,
  inteiro,
  hashLinha,
  linhaDoDeslocamento,
} from './ancoras.js';
import { search } from './busca-aproximada.js';
import { diffDeLinhas } from './line-diff.js';

export const ERROS_DA_CITACAO = 0.2;
export const MAX_CANDIDATOS = 1000;
export const ORCAMENTO_REANCORAGEM_MS = 1500;
export const PESO_CITACAO = 50;
export const PESO_PREFIXO = 20;
export const PESO_SUFIXO = 20;
export const PESO_POSICAO = 2;
export const PESO_TOTAL = PESO_CITACAO + PESO_PREFIXO + PESO_SUFIXO + PESO_POSICAO;
const EMPATE = 1e-9;

// Monotonic where it exists. Replaceable so that the budget can be tested
// without waiting on a real clock.
export const relogio = {
  agora: () =>
    typeof performance !== 'undefined' && typeof performance.now === 'function' ? performance.now() : Date.now(),
};

export function orcamento(ms = ORCAMENTO_REANCORAGEM_MS) {
  return { prazo: relogio.agora() + ms, esgotado: false };
}

export function semelhanca(trecho, guardado) {
  if (trecho === '' || guardado === '') return trecho === guardado ? 1 : 0;
  const r = search(trecho, guardado, guardado.length, 1);
  if (r.length === 0) return 0;
  return Math.max(0, 1 - r[0].errors / guardado.length);
}

function listaDe(v) {
  return Array.isArray(v) ? v : [];
}

export function pontuar(ctx, anchor, s, e, q) {
  const LT = ctx.LT;
  const prefixo = listaDe(anchor.prefix);
  const sufixo = listaDe(anchor.suffix);
  const pre = prefixo.length > 0
    ? semelhanca(LT.slice(Math.max(0, s - prefixo.length), s).join('\n'), prefixo.join('\n'))
    : 1;
  const suf = sufixo.length > 0 ? semelhanca(LT.slice(e + 1, e + 1 + sufixo.length).join('\n'), sufixo.join('\n')) : 1;
  const posicao = 1 - Math.min(1, Math.abs(s + 1 - inteiro(anchor.line)) / Math.max(1, ctx.L.length));
  return (PESO_CITACAO * q + PESO_PREFIXO * pre + PESO_SUFIXO * suf + PESO_POSICAO * posicao) / PESO_TOTAL;
}

// A long range follows its first and last lines; its middle digest is not
// searched. The last line is looked for around where the span puts it, the
// later of two equally distant lines winning.
export function fimDoLongo(ctx, anchor, s) {
  const LT = ctx.LT;
  const vao = vaoDe(anchor);
  const ultima = LT.length - 1;
  const guardada = String(anchor.exact[2]);
  const esperado = Math.min(ultima, s + vao - 1);
  const limite = Math.min(ultima, s + 2 * vao);
  for (let d = 0; esperado - d > s || esperado + d <= limite; d++) {
    if (esperado + d <= limite && LT[esperado + d] === guardada) return { e: esperado + d, score: 1 };
    if (d > 0 && esperado - d > s && LT[esperado - d] === guardada) return { e: esperado - d, score: 1 };
  }
  const e = Math.max(s, esperado);
  return { e, score: semelhanca(LT[e] ?? '', guardada) };
}

// Anchors of sensitive files hold no text: only the line hashes, and only an
// exact equality of all of them, finds them.
export function porHashes(ctx, anchor) {
  const hashes = anchor.lineHashes;
  if (!Array.isArray(hashes) || hashes.length === 0) return null;
  const vao = vaoDe(anchor);
  const longa = hashes.length === 3 && vao > 8;
  const n = longa ? vao : hashes.length;
  const HL = ctx.HL;
  const L = ctx.L;
  const alvo = inteiro(anchor.line);
  let melhor = null;
  for (let s = 0; s + n <= L.length; s++) {
    if (HL[s] !== hashes[0]) continue;
    let ok = true;
    if (longa) {
      ok = HL[s + n - 1] === hashes[2] && hashLinha(L.slice(s + 1, s + n - 1).join('\n')) === hashes[1];
    } else {
      for (let i = 1; i < n && ok; i++) ok = HL[s + i] === hashes[i];
    }
    if (!ok) continue;
    if (melhor === null || Math.abs(s + 1 - alvo) < Math.abs(melhor + 1 - alvo)) melhor = s;
  }
  return melhor === null ? null : { line: melhor + 1, endLine: melhor + n, score: 1 };
}

function candidatos(ctx, anchor) {
  const longa = ehLonga(anchor);
  const partes = longa ? [String(anchor.exact[0])] : anchor.exact.map(String);
  const LT = ctx.LT;
  const lista = [];
  for (let s = 0; s + partes.length <= LT.length && lista.length < MAX_CANDIDATOS; s++) {
    let igual = true;
    for (let i = 0; i < partes.length && igual; i++) igual = LT[s + i] === partes[i];
    if (!igual) continue;
    if (longa) {
      const fim = fimDoLongo(ctx, anchor, s);
      lista.push({ s, e: fim.e, q: (1 + fim.score) / 2 });
    } else {
      lista.push({ s, e: s + partes.length - 1, q: 1 });
    }
  }
  if (lista.length > 0) return lista;
  const citacao = partes.join('\n');
  if (citacao === '') return lista;
  const { texto, inicios } = ctx.junto;
  const achados = search(texto, citacao, Math.ceil(citacao.length * ERROS_DA_CITACAO), MAX_CANDIDATOS);
  for (const a of achados) {
    const s = linhaDoDeslocamento(inicios, a.start);
    const q = 1 - a.errors / citacao.length;
    if (longa) {
      const fim = fimDoLongo(ctx, anchor, s);
      lista.push({ s, e: fim.e, q: (q + fim.score) / 2 });
    } else {
      lista.push({ s, e: Math.max(s, linhaDoDeslocamento(inicios, a.end - 1)), q });
    }
  }
  return lista;
}

export function reancorarNivel2(texto, mark, prazo) {
  const ctx = contextoDe(texto);
  const anchor = mark && mark.anchor;
  if (!anchor || typeof anchor !== 'object') return null;
  if (!Array.isArray(anchor.exact) || anchor.exact.length === 0) return porHashes(ctx, anchor);
  const alvo = inteiro(anchor.line);
  let melhor = null;
  for (const c of candidatos(ctx, anchor)) {
    if (typeof prazo === 'number' && melhor && relogio.agora() > prazo) break;
    const score = pontuar(ctx, anchor, c.s, c.e, c.q);
    if (
      melhor === null ||
      score > melhor.score + EMPATE ||
      (Math.abs(score - melhor.score) <= EMPATE && Math.abs(c.s + 1 - alvo) < Math.abs(melhor.s + 1 - alvo))
    ) {
      melhor = { s: c.s, e: c.e, score };
    }
  }
  return melhor === null ? null : { line: melhor.s + 1, endLine: melhor.e + 1, score: melhor.score };
}

// One mark under the run's budget: once the deadline passed, the remaining
// marks are not searched at all and count as not located.
export function nivel2(ctx, mark, orc) {
  if (relogio.agora() > orc.prazo) {
    orc.esgotado = true;
    return { localizada: false, resultado: null };
  }
  const resultado = reancorarNivel2(ctx, mark, orc.prazo);
  if (relogio.agora() > orc.prazo) orc.esgotado = true;
  return { localizada: !!resultado && resultado.score >= LIMIAR, resultado };
}

function mesmaAncora(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Re-anchoring never makes a mark newer for the host's merge: id, created,
// updated, note and suggestion stay as they are.
export function aplicar(ctx, mark, achado) {
  if (!achado || !achado.localizada) {
    if (mark.orphan === true) return false;
    mark.orphan = true;
    return true;
  }
  const r = achado.resultado;
  const antiga = mark.anchor;
  const semTexto = !antiga || !Array.isArray(antiga.exact) || antiga.exact.length === 0;
  const nova = criarAncora(ctx.L, r.line, r.endLine, semTexto);
  const mudou = mark.orphan === true || !mesmaAncora(antiga, nova);
  mark.anchor = nova;
  mark.orphan = false;
  return mudou;
}

// Level 1 over a list of marks: located marks whose every line maps through
// the diff follow it; the others, and every mark when the diff gave up, go
// to level 2 against the new text.
export function reancorarLista(marks, antes, depois) {
  const diff = diffDeLinhas(antes, depois);
  const ctx = contextoDe(depois);
  const orc = orcamento();
  let mudou = false;
  let perdidas = 0;
  for (const m of marks) {
    if (!m || typeof m !== 'object') continue;
    const eraLocalizada = m.orphan !== true;
    const a = m.anchor;
    let achado = null;
    if (eraLocalizada && !diff.estourou && a && typeof a === 'object') {
      const ini = inteiro(a.line);
      const fim = inteiro(a.endLine);
      if (ini >= 1 && fim >= ini) {
        let todas = true;
        for (let k = ini; k <= fim && todas; k++) todas = diff.mapear(k) !== null;
        if (todas) {
          achado = { localizada: true, resultado: { line: diff.mapear(ini), endLine: diff.mapear(fim), score: 1 } };
        }
      }
    }
    if (!achado) achado = nivel2(ctx, m, orc);
    if (aplicar(ctx, m, achado)) mudou = true;
    if (eraLocalizada && m.orphan === true) perdidas++;
  }
  return { mudou, perdidas, esgotado: orc.esgotado };
}

// Level 2 for every mark at a load: all targets first, then all results
// applied, counting the located ones for the replaced-file rule.
export function reancorarTodas(marks, texto) {
  const ctx = contextoDe(texto);
  const orc = orcamento();
  const achados = marks.map((m) => (m && typeof m === 'object' ? nivel2(ctx, m, orc) : null));
  let achadas = 0;
  let mudou = false;
  marks.forEach((m, i) => {
    if (!achados[i]) return;
    if (achados[i].localizada) achadas++;
    if (aplicar(ctx, m, achados[i])) mudou = true;
  });
  return { achadas, mudou, esgotado: orc.esgotado };
}

// Whether a located mark's stored line hashes still fit the text at its
// lines (first, middle and last for a long range). A document's hash is one
// value, and a merge can keep marks anchored to another window's text under
// the hash of this one: such marks must not be painted on the wrong lines.
export function conferirHashes(ctx, mark) {
  const a = mark && mark.anchor;
  if (!a || typeof a !== 'object' || !Array.isArray(a.lineHashes)) return false;
  const ini = inteiro(a.line);
  const fim = inteiro(a.endLine);
  if (ini < 1 || fim < ini || fim > ctx.L.length) return false;
  const h = a.lineHashes;
  const n = fim - ini + 1;
  const HL = ctx.HL;
  if (n > 8) {
    return (
      h.length === 3 &&
      HL[ini - 1] === h[0] &&
      HL[fim - 1] === h[2] &&
      hashLinha(ctx.L.slice(ini, fim - 1).join('\n')) === h[1]
    );
  }
  if (h.length !== n) return false;
  for (let i = 0; i < n; i++) if (HL[ini - 1 + i] !== h[i]) return false;
  return true;
}

// Level 0 with that check: only the located marks whose lines no longer fit
// go through level 2.
export function reancorarDivergentes(marks, texto) {
  const ctx = contextoDe(texto);
  let orc = null;
  let divergentes = 0;
  let mudou = false;
  for (const m of marks) {
    if (!m || typeof m !== 'object' || m.orphan === true || conferirHashes(ctx, m)) continue;
    divergentes++;
    if (!orc) orc = orcamento();
    if (aplicar(ctx, m, nivel2(ctx, m, orc))) mudou = true;
  }
  return { divergentes, mudou, esgotado: !!orc && orc.esgotado };
}
