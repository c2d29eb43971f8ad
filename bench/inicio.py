#!/usr/bin/env python3
"""Start-up: from exec to the window mapped, to the first paint of the page's
content, to a settled screen, with the peak PSS and CPU of the process tree,
for no file, a small text file, a 1 MiB Markdown file, a 10,000-line C++ file
and a 25 MiB log, beside mousepad opening the same files in the same run.

    bench/inicio.py [--runs N] [--files none,small,md,cpp,log] [NAME=BINARY ...]

Several builds can be given (e.g. antes=/tmp/old-kelvaro depois=build/kelvaro)
and are measured one after the other for each file, with mousepad last, so
that a before/after comparison shares the machine's load. Every run has a
fresh temporary HOME and its own Xvfb (../shared/tools/time-to-window.py).
The machine may be shared: the load average is printed with the figures, and
the ratios to mousepad are the numbers to compare between runs.

"First paint" here is the first screen on which the window below its menu bar
is not one uniform colour: the GTK menu bar alone does not count as content.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(AQUI)
FERRAMENTAS = os.environ.get("KL_TOOLS", os.path.join(RAIZ, "..", "shared", "tools"))
if not os.path.isdir(FERRAMENTAS):
    FERRAMENTAS = os.path.join(RAIZ, "..", "..", "shared", "tools")

ARQUIVOS = {
    "none": None,
    "small": "pequeno.txt",
    "md": "doc-1mib.md",
    "cpp": "src-10k.cpp",
    "log": "log-25mib.log",
}

# Runs the shared measuring tool with its blank test limited to the part of
# each window below the menu bar, so a window showing only its menu counts as
# not painted yet.
ENVOLTORIO = r"""
import importlib.util, sys
carregador = importlib.util.spec_from_file_location("ttw", sys.argv[1])
ttw = importlib.util.module_from_spec(carregador)
carregador.loader.exec_module(ttw)
topo = int(sys.argv[2])
original = ttw.blank_region
def abaixo_do_menu(img, bpl, rect, bypp=4):
    x, y, w, h = rect
    return original(img, bpl, (x, y + topo, w, h - topo), bypp)
ttw.blank_region = abaixo_do_menu
sys.argv = [sys.argv[1]] + sys.argv[3:]
sys.exit(ttw.main())
"""


def texto_pequeno(caminho):
    linhas = ["Notas da reunião — linha %d: revisar o plano, medir de novo e anotar." % i for i in range(1, 41)]
    with open(caminho, "w", encoding="utf-8") as f:
        f.write("\n".join(linhas) + "\n")


def carga():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def medir(rotulo, argv, arquivo, a, resultados):
    cmd = [sys.executable, "-c", ENVOLTORIO, os.path.join(FERRAMENTAS, "time-to-window.py"), str(a.menu),
           "-q", "--settle", "--runs", str(a.runs), "--warmup", "1", "--label", rotulo,
           "--settle-timeout", str(a.timeout), "--json", resultados]
    if a.shots:
        cmd += ["--shots", a.shots]
    if arquivo:
        cmd += ["--file", arquivo]
    cmd += ["--"] + argv
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def mediana(linha, chave):
    valores = [r[chave] for r in linha["runs"] if r.get(chave) is not None]
    return statistics.median(valores) if valores else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("programas", nargs="*", help="NAME=BINARY (default kelvaro=build/kelvaro)")
    ap.add_argument("-n", "--runs", type=int, default=5)
    ap.add_argument("--files", default="none,small,md,cpp,log")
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
    programas.append(("mousepad", ["mousepad"]))

    saida = a.out or tempfile.mkdtemp(prefix="kl-bench-inicio.")
    entradas = os.path.join(saida, "entradas")
    resultados = os.path.join(saida, "resultados.jsonl")
    subprocess.run([sys.executable, os.path.join(FERRAMENTAS, "make-inputs.py"), entradas],
                   check=True, stdout=subprocess.DEVNULL)
    texto_pequeno(os.path.join(entradas, ARQUIVOS["small"]))

    cargas = [carga()]
    chaves = [c.strip() for c in a.files.split(",") if c.strip()]
    for chave in chaves:
        nome_arq = ARQUIVOS[chave]
        arquivo = os.path.join(entradas, nome_arq) if nome_arq else None
        for nome, argv in programas:
            medir("%s %s" % (nome, chave), argv, arquivo, a, resultados)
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
    print("raw runs: %s" % resultados)


if __name__ == "__main__":
    main()
