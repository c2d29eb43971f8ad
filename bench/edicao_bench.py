#!/usr/bin/env python3
"""Quick edit in the real program.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/edicao_bench.py build/kelvaro

From the click on Edit to a focused editor on a 10,000-line Python file, with
the editor component not yet loaded (cold) and already loaded (warm, another
file of the same size), the permission already given for the folder; and the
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


def focar_janela(k, titulo="Kelvaro$"):
    """Key events from xdotool go to the focused window; nothing focuses one
    under Xvfb. Raised too, for another program's window may lie over it."""
    janelas = k.windows(titulo)
    if janelas:
        subprocess.run(["xdotool", "windowraise", janelas[-1]], capture_output=True)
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


def teclar(k, raiz, teclas=TECLAS, teto=3 if FUMACA else 30, teclado=None):
    """Types `teclas` keys once the program has settled; answers their sorted
    key-to-frame latencies, the CPU they cost by process name (seconds), the
    seconds waited for the program to settle, and with a `teclado`
    (janela.Teclado), which then types the keys, each key's time to the
    first drawing the X server received in the window."""
    espera = sossegar(raiz, teto)
    k.js("window.__latencias = []")
    antes = cpu_por_processo(raiz)
    na_tela = None
    if teclado:
        na_tela = teclado.teclar({raiz}, "x", teclas, INTERVALO_MS / 1000)
    else:
        subprocess.run(["xdotool", "type", "--delay", str(INTERVALO_MS), "x" * teclas], check=True)
    # One wait on the page rather than polls, which would cost the
    # processes under measure their own CPU.
    lat = k.driver.execute_async_script(ESPERAR, teclas)
    if lat is None:
        raise SystemExit("keystrokes: %d of %d frames seen" % (len(k.js("return window.__latencias")), teclas))
    depois = cpu_por_processo(raiz)
    por_nome = {}
    for p, (nome, t) in depois.items():
        por_nome[nome] = por_nome.get(nome, 0.0) + t - (antes[p][1] if p in antes else 0.0)
    return sorted(lat), por_nome, espera, na_tela


def medir(k, raiz, quando):
    """Types TECLAS keys once the program has settled; prints their
    key-to-frame latencies and the CPU they cost."""
    lat, por_nome, espera, _ = teclar(k, raiz)
    print(f"{quando}: keystroke to painted frame, {len(lat)} keys {INTERVALO_MS} ms apart: "
          f"median {percentil(lat, 50):.1f} ms, p95 {percentil(lat, 95):.1f} ms, worst {lat[-1]:.1f} ms")
    total = sum(por_nome.values())
    partes = ", ".join(f"{n} {t * 1000 / TECLAS:.1f}" for n, t in sorted(por_nome.items(), key=lambda x: -x[1])
                       if t > 0)
    print(f"{quando}: CPU per key, all processes: {total * 1000 / TECLAS:.1f} ms ({partes}); "
          f"the program settled {espera:.0f} s before the typing; load {carga()}")


def escrever_python(caminho):
    with open(caminho, "w") as f:
        for i in range(1, LINHAS + 1):
            f.write(f"def funcao_{i}(a, b):  # linha {i}\n" if i % 2 else f"    return a * {i} + b\n")


def abrir(pasta, nomes, **opcoes):
    """The program on `nomes`, Python files of LINHAS lines written in
    `pasta`, with edit mode available and the folder unlocked once, outside
    any measure; the editor component stays unloaded."""
    for nome in nomes:
        escrever_python(os.path.join(pasta, nome))
    k = Kelvaro(args=[pasta, *nomes], cwd=pasta, lang="en", **opcoes)
    try:
        wait_for(lambda: k.js("return document.querySelectorAll('#tabbar .tab').length") == len(nomes), timeout=20,
                 what="tabs")
        wait_for(lambda: k.driver.execute_async_script(DISPONIVEL), what="edit mode available")
        k.driver.execute_script("window.__VITRAL__.core.invoke('kl_edit_begin', arguments[0])",
                                {"path": os.path.join(pasta, nomes[0]), "raiz": pasta})
        allow_editing(k)
        wait_for(lambda: "desbloqueado" in k.log(), what="unlock")
        k.invoke("kl_edit_end", {"path": os.path.join(pasta, nomes[0])})
    except BaseException:
        k.close()
        raise
    return k


def ouvir_teclas(k, titulo="Kelvaro$"):
    """Key-to-frame listening on, the window focused and the caret at the end
    of the text, its jump settled."""
    k.js(OUVIR)
    focar_janela(k, titulo)
    subprocess.run(["xdotool", "key", "ctrl+End"], check=True)
    wait_for(lambda: len(k.js("return window.__latencias")) >= 2, what="ctrl+End")
    time.sleep(0.5)


def main():
    pasta = tempfile.mkdtemp(prefix="kl-bench-edit-")
    try:
        k = abrir(pasta, ["frio.py", "morno.py"])
        try:
            frio = k.driver.execute_async_script(ENTRAR, "frio.py")
            morno = k.driver.execute_async_script(ENTRAR, "morno.py")
            for r in (frio, morno):
                if isinstance(r, dict):
                    raise SystemExit("no editor: %r" % r)
            print(f"Edit to focused editor, {LINHAS:,} lines: cold {frio:.1f} ms, warm {morno:.1f} ms")

            ouvir_teclas(k)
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
