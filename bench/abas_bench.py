#!/usr/bin/env python3
"""Switching tabs in the real program.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/abas_bench.py build/kelvaro [RODADAS]

Six tabs open, as a reader keeps them: a C++ header of 6,000 lines (about
210 KB), the Markdown of 1 MiB of bench/entradas.py and four small texts; a reader left
each long document in its middle, unless the switch says "from its top".
Each switch is timed from activateTabById to the first painted screen of the
new tab (two animation frames later: the first frame paints it, the second
starts after that paint) and to the settled screen (nothing of the view left
to lay out or colour, then two frames). The switches: to the header and to the
Markdown from a small text, with their rendered document kept aside (the
render cache) and without it (rendered again, from its top and from the
middle); from each of the two back to a
small text, once the view settled and right after its first screen; and from
one small text to another. Medians of several runs, in milliseconds, beside
the machine's load, and each as a ratio to the same page's bare layout of
10,000 plain divs (as bench/render_bench.py measures it), so figures from
different machines can be read side by side. Then the memory kept documents
cost: a second program with several long tabs open (copies of the header and
of the Markdown), each shown, left in its middle for a small text, and the
PSS of the program's processes once it settled. With KELVARO_BENCH_SMOKE=1: a
Markdown of 128 KiB, a header of 600 lines, one run, two copies of each.
"""
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

from harness import Kelvaro, wait_for  # noqa: E402
import entradas  # noqa: E402
import janela  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
MD = "doc-128kib.md" if FUMACA else "doc-1mib.md"
CABECALHO = "tabela.hpp"
LINHAS_DO_CABECALHO = 600 if FUMACA else 6000
PEQUENOS = ["leia-me.txt", "notas.txt", "lista.txt", "anotacoes.txt"]


def cabecalho(r, linhas):
    """A header as libraries write them: include guard, a class per block
    with documented declarations and short inline bodies (about 35 bytes a
    line, as the reported 210 KB of 6,000 lines)."""
    p = entradas.PALAVRAS
    saida = ["#pragma once", "", "#include <cstddef>", "#include <string>", "#include <vector>", "",
             "namespace tabela {", ""]
    n = 0
    while len(saida) < linhas - 1:
        n += 1
        classe = "%s_%d" % (r.choice(p).capitalize(), n)
        saida.append("/// %s" % entradas.frase(r, 6, 14))
        saida.append("class %s {" % classe)
        saida.append(" public:")
        saida.append("  explicit %s(int v) : v_(v) {}" % classe)
        for _ in range(r.randint(3, 7)):
            nome = r.choice(p)
            saida.append("  // %s" % entradas.frase(r, 4, 8))
            saida.append("  int %s(int x) const noexcept { return v_ * %d + x; }" % (nome, r.randint(2, 99)))
        saida.append("  std::string nome() const;")
        saida.append(" private:")
        saida.append("  int v_ = 0;")
        saida.append("};")
        saida.append("")
    saida = saida[:linhas - 1] + ["}  // namespace tabela"]
    return ("\n".join(saida) + "\n").encode()


def pequeno(r, i):
    return ("\n".join(entradas.frase(r) for _ in range(20 + 5 * i)) + "\n").encode()


def escrever_entradas(pasta):
    entradas.escrever(pasta, [MD])
    with open(os.path.join(pasta, CABECALHO), "wb") as f:
        f.write(cabecalho(random.Random(CABECALHO), LINHAS_DO_CABECALHO))
    for i, nome in enumerate(PEQUENOS):
        with open(os.path.join(pasta, nome), "wb") as f:
            f.write(pequeno(random.Random(nome), i))


# One switch: optionally a tab shown first (and left to settle, or not), its
# cache dropped or kept, then the measured activation. `quadros` waits for two
# frames; `assentado` for the view's deferred work (the hidden part of a long
# document, its colouring in slices) to end, then two frames.
TROCAR = """
const done = arguments[arguments.length - 1];
const [origem, destino, esperarOrigem, semCache, rolarOrigem, topoDoDestino] = arguments;
Promise.all([__klModulo('estado.js'), __klModulo('abas.js'), __klModulo('primeira-tela.js')])
    .then(async ([estado, abas, primeira]) => {
  const aba = (nome) => estado.tabs.find((t) => t.name === nome);
  const quadros = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const assentado = async () => {
    for (let i = 0; i < 2000 && (primeira.haAdiados() || primeira.haFatias()); i++) {
      await new Promise((r) => requestAnimationFrame(r));
    }
    await quadros();
  };
  const de = aba(origem), para = aba(destino);
  if (!de || !para) return done({ erro: 'no tab ' + (de ? destino : origem) });
  if (!esperarOrigem) {
    // The origin rendered afresh from its top, left after its first frame.
    abas.activateTabById(para.id);
    await assentado();
    estado.invalidarRenderCache(de);
    de.scrollTop = 0;
  }
  abas.activateTabById(de.id);
  if (esperarOrigem) await assentado(); else await quadros();
  if (rolarOrigem !== null) {
    const quadro = document.getElementById('scroller');
    quadro.scrollTo({ top: (quadro.scrollHeight - quadro.clientHeight) * rolarOrigem, behavior: 'instant' });
    await assentado();
  }
  if (semCache) estado.invalidarRenderCache(para);
  if (topoDoDestino) para.scrollTop = 0;
  const emCache = !!para.domCache;
  const t0 = performance.now();
  abas.activateTabById(para.id);
  const js = performance.now() - t0;
  await quadros();
  const tela = performance.now() - t0;
  await assentado();
  const fim = performance.now() - t0;
  done({ js, tela, fim, emCache, ativa: estado.currentDoc === para });
}).catch((e) => done({ erro: String(e && e.stack || e) }));
"""

# How fast this machine lays out text at all, measured in the document area
# exactly as bench/render_bench.py does (after the switches: it replaces the
# document on screen).
PISO = """
const shell = document.getElementById('shell');
const html = Array.from({ length: 10000 }, (_, i) => '<div>line ' + i + ' of some text</div>').join('');
shell.innerHTML = ''; void shell.offsetHeight;
const t = performance.now(); shell.innerHTML = html; void shell.offsetHeight;
return performance.now() - t;
"""

# (label, origin, destination, wait for the origin to settle, drop the
# destination's cache first, where the reader is in the origin (a fraction of
# its height, or None to leave it), show the destination from its top). A
# reader is somewhere in the middle of a long document when leaving it.
MEIO = 0.4
TROCAS = [
    ("small -> header, cached", PEQUENOS[0], CABECALHO, True, False, None, False),
    ("small -> header, rendered", PEQUENOS[0], CABECALHO, True, True, None, True),
    ("small -> header, rendered, mid", PEQUENOS[0], CABECALHO, True, True, None, False),
    ("small -> Markdown, cached", PEQUENOS[0], MD, True, False, None, False),
    ("small -> Markdown, rendered", PEQUENOS[0], MD, True, True, None, True),
    ("small -> Markdown, rendered, mid", PEQUENOS[0], MD, True, True, None, False),
    ("header -> small", CABECALHO, PEQUENOS[1], True, False, MEIO, False),
    ("Markdown -> small", MD, PEQUENOS[1], True, False, MEIO, False),
    ("header -> small, unsettled", CABECALHO, PEQUENOS[2], False, True, None, True),
    ("Markdown -> small, unsettled", MD, PEQUENOS[2], False, True, None, True),
    ("small -> small", PEQUENOS[2], PEQUENOS[3], True, False, None, False),
]


def esperar_abertos(k, n, prazo=120):
    """Until the program has `n` tabs and shows one."""
    wait_for(lambda: k.driver.execute_async_script(
        "const d = arguments[arguments.length - 1];"
        "__klModulo('estado.js').then(m => d(m.tabs.length === arguments[0] && !!m.currentDoc))",
        n), timeout=prazo, what="every file open")


def mediana(xs):
    return statistics.median(xs) if xs else float("nan")


def rodadas():
    # Read here, not on import: the floors benchmark imports this module with
    # arguments of its own.
    return 1 if FUMACA else int(sys.argv[2]) if len(sys.argv) > 2 else 7


# Copies of each long document in the memory measure.
COPIAS = 2 if FUMACA else 4


def memoria(pasta):
    """PSS (MiB) of a program holding COPIAS copies of each long document,
    each shown and left in its middle, the last tab shown a small text."""
    longos = []
    for i in range(COPIAS):
        for original in (MD, CABECALHO):
            base, ext = os.path.splitext(original)
            copia = "%s-%d%s" % (base, i, ext)
            shutil.copy(os.path.join(pasta, original), os.path.join(pasta, copia))
            longos.append(copia)
    nomes = longos + [PEQUENOS[0]]
    k = Kelvaro(args=nomes, cwd=pasta)
    try:
        k.driver.set_script_timeout(240)
        esperar_abertos(k, len(nomes), 240)
        for nome in longos:
            r = k.driver.execute_async_script(TROCAR, nome, PEQUENOS[0], True, False, MEIO, False)
            if "erro" in r:
                raise SystemExit("memory: %s" % r["erro"])
        time.sleep(2)
        pid = k.pid()
        amostras = []
        for _ in range(3):
            amostras.append(janela.pss_da_arvore(pid))
            time.sleep(0.5)
        return len(longos), mediana(amostras)
    finally:
        k.close()


def main():
    voltas = rodadas()
    pasta = tempfile.mkdtemp(prefix="kl-bench-abas-")
    try:
        escrever_entradas(pasta)
        nomes = [CABECALHO, MD] + PEQUENOS
        k = Kelvaro(args=nomes, cwd=pasta)
        try:
            k.driver.set_script_timeout(120)
            esperar_abertos(k, len(nomes))
            # The cached variant needs its tab shown before: the first run of
            # each switch warms the page and is not counted.
            medidas = {rotulo: [] for rotulo, *_ in TROCAS}
            falhas = 0
            for rodada in range(voltas + (0 if FUMACA else 1)):
                for rotulo, origem, destino, esperar, sem_cache, rolar, do_topo in TROCAS:
                    # The destination is left first, where a reader would be.
                    k.driver.execute_async_script(TROCAR, destino, origem, True, False,
                                                  None if do_topo else MEIO, False)
                    r = k.driver.execute_async_script(TROCAR, origem, destino, esperar, sem_cache, rolar, do_topo)
                    if "erro" in r or not r["ativa"] or r["emCache"] == sem_cache:
                        print(f"{rotulo}: {r}")
                        falhas += 1
                        continue
                    if rodada > 0 or FUMACA:
                        medidas[rotulo].append(r)
            pisos = [k.js(PISO) for _ in range(5)]
        finally:
            k.close()
        n_longos, pss = memoria(pasta)
    finally:
        shutil.rmtree(pasta, ignore_errors=True)

    piso = mediana(pisos)
    carga = " ".join("%.2f" % v for v in os.getloadavg())
    print(f"tab switches, {voltas} run(s), medians; load average {carga}")
    print(f"machine: 10,000 plain divs inserted and laid out in {piso:.1f} ms (median of {len(pisos)})")
    print(f"{'':32s} {'script':>8s} {'first screen':>14s} {'(ratio)':>8s} {'settled':>9s} {'(ratio)':>8s}")
    for rotulo, *_ in TROCAS:
        ms = medidas[rotulo]
        if not ms:
            continue
        js, tela, fim = (mediana([m[c] for m in ms]) for c in ("js", "tela", "fim"))
        print(f"{rotulo:32s} {js:7.1f}  {tela:10.1f} ms {tela / piso:7.2f}x {fim:7.1f} ms {fim / piso:7.2f}x")
    print(f"memory: {n_longos} long tabs each shown and left, then a small one: PSS {pss:.0f} MiB "
          f"(the program's processes)")
    if falhas:
        sys.exit("tab switch benchmark: %d switch(es) failed" % falhas)


if __name__ == "__main__":
    main()
