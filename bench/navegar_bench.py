#!/usr/bin/env python3
"""Find and name search in the real program.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/navegar_bench.py build/kelvaro

Find: a source file of 10,000 lines in which a word appears 2,000 times;
from the key that starts the search (Enter in the find field) to the frame
that paints the highlighted hits, and the search alone. Name search:
kl_search_names over a folder of 20,000 files, whose walk has a 400 ms
budget. Prints the first run and the best of the next ones, in ms. With
KELVARO_BENCH_SMOKE=1: one run on 1,000 lines and 1,000 files.
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

from harness import Kelvaro, wait_for  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
RODADAS = 1 if FUMACA else 5
ENTRADAS = 1000 if FUMACA else 20000
LINHAS = 1000 if FUMACA else 10000


def melhor(tempos):
    """The best run after the first, which alone pays for warming up."""
    return min(tempos[1:] or tempos)

BUSCAR = """
const done = arguments[arguments.length - 1];
const termo = arguments[0];
__klModulo('find.js').then((f) => {
  f.closeFind();
  f.openFind();
  const campo = document.getElementById('findInput');
  campo.value = termo;
  const t0 = performance.now();
  campo.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  const busca = performance.now() - t0;
  const pintado = CSS.highlights.has('kl-hit');
  requestAnimationFrame(() => requestAnimationFrame(() => done({
    busca, quadro: performance.now() - t0, total: f.findTotal, guardados: f.findRanges.length, pintado })));
});
"""


def main():
    pasta = tempfile.mkdtemp(prefix="kl-bench-nav-")
    try:
        fonte = os.path.join(pasta, "grande.c")
        with open(fonte, "w") as f:
            for i in range(1, LINHAS + 1):
                f.write(f"int valor_{i} = {i};{' /* alvo */' if i % 5 == 0 else ''}\n")
        muitos = os.path.join(pasta, "muitos")
        os.makedirs(muitos)
        for i in range(ENTRADAS):
            open(os.path.join(muitos, f"arquivo-{i:05d}.txt"), "w").close()

        k = Kelvaro(args=[fonte, muitos], lang="en")
        try:
            wait_for(lambda: k.js("return document.querySelectorAll('#shell .code-line').length") == LINHAS,
                     timeout=30, what="the document")
            achados = [k.driver.execute_async_script(BUSCAR, "alvo") for _ in range(RODADAS)]
            primeiro = achados[0]
            print(f"find {LINHAS:,} lines, {primeiro['total']} hits ({primeiro['guardados']} highlighted, "
                  f"painted {primeiro['pintado']}): keystroke to painted frame first {primeiro['quadro']:.1f} ms, "
                  f"best {melhor([a['quadro'] for a in achados]):.1f} ms; search alone first "
                  f"{primeiro['busca']:.1f} ms, best {melhor([a['busca'] for a in achados]):.1f} ms")
            if not primeiro["total"]:
                raise SystemExit("find found nothing")

            tempos = []
            resposta = None
            for _ in range(RODADAS):
                t0 = time.perf_counter()
                estado, resposta = k.invoke("kl_search_names", {
                    "roots": [muitos], "term": f"arquivo-{(ENTRADAS - 1) // 10:04d}", "blocked": [], "cap": 50})
                tempos.append((time.perf_counter() - t0) * 1000)
                assert estado == "ok", resposta
            print(f"name search over {ENTRADAS:,} entries: first {tempos[0]:.1f} ms, best {melhor(tempos):.1f} ms "
                  f"(budget 400 ms; total {resposta['total']}, truncated {resposta['truncado']})")
        finally:
            k.close()
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


if __name__ == "__main__":
    main()
