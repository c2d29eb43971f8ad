#!/usr/bin/env python3
"""Start-up: from exec to the window mapped, to the first paint of the page's
content, to a settled screen, with the peak PSS and CPU of the process tree,
for no file, a small text file, a 1 MiB Markdown file, a 10,000-line C++ file
and a 25 MiB log, beside mousepad opening the same files in the same run.

    bench/inicio.py [--runs N] [--files none,small,md,cpp,log] [NAME=BINARY ...]

Several builds can be given (e.g. antes=/tmp/old-kelvaro depois=build/kelvaro);
for each file their runs and mousepad's alternate (one run of each program in
turn, the warm-ups too), so that a load that comes and goes during the
measure falls on every side alike. Every file and program gets a fresh
temporary HOME and its own Xvfb (bench/janela.py); the large inputs come from
bench/entradas.py. The machine may be shared: the load average is printed
with the figures, and the ratios to mousepad are the numbers to compare
between runs.

With KELVARO_BENCH_SMOKE=1: one run, no warm-up, the small file only, no
mousepad; it shows that the measure still works, not how fast.

"First paint" here is the first screen on which the window below its menu bar
is not one uniform colour: the GTK menu bar alone does not count as content.
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile

import entradas
import janela

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(AQUI)
FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"

ARQUIVOS = {
    "none": None,
    "small": "pequeno.txt",
    "md": "doc-1mib.md",
    "cpp": "src-10k.cpp",
    "log": "log-25mib.log",
}

def texto_pequeno(caminho):
    linhas = ["Notas da reunião — linha %d: revisar o plano, medir de novo e anotar." % i for i in range(1, 41)]
    with open(caminho, "w", encoding="utf-8") as f:
        f.write("\n".join(linhas) + "\n")


def carga():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def medir(chave, programas, arquivo, a, resultados):
    """The runs of every program on one file, alternating: ours, the peer,
    ours, the peer..."""
    # The strip under the menu bar is left out of the first paint: a window
    # showing only its menu is not painted yet.
    corridas = janela.medir_alternados([("%s %s" % (nome, chave), argv, arquivo, None) for nome, argv in programas],
                                       rodadas=a.runs, aquecimento=a.warmup, menu=a.menu, limite=a.timeout,
                                       fotos=a.shots)
    with open(resultados, "a") as f:
        for rotulo, c in corridas.items():
            f.write(json.dumps({"label": rotulo, "runs": c}) + "\n")


def mediana(linha, chave):
    valores = [r[chave] for r in linha["runs"] if r.get(chave) is not None]
    return statistics.median(valores) if valores else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("programas", nargs="*", help="NAME=BINARY (default kelvaro=build/kelvaro)")
    ap.add_argument("-n", "--runs", type=int, default=1 if FUMACA else 5)
    ap.add_argument("--warmup", type=int, default=0 if FUMACA else 1)
    ap.add_argument("--files", default="small" if FUMACA else "none,small,md,cpp,log")
    ap.add_argument("--no-mousepad", action="store_true", default=FUMACA, help="leave the comparison out")
    ap.add_argument("--menu", type=int, default=40, help="height of the menu bar left out of the first paint, px")
    ap.add_argument("--timeout", type=float, default=240)
    ap.add_argument("--shots", help="save a PNG of each settled screen here")
    ap.add_argument("--out", help="folder for the inputs and the raw runs (default: a new temporary one)")
    a = ap.parse_args()

    programas = []
    for p in a.programas or ["kelvaro=" + os.path.join(RAIZ, "build", "kelvaro")]:
        nome, _, caminho = p.partition("=")
        if not caminho:
            nome, caminho = os.path.basename(p), p
        programas.append((nome, [os.path.realpath(caminho)]))
    if not a.no_mousepad:
        programas.append(("mousepad", ["mousepad"]))

    saida = a.out or tempfile.mkdtemp(prefix="kl-bench-inicio.")
    pasta = os.path.join(saida, "entradas")
    resultados = os.path.join(saida, "resultados.jsonl")
    chaves = [c.strip() for c in a.files.split(",") if c.strip()]
    grandes = [ARQUIVOS[c] for c in chaves if ARQUIVOS[c] in entradas.GERADORES]
    if grandes:
        entradas.escrever(pasta, grandes)
    os.makedirs(pasta, exist_ok=True)
    texto_pequeno(os.path.join(pasta, ARQUIVOS["small"]))

    cargas = [carga()]
    for chave in chaves:
        nome_arq = ARQUIVOS[chave]
        arquivo = os.path.join(pasta, nome_arq) if nome_arq else None
        medir(chave, programas, arquivo, a, resultados)
        cargas.append(carga())

    linhas = {}
    with open(resultados) as f:
        for l in f:
            d = json.loads(l)
            linhas[d["label"]] = d
    fmt = lambda v, u="s": "-" if v is None else ("%.3f" % v if u == "s" else "%.0f" % v)
    print("runs: %d per figure (medians); load average %s" % (a.runs, " → ".join(cargas)))
    print("%-6s %-10s %8s %8s %8s %7s %6s %9s %9s" % ("file", "program", "window", "paint", "settled", "PSS MiB",
                                                      "CPU s", "settled÷m", "window÷m"))
    for chave in chaves:
        m = linhas.get("mousepad %s" % chave)
        ms = mediana(m, "settled_s") if m else None
        mw = mediana(m, "window_s") if m else None
        for nome, _ in programas:
            l = linhas.get("%s %s" % (nome, chave))
            if not l:
                continue
            w, p, s = mediana(l, "window_s"), mediana(l, "first_paint_s"), mediana(l, "settled_s")
            razao = lambda v, r: "%.2f" % (v / r) if v and r else "-"
            notas = [r["note"] for r in l["runs"] if r.get("note")]
            print("%-6s %-10s %8s %8s %8s %7s %6s %9s %9s%s" % (
                chave, nome, fmt(w), fmt(p), fmt(s), fmt(mediana(l, "peak_pss_mib"), "MiB"),
                "%.2f" % mediana(l, "cpu_s") if mediana(l, "cpu_s") is not None else "-",
                razao(s, ms) if nome != "mousepad" else "", razao(w, mw) if nome != "mousepad" else "",
                ("  (" + "; ".join(notas) + ")") if notas else ""))
    if FUMACA and not a.out:
        shutil.rmtree(saida, ignore_errors=True)
    else:
        print("raw runs: %s" % resultados)
    if FUMACA:
        # A start that never showed or never settled is a broken measure.
        falhas = [n for l in linhas.values() for n in (r["note"] for r in l["runs"]) if n]
        if falhas:
            sys.exit("start-up measure failed: " + "; ".join(falhas))


if __name__ == "__main__":
    main()
