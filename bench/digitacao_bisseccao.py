#!/usr/bin/env python3
"""Typing in the program against the typing floor, with parts of the
program's page taken away one at a time: which part makes a key's frame late.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/digitacao_bisseccao.py build/kelvaro \\
        [--variants ours,floor,no-backdrop,...] [--accel off|on] [--runs N] [--keys N]

Each variant is the program in edit mode on the same 10,000-line Python file
(bench/pisos_bench.py's typing part), with a style sheet added to its page or
a script run in it after the editor opened; `floor` is bench/piso's bare page.
All stay open side by side, warmed up by the same prose, and type in turns
(bench/edicao_bench.py's measure: keys 60 ms apart, key to X damage, key-down
to the page's second frame, CPU per key). The variants change what the page
shows: they are for finding a cost, not for comparing looks. With
KELVARO_BENCH_SMOKE=1: 1,000 lines, 5 keys, one turn.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, AQUI)
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

import pisos_bench  # noqa: E402
from pisos_bench import Kelvaro, Piso, edicao_bench  # noqa: E402


def estilo(css):
    return ("const s = document.createElement('style'); s.className = 'kl-bissec'; s.textContent = %r;"
            " document.head.append(s); return true" % css)


TIRAR_ESTILOS = "for (const s of document.querySelectorAll('style.kl-bissec')) s.remove(); return true"


def ociosidade(a, nomes, extra):
    """The CPU share of the program's processes, left alone in edit mode with
    each variant's style sheet in turn, in one program."""
    pasta = tempfile.mkdtemp(prefix="kl-bench-bissec-")
    k = None
    try:
        edicao_bench.escrever_python(os.path.join(pasta, "frio.py"))
        k = Kelvaro(args=[pasta, "frio.py"], cwd=pasta, lang="en", before_start=pisos_bench.com_ambiente(extra))
        edicao_bench.preparar(k, pasta, ["frio.py"])
        r = k.driver.execute_async_script(edicao_bench.ENTRAR, "frio.py")
        if isinstance(r, dict):
            raise SystemExit("no editor in the program: %r" % r)
        edicao_bench.focar_janela(k)
        for _ in range(a.runs):
            for v in nomes:
                if v == "floor" or (v in VARIANTES and VARIANTES[v] and not VARIANTES[v].startswith("const s")):
                    continue
                k.js(TIRAR_ESTILOS)
                script = estilo(v[4:]) if v.startswith("css:") else VARIANTES[v]
                if script:
                    k.js(script)
                espera, calmo, parcela = edicao_bench.sossegar(k.pid(), 8)
                antes = sum(t for _, t in edicao_bench.cpu_por_processo(k.pid()).values())
                time.sleep(5)
                depois = sum(t for _, t in edicao_bench.cpu_por_processo(k.pid()).values())
                print("idle, accel %s, %-30s %5.1f%% of a CPU (settled: %s); load %s" % (
                    a.accel, v[:30], (depois - antes) / 5 * 100, calmo, pisos_bench.carga()), flush=True)
    finally:
        if k:
            pisos_bench.fechar(k)
        shutil.rmtree(pasta, ignore_errors=True)


# What each variant takes from the program's page.
VARIANTES = {
    "ours": None,
    "no-backdrop": estilo("*, *::before, *::after { -webkit-backdrop-filter: none !important;"
                          " backdrop-filter: none !important; }"),
    "no-background": estilo(".glow, body::before { display: none !important; }"),
    "no-chrome": estilo(".header, .tabbar, .tree, .outline, .side-handle, .kl-note, .glow, body::before"
                        " { display: none !important; }"),
    "no-doc-meta": estilo(".doc-meta { display: none !important; }"),
    "no-outline-ring": estilo(".shell .cm-editor.cm-focused { outline: none !important; }"),
    "no-zoom": estilo(".shell .cm-editor { zoom: 1 !important; }"),
    "no-radius": estilo(".shell .cm-editor, .shell .cm-gutters { border-radius: 0 !important; }"),
    "no-animations": estilo("*, *::before, *::after { animation: none !important; transition: none !important; }"),
    # The document's rendered parts that stay in the page beside the editor.
    "only-editor": """
const ed = document.querySelector('#shell .cm-editor');
for (const el of document.querySelectorAll('#shell > *')) if (!el.contains(ed)) el.style.display = 'none';
return document.querySelectorAll('*').length;
""",
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kelvaro")
    ap.add_argument("--variants", default="ours,floor,no-backdrop,no-background")
    ap.add_argument("--accel", default="off")
    ap.add_argument("-n", "--runs", type=int, default=3)
    ap.add_argument("--keys", type=int, default=60)
    ap.add_argument("--idle", action="store_true", help="the CPU of the program left alone, per variant")
    a = ap.parse_args()
    if pisos_bench.FUMACA:
        a.runs, a.keys = 1, 5
    pasta_bin = os.path.dirname(os.path.realpath(a.kelvaro))
    piso_bin = os.path.join(pasta_bin, "bench_piso")
    extra = {"LD_PRELOAD": os.path.join(pasta_bin, "bench_acelerar.so")} if a.accel == "on" else {}
    # A variant of style rules holds commas: then "|" separates the variants.
    nomes = [v.strip() for v in a.variants.split("|" if "|" in a.variants else ",") if v.strip()]
    for v in nomes:
        if v != "floor" and v not in VARIANTES and not v.startswith("css:"):
            sys.exit("unknown variant %s (known: floor, %s, css:RULES)" % (v, ", ".join(VARIANTES)))
    if a.idle:
        ociosidade(a, nomes, extra)
        return
    falhou = False
    pasta = tempfile.mkdtemp(prefix="kl-bench-bissec-")
    lados = []
    lang = None
    try:
        arquivos_do_piso = pisos_bench.pasta_do_piso(
            os.path.join(pasta, "piso"),
            {"pagina.html": "pagina.html", "piso-editor.js": "piso-editor.js", "piso.css": "piso.css"})
        for i, v in enumerate(nomes):
            sub = os.path.join(pasta, "v%d" % i)
            os.makedirs(sub)
            edicao_bench.escrever_python(os.path.join(sub, "frio.py"))
            if v == "floor":
                if lang is None:
                    sys.exit("name a variant of the program before the floor")
                with open(os.path.join(sub, "frio.py")) as f:
                    texto = f.read()
                p = Piso(piso_bin, arquivos_do_piso, "pagina.html", before_start=pisos_bench.com_ambiente(extra))
                lados.append([v, p, pisos_bench.TITULO_DO_PISO, None, None])
                linhas = p.driver.execute_async_script(pisos_bench.CRIAR_EDITOR, "frio.py", lang, texto)
                if not isinstance(linhas, int):
                    raise SystemExit("no editor in the floor: %r" % linhas)
                continue
            k = Kelvaro(args=[sub, "frio.py"], cwd=sub, lang="en", before_start=pisos_bench.com_ambiente(extra))
            lados.append([v, k, "Kelvaro$", None, None])
            edicao_bench.preparar(k, sub, ["frio.py"])
            r = k.driver.execute_async_script(edicao_bench.ENTRAR, "frio.py")
            if isinstance(r, dict):
                raise SystemExit("no editor in the program (%s): %r" % (v, r))
            if lang is None:
                lang = k.driver.execute_async_script(pisos_bench.LINGUAGEM_DA_ABA, "frio.py")
            script = estilo(v[4:]) if v.startswith("css:") else VARIANTES[v]
            if script:
                print("%s: %r" % (v, k.js(script)), flush=True)
        for lado in lados:
            lado[3], lado[4] = pisos_bench.aquecer(lado[1], lado[2])
        medidas = {v: {"lat": [], "tela": [], "cpu": [], "web": [], "falhas": []} for v in nomes}
        for rodada in range(a.runs):
            for v, k, titulo, pagina, teclado in lados:
                edicao_bench.focar_janela(k, titulo)
                r = edicao_bench.medir(k, pagina, teclado, k.pid(), "x", a.keys)
                m = medidas[v]
                if "falha" in r:
                    falhou = True
                    m["falhas"].append(r["falha"])
                    print("turn %d, %s: %s" % (rodada, v, r["falha"]), flush=True)
                    continue
                m["lat"].extend(r["latencias"])
                m["tela"].extend(r["tela"])
                m["cpu"].append(r["cpu"])
                m["web"].append(sum(t for n, t in r["partes"].items() if pisos_bench.eh_web(n)))
                print("turn %d, %s: frame median %.1f, damage median %.1f, CPU %.1f ms/key; load %s" % (
                    rodada, v, r["pagina_mediana"], r["mediana"], r["cpu"], pisos_bench.carga()), flush=True)
    finally:
        for _, k, _, _, teclado in lados:
            if teclado:
                teclado.fechar()
            pisos_bench.fechar(k)
        shutil.rmtree(pasta, ignore_errors=True)
    p = pisos_bench.percentil
    print("\n%-40s %8s %8s %8s %8s %8s %8s" % ("variant (accel %s)" % a.accel, "frame50", "frame95", "damage50",
                                               "damage95", "cpu", "cpu web"))
    f = lambda x: "-" if x is None else "%.1f" % x
    for v in nomes:
        m = medidas[v]
        print("%-40s %8s %8s %8s %8s %8s %8s" % (v[:40], f(p(m["lat"], 50)), f(p(m["lat"], 95)), f(p(m["tela"], 50)),
                                                 f(p(m["tela"], 95)), f(pisos_bench.mediana(m["cpu"])),
                                                 f(pisos_bench.mediana(m["web"]))))
    print("load average %s" % pisos_bench.carga())
    if falhou:
        sys.exit("typing bisection: a turn could not be measured")


if __name__ == "__main__":
    main()
