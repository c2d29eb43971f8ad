#!/usr/bin/env python3
"""Quick edit in the real program.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/edicao_bench.py build/kelvaro

From the click on Edit to a focused editor on a 10,000-line Python file, on
the first entry of the window (cold: no editor made in it yet, its
component loaded by the page while idle, or not yet, which the line says) and
on the next (warm, another file of the same size), the permission already
given for the folder; and the
latency of a keystroke (real key events from xdotool, from the key-down to
the frame after the buffer changed) on that file, keys 60 ms apart as a
typist's, with the CPU each key costs across the program's processes (the
program and its web engine's processes: user and system time from /proc, over
the typing, divided by the keys). The keys are measured twice: the first ones
typed after the editor opened, and the same number again after a few hundred
more keys of prose (words, line breaks) typed unmeasured. The engine compiles
the typing path's code in tiers as it grows hot, and on the first keys that
compilation is a large part of the CPU; the second figure is a typist's
steady pace. Times in ms, with the machine's load. With
KELVARO_BENCH_SMOKE=1: files of 1,000 lines and 5 keys.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

from harness import Kelvaro, allow_editing, wait_for  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
LINHAS = 1000 if FUMACA else 10000
TECLAS = 5 if FUMACA else 100
INTERVALO_MS = 60
# About three hundred keys of prose between the two measures.
AQUECIMENTO = ["the quick brown fox jumps over the lazy dog", "while the typist keeps on typing"] * (1 if FUMACA else 4)

DISPONIVEL = """
const done = arguments[arguments.length - 1];
__klModulo('edicao.js').then((e) => done(e.edicaoDisponivel()), () => done(false));
"""

CARREGADO = """
const done = arguments[arguments.length - 1];
__klModulo('edicao-editor.js').then((e) => done(e.cmPronto()), () => done(false));
"""


def arvore(raiz):
    """The process `raiz` and all its descendants (the web engine's processes
    are started by the program, some through a sandbox launcher)."""
    filhos = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        filhos.setdefault(int(campos[1]), []).append(int(d))
    r, fila = [], [raiz]
    while fila:
        p = fila.pop()
        r.append(p)
        fila.extend(filhos.get(p, []))
    return r


def cpu_por_processo(raiz):
    """utime + stime in seconds of each process of the tree, by pid and name.
    The children that ended are counted in their parent's cutime, which a
    process tree that lives through the typing does not need."""
    tique = os.sysconf("SC_CLK_TCK")
    r = {}
    for p in arvore(raiz):
        try:
            with open(f"/proc/{p}/stat") as f:
                texto = f.read()
        except OSError:
            continue
        nome = texto[texto.index("(") + 1:texto.rindex(")")]
        campos = texto.rsplit(")", 1)[1].split()
        r[p] = (nome, (int(campos[11]) + int(campos[12])) / tique)
    return r


def sossegar(raiz, teto):
    """Waits, up to `teto` seconds, until the program's processes use under a
    tenth of a CPU over a second: the entry into edit mode leaves work behind
    (the language's parse, the engine's compilers and collector) that is not
    the typing's. Returns the seconds waited."""
    comeco = time.monotonic()
    antes = sum(t for _, t in cpu_por_processo(raiz).values())
    while time.monotonic() - comeco < teto:
        time.sleep(1)
        agora = sum(t for _, t in cpu_por_processo(raiz).values())
        if agora - antes < 0.1:
            break
        antes = agora
    return time.monotonic() - comeco


def carga():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def percentil(ordenados, q):
    """The nearest-rank percentile of a sorted list."""
    i = max(0, min(len(ordenados) - 1, -(-len(ordenados) * q // 100) - 1))
    return ordenados[int(i)]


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

ESPERAR = """
const done = arguments[arguments.length - 1];
const n = arguments[0], comeco = performance.now();
const olhar = () => {
  if (window.__latencias.length >= n) done(window.__latencias);
  else if (performance.now() - comeco > 25000) done(null);
  else setTimeout(olhar, 250);
};
olhar();
"""


def medir(k, raiz, quando):
    """Types TECLAS keys once the program has settled; prints their
    key-to-frame latencies and the CPU they cost."""
    espera = sossegar(raiz, 3 if FUMACA else 30)
    k.js("window.__latencias = []")
    antes = cpu_por_processo(raiz)
    subprocess.run(["xdotool", "type", "--delay", str(INTERVALO_MS), "x" * TECLAS], check=True)
    # One wait on the page rather than polls, which would cost the
    # processes under measure their own CPU.
    lat = k.driver.execute_async_script(ESPERAR, TECLAS)
    if lat is None:
        raise SystemExit("keystrokes: %d of %d frames seen" % (len(k.js("return window.__latencias")), TECLAS))
    depois = cpu_por_processo(raiz)
    lat = sorted(lat)
    print(f"{quando}: keystroke to painted frame, {len(lat)} keys {INTERVALO_MS} ms apart: "
          f"median {percentil(lat, 50):.1f} ms, p95 {percentil(lat, 95):.1f} ms, worst {lat[-1]:.1f} ms")
    por_nome = {}
    for p, (nome, t) in depois.items():
        por_nome[nome] = por_nome.get(nome, 0.0) + t - (antes[p][1] if p in antes else 0.0)
    total = sum(por_nome.values())
    partes = ", ".join(f"{n} {t * 1000 / TECLAS:.1f}" for n, t in sorted(por_nome.items(), key=lambda x: -x[1])
                       if t > 0)
    print(f"{quando}: CPU per key, all processes: {total * 1000 / TECLAS:.1f} ms ({partes}); "
          f"the program settled {espera:.0f} s before the typing; load {carga()}")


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
            carregado = k.driver.execute_async_script(CARREGADO)
            frio = k.driver.execute_async_script(ENTRAR, "frio.py")
            morno = k.driver.execute_async_script(ENTRAR, "morno.py")
            for r in (frio, morno):
                if isinstance(r, dict):
                    raise SystemExit("no editor: %r" % r)
            print(f"Edit to focused editor, {LINHAS:,} lines: cold {frio:.1f} ms "
                  f"(component {'loaded' if carregado else 'not loaded'} before), warm {morno:.1f} ms; load {carga()}")

            k.js(OUVIR)
            focar_janela(k)
            subprocess.run(["xdotool", "key", "ctrl+End"], check=True)
            # The caret's jump settles before the count starts.
            wait_for(lambda: len(k.js("return window.__latencias")) >= 2, what="ctrl+End")
            time.sleep(0.5)
            raiz = k.pid()
            medir(k, raiz, "first keys after the editor opened")
            for linha in AQUECIMENTO:
                subprocess.run(["xdotool", "type", "--delay", str(INTERVALO_MS), linha], check=True)
                subprocess.run(["xdotool", "key", "Return"], check=True)
            medir(k, raiz, f"after {sum(len(l) + 1 for l in AQUECIMENTO)} more keys")
        finally:
            k.close()
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


if __name__ == "__main__":
    main()
