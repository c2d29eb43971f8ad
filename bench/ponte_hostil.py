#!/usr/bin/env python3
"""The host's main thread under hostile page calls, in the real program.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/ponte_hostil.py build/kelvaro

While each call below runs from the main window's page, a second window's
page calls the cheapest command in a loop: every answer comes back through the
host's main thread, so the longest wait between two answers is the longest the
main thread was held (the probe's own round trip, ~1 ms, included). Prints the
worst gap per call, in ms. With KELVARO_BENCH_SMOKE=1: only the three
calls that cost least to build.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

from harness import Kelvaro, wait_for  # noqa: E402
import test_ponte_carga as t  # noqa: E402

MIB = 1024 * 1024
FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
LEVES = ("kl_reveal_path, /d/.. x 200,000", "kl_set_dirty, deep path", "kl_draft_save, 25 MiB")


def chamadas(raiz):
    fundo = raiz + "/d/.." * 200000
    arquivo = raiz + "/a.txt"
    return [
        ("kl_stat, 300 MB path", "kl_stat", '{ path: "/" + "a".repeat(300e6) }'),
        ("kl_log, 50 MB", "kl_log", '{ level: "info", message: "x".repeat(50e6) }'),
        ("kl_reveal_path, /d/.. x 200,000", "kl_reveal_path", "{ path: %r }" % fundo),
        ("kl_draft_save, 100 MB (refused)", "kl_draft_save",
         '{ path: %r, texto: "x".repeat(100e6), base_hash: "", descartado: false }' % arquivo),
        ("kl_set_recent_files, 10,000 x 10 KB", "kl_set_recent_files",
         '{ paths: Array.from({ length: 10000 }, (_, i) => %r + "/" + i + "x".repeat(10240)) }' % raiz),
        ("kl_set_dirty, deep path", "kl_set_dirty", "{ path: %r, valor: false }" % fundo),
        ("kl_draft_save, 25 MiB", "kl_draft_save",
         '{ path: %r, texto: "x".repeat(%d), base_hash: "", descartado: false }' % (arquivo, 25 * MIB)),
        ("kl_diff, 25 MiB", "kl_diff", '{ path: %r, texto: "x".repeat(%d) }' % (arquivo, 25 * MIB)),
        ("plugin:event|emit, 30 MB", "plugin:event|emit", '{ event: "kl-carga", payload: "y".repeat(30e6) }'),
        ("kl_draft_save, 25 MiB of control characters", "kl_draft_save",
         '{ path: %r, texto: "\\u0001".repeat(%d), base_hash: "", descartado: false }' % (arquivo, 25 * MIB)),
    ]


def main():
    pasta = tempfile.mkdtemp(prefix="kl-bench-hostil-")
    with open(os.path.join(pasta, "a.txt"), "w") as f:
        f.write("a\n")
    try:
        k = Kelvaro(args=[pasta], cwd=pasta)
        k.driver.set_script_timeout(120)
        try:
            d = k.driver
            medidor = t.TravamentoTest()
            medidor.k = k
            medidor.principal = d.current_window_handle
            d.switch_to.new_window("window")
            medidor.sonda = d.current_window_handle
            wait_for(lambda: k.js("return window.__klBoot && window.__klBoot.fim"), what="the probe's page")
            d.switch_to.window(medidor.principal)
            for nome, cmd, receita in chamadas(pasta):
                if FUMACA and nome not in LEVES:
                    continue
                resposta, sonda = medidor.medir(cmd, receita)
                print(f"{nome:45s} worst gap {sonda['pior']:8.0f} ms   ({resposta[0]})", flush=True)
        finally:
            k.close()
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


if __name__ == "__main__":
    main()
