// Re-anchoring 200 marks on a 10,000-line file after an edit, against the
// 1500 ms budget of one run. Three runs: a reload that inserts lines near the
// top (level 1, the line diff carries every mark), a reload that rewrites a
// line inside every twentieth mark (those go to level 2), and a load whose
// stored text differs everywhere a little (every mark through level 2).
// With KELVARO_BENCH_SMOKE=1 each runs once and the budget is not judged: the
// smoke shows the measure still runs, on whatever machine.
import { criarAncora } from '../app/bibliotecas/ancoras.js';
import { reancorarLista, reancorarTodas, ORCAMENTO_REANCORAGEM_MS } from '../app/bibliotecas/reancorar.js';

const PALAVRAS = ['render', 'tab', 'anchor', 'width', 'queue', 'parse', 'flush', 'vector', 'limit', 'token', 'sort', 'frame', 'mark', 'line', 'diff', 'hash'];
let semente = 11;
function rnd(n) {
  semente = (semente * 1103515245 + 12345) & 0x7fffffff;
  return semente % n;
}
const p = () => PALAVRAS[rnd(PALAVRAS.length)];
const linhas = Array.from({ length: 10000 }, (_, i) =>
  i % 7 === 0 ? '' : `    ${p()}_${rnd(1000)}(${p()}.${p()}, ${rnd(100)}); // ${p()} ${p()} ${p()}`,
);
const texto = linhas.join('\n');

function marcas() {
  return Array.from({ length: 200 }, (_, i) => {
    const ini = 20 + i * 49;
    const fim = ini + (i % 3 === 0 ? 11 : 2);
    return { id: 'm' + i, created: 't', updated: 't', anchor: criarAncora(texto, ini, fim), note: 'nota', suggestion: null, orphan: false };
  });
}

const FUMACA = process.env.KELVARO_BENCH_SMOKE === '1';
const RODADAS = FUMACA ? 1 : 5;

function medir(nome, fn) {
  const vezes = [];
  let r;
  for (let i = 0; i < RODADAS; i++) {
    const t0 = performance.now();
    r = fn();
    vezes.push(performance.now() - t0);
  }
  vezes.sort((a, b) => a - b);
  const mediana = vezes[RODADAS >> 1];
  const ok = mediana < ORCAMENTO_REANCORAGEM_MS && !r.esgotado;
  console.log(`${nome}: median ${mediana.toFixed(1)} ms (best ${vezes[0].toFixed(1)}, worst ${vezes[RODADAS - 1].toFixed(1)}), budget ${ORCAMENTO_REANCORAGEM_MS} ms ${ok ? 'ok' : 'EXCEEDED'}`);
  return ok || FUMACA;
}

const inserido = ['// novo', '// novo 2', ...linhas].join('\n');
const dentro = linhas.map((l, i) => ((i - 21) % 980 === 0 ? l + ' // editada' : l)).join('\n');
const espalhado = linhas.map((l, i) => (i % 3 === 0 ? l.replace('(', '[') : l)).join('\n');

let tudoOk = true;
tudoOk = medir('level 1, lines inserted at the top', () => reancorarLista(marcas(), texto, inserido)) && tudoOk;
tudoOk = medir('level 1, one line edited in every 20th mark', () => reancorarLista(marcas(), texto, dentro)) && tudoOk;
tudoOk = medir('level 2, every mark on loading a changed text', () => reancorarTodas(marcas(), espalhado)) && tudoOk;
process.exitCode = tudoOk ? 0 : 1;
