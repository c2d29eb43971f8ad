#!/usr/bin/env python3
"""Quick edit in the real program.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/edicao_bench.py build/kelvaro

From the click on Edit to a focused editor on a 10,000-line Python file, with
the editor component not yet loaded (cold) and already loaded (warm, another
file of the same size), the permission already given for the folder; and the
latency of a keystroke (real key events from xdotool, from the key-down to
the frame after the buffer changed) on that file. Times in ms. With
KELVARO_BENCH_SMOKE=1: files of 1,000 lines and 5 keys.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

from harness import Kelvaro, allow_editing, wait_for  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
LINHAS = 1000 if FUMACA else 10000
TECLAS = 5 if FUMACA else 40

DISPONIVEL = """
const done = arguments[arguments.length - 1];
__klModulo('edicao.js').then((e) => done(e.edicaoDisponivel()), () => done(false));
"""


def focar_janela(k):
    """Key events from xdotool go to the focused window; nothing focuses one
    under Xvfb."""
    janelas = k.windows("Kelvaro$")
    if janelas:
        subprocess.run(["xdotool", "windowfocus", "--sync", janelas[-1]], capture_output=True)

ENTRAR = """
const done = arguments[arguments.length - 1];
const nome = arguments[0];
const aba = [...document.querySelectorAll('#tabbar .tab')].find((e) => e.querySelector('.tab-name').textContent === nome);
aba.click();
const comeco = performance.now();
const pronto = () => {
  if (performance.now() - comeco > 10000) {
    done({ semBotao: true, acoes: (document.querySelector('.doc-actions') || {}).outerHTML,
      ativa: (document.querySelector('#tabbar .tab.is-active') || {}).textContent });
    return;
  }
  if (!document.getElementById('editBtn')) {
    requestAnimationFrame(pronto);
    return;
  }
  const t0 = performance.now();
  document.getElementById('editBtn').click();
  const olhar = () => {
    const f = document.activeElement;
    if (f && f.closest && f.closest('.cm-content')) {
      requestAnimationFrame(() => done(performance.now() - t0));
    } else if (performance.now() - t0 > 20000) {
      done({ falhou: true, nota: document.getElementById('klNote').textContent,
        botao: (document.getElementById('editBtn') || {}).outerHTML, foco: document.activeElement && document.activeElement.outerHTML.slice(0, 80) });
    } else {
      requestAnimationFrame(olhar);
    }
  };
  olhar();
};
requestAnimationFrame(pronto);
"""

OUVIR = """
window.__latencias = [];
const v = document.querySelector('#shell .cm-content');
v.addEventListener('keydown', (e) => {
  const t0 = e.timeStamp;
  requestAnimationFrame(() => requestAnimationFrame(() => window.__latencias.push(performance.now() - t0)));
}, true);
return true;
"""


def main():
    pasta = tempfile.mkdtemp(prefix="kl-bench-edit-")
    try:
        for nome in ("frio.py", "morno.py"):
            with open(os.path.join(pasta, nome), "w") as f:
                for i in range(1, LINHAS + 1):
                    f.write(f"def funcao_{i}(a, b):  # linha {i}\n" if i % 2 else f"    return a * {i} + b\n")
        k = Kelvaro(args=[pasta, "frio.py", "morno.py"], cwd=pasta, lang="en")
        try:
            wait_for(lambda: k.js("return document.querySelectorAll('#tabbar .tab').length") == 2, timeout=20,
                     what="tabs")
            wait_for(lambda: k.driver.execute_async_script(DISPONIVEL), what="edit mode available")
            # The folder is unlocked once, outside the measure; the editor
            # component stays unloaded.
            k.driver.execute_script("window.__VITRAL__.core.invoke('kl_edit_begin', arguments[0])",
                                    {"path": os.path.join(pasta, "frio.py"), "raiz": pasta})
            allow_editing(k)
            wait_for(lambda: "desbloqueado" in k.log(), what="unlock")
            k.invoke("kl_edit_end", {"path": os.path.join(pasta, "frio.py")})
            frio = k.driver.execute_async_script(ENTRAR, "frio.py")
            morno = k.driver.execute_async_script(ENTRAR, "morno.py")
            for r in (frio, morno):
                if isinstance(r, dict):
                    raise SystemExit("no editor: %r" % r)
            print(f"Edit to focused editor, {LINHAS:,} lines: cold {frio:.1f} ms, warm {morno:.1f} ms")

            k.js(OUVIR)
            focar_janela(k)
            subprocess.run(["xdotool", "key", "ctrl+End"], check=True)
            subprocess.run(["xdotool", "type", "--delay", "60", "x" * TECLAS], check=True)
            lat = wait_for(lambda: (lambda v: v if len(v) >= TECLAS else None)(k.js("return window.__latencias")),
                           timeout=20, what="keystrokes")
            lat = sorted(lat)
            print(f"keystroke to painted frame, {len(lat)} keys: median {lat[len(lat) // 2]:.1f} ms, "
                  f"p90 {lat[int(len(lat) * 0.9)]:.1f} ms, worst {lat[-1]:.1f} ms")
        finally:
            k.close()
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


if __name__ == "__main__":
    main()
