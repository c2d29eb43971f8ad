#!/usr/bin/env python3
"""The web engine's floors: what the same engine costs with none of the
program, beside the program's own figures measured in the same run.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/pisos_bench.py build/kelvaro \\
        [--only typing,switch,document,start] [--accel off,on] [--runs N]

Every floor runs in build/bench_piso, the framework's own window with nothing
of the program: the same GTK and web view settings, scheme, security policy
and window size, its files served from memory.

typing    the program's own editor module (the CodeMirror bundle with the same
          extensions) in a bare page holding the same 10,000-line Python file,
          typed into and measured as bench/edicao_bench.py types, keys 60 ms
          apart: from each key pressed through the X server to the first
          change of the window's pixels after the page painted it (X damage),
          and from the page's key-down to the frame after the change (two
          animation frames), with the CPU per key of the process tree. The
          program and the floor stay open side by side, warmed up by the same
          prose, and type in turns, each once it has settled.
switch    two small pre-built documents swapped in a bare page, timed as
          bench/abas_bench.py times the switch between two small tabs: to the
          first screen (two animation frames), in turns with the program.
document  the program's rendered markup of the 1 MiB Markdown, of the
          10,000-line C++ and of the 25 MiB log (its whole page once settled,
          scripts removed, with its style sheets) opened in the bare window,
          against the program opening the file: exec to settled screen, peak
          PSS and CPU of the process tree, as bench/inicio.py measures
          (bench/janela.py). The program shows a long log as plain text in
          blocks of lines that the engine lays out only near the screen; the
          saved page holds those same blocks, and the output says how many
          and how many of the file's lines they hold.
start     an empty page holding one line of text in the bare window, against
          the program's empty window: our settled time over the floor's first
          paint is what our own start costs.

Each figure with the web view's hardware acceleration off, as the program runs
without a GPU, and on (bench_acelerar.so preloaded: the policy ALWAYS and
compositing left on, on Mesa's software GL). Medians; ours / floor; the load
average beside each part. With KELVARO_BENCH_SMOKE=1: 1,000 lines and 5 keys,
a Markdown of 128 KiB, a log of 3 MiB (long enough to be shown as the long
one is), one run of each, the acceleration off but for the start.
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(AQUI)
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

import harness  # noqa: E402
from harness import Kelvaro  # noqa: E402
import abas_bench  # noqa: E402
import edicao_bench  # noqa: E402
import entradas  # noqa: E402
import janela  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
TITULO_DO_PISO = "piso$"


def carga():
    return " ".join("%.2f" % v for v in os.getloadavg())


class Piso(Kelvaro):
    """The floor window under WebKitWebDriver, opened on `pagina` of the
    folder `pasta`."""

    def __init__(self, binario, pasta, pagina, **opcoes):
        self.binario = binario
        anterior = harness.BINARY
        harness.BINARY = binario
        try:
            super().__init__(args=["--pasta", pasta, "--pagina", pagina], boot=False, **opcoes)
        finally:
            harness.BINARY = anterior

    def pid(self):
        pids = subprocess.run(["pgrep", "-P", str(self.driver_proc.pid), "-x", os.path.basename(self.binario)[:15]],
                              capture_output=True, text=True).stdout.split()
        return int(pids[0]) if len(pids) == 1 else None


def fechar(k):
    """Closes a driven program; one left running after its driver (seen with
    the acceleration on) is ended, so it does not load the next measures."""
    pid = k.pid()
    k.close()
    if pid is None:
        return
    for _ in range(50):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    print(f"a program (pid {pid}) outlived its driver; ended")
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def com_ambiente(extra):
    return lambda k: k.env.update(extra)


def pasta_do_piso(destino, paginas, app=True):
    """The floor's files: the program's page as written (its modules, the
    vendored bundles, style sheets and fonts) when `app`, and the pages of
    bench/piso, `paginas` mapping a file there to its served name."""
    if app:
        shutil.copytree(os.path.join(RAIZ, "app"), destino, ignore=shutil.ignore_patterns("docs", ".*"))
    os.makedirs(destino, exist_ok=True)
    for origem, nome in paginas.items():
        shutil.copy(os.path.join(AQUI, "piso", origem), os.path.join(destino, nome))
    return destino


def mediana(xs):
    return statistics.median(xs) if xs else None


def percentil(xs, q):
    return edicao_bench.percentil(sorted(xs), q) if xs else None


class Tabela:
    """Rows of figure, mode, ours, floor, ratio, load."""

    def __init__(self):
        self.linhas = []

    def add(self, figura, modo, nosso, piso, unidade, carga_=None, razao=None):
        if razao is None:
            razao = nosso / piso if nosso is not None and piso else None
        self.linhas.append((figura, modo, nosso, piso, unidade, razao, carga_ or carga()))

    def imprimir(self):
        f = lambda v: "-" if v is None else "%.3f" % v if abs(v) < 10 else "%.1f" % v
        print("%-46s %-5s %10s %10s %8s  %s" % ("figure", "accel", "ours", "floor", "ratio", "load average"))
        for figura, modo, nosso, piso, unidade, razao, c in self.linhas:
            print("%-46s %-5s %10s %10s %8s  %s" % (figura + " (" + unidade + ")", modo, f(nosso), f(piso),
                                                    "-" if razao is None else "%.2fx" % razao, c))


# ---------------------------------------------------------------------------
# Typing

CRIAR_EDITOR = """
const done = arguments[arguments.length - 1];
const [nome, lang, texto] = arguments;
import('./piso-editor.js').then((m) => m.criar(nome, lang, texto)).then(done, (e) => done(String(e && e.stack || e)));
"""

LINGUAGEM_DA_ABA = """
const done = arguments[arguments.length - 1];
__klModulo('estado.js').then((e) => done(e.tabs.find((t) => t.name === arguments[0]).lang || ''));
"""


def eh_web(nome):
    return nome.startswith("WebKitWebProc")


def aquecer(k, titulo):
    """The page's key count and the window's keyboard for one side, once it
    typed the warm-up prose at the end of its file."""
    # The waits for keys run in the page, up to their own deadline.
    k.driver.set_script_timeout(edicao_bench.PRAZO_TECLAS_MS / 1000 + 30)
    pagina = edicao_bench.Pagina(k)
    teclado = janela.Teclado(edicao_bench.focar_janela(k, titulo))
    pagina.teclar(["key", "ctrl+End"], 2)
    # The same prose in each, so the engine's compilers have warmed the
    # typing path alike.
    for linha in edicao_bench.AQUECIMENTO:
        pagina.teclar(["type", "--delay", str(edicao_bench.INTERVALO_MS), linha], len(linha))
        pagina.teclar(["key", "Return"], 1)
    return pagina, teclado


def digitacao(a, modos, tabela):
    teclas = 5 if FUMACA else a.keys
    rodadas = 1 if FUMACA else a.runs
    pasta = tempfile.mkdtemp(prefix="kl-bench-pisos-")
    lados = []
    try:
        arquivos_do_piso = pasta_do_piso(os.path.join(pasta, "piso"),
                                         {"pagina.html": "pagina.html", "piso-editor.js": "piso-editor.js",
                                          "piso.css": "piso.css"})
        for modo, extra in modos:
            sub = os.path.join(pasta, modo)
            os.makedirs(sub)
            edicao_bench.escrever_python(os.path.join(sub, "frio.py"))
            k = Kelvaro(args=[sub, "frio.py"], cwd=sub, lang="en", before_start=com_ambiente(extra))
            lados.append(["ours", modo, k, "Kelvaro$", None, None])
            edicao_bench.preparar(k, sub, ["frio.py"])
            r = k.driver.execute_async_script(edicao_bench.ENTRAR, "frio.py")
            if isinstance(r, dict):
                raise SystemExit("no editor in the program (%s): %r" % (modo, r))
            lang = k.driver.execute_async_script(LINGUAGEM_DA_ABA, "frio.py")
            with open(os.path.join(sub, "frio.py")) as f:
                texto = f.read()
            p = Piso(a.piso, arquivos_do_piso, "pagina.html", before_start=com_ambiente(extra))
            lados.append(["floor", modo, p, TITULO_DO_PISO, None, None])
            linhas = p.driver.execute_async_script(CRIAR_EDITOR, "frio.py", lang, texto)
            if not isinstance(linhas, int):
                raise SystemExit("no editor in the floor (%s): %r" % (modo, linhas))
        for lado in lados:
            lado[4], lado[5] = aquecer(lado[2], lado[3])
        medidas = {(lado, modo): {"lat": [], "tela": [], "cpu": [], "web": [], "falhas": []}
                   for lado, modo, *_ in lados}
        for _ in range(rodadas):
            for lado, modo, k, titulo, pagina, teclado in lados:
                edicao_bench.focar_janela(k, titulo)
                r = edicao_bench.medir(k, pagina, teclado, k.pid(), "x", teclas)
                m = medidas[(lado, modo)]
                if "falha" in r:
                    m["falhas"].append(r)
                    continue
                m["lat"].extend(r["latencias"])
                m["tela"].extend(r["tela"])
                m["cpu"].append(r["cpu"])
                m["web"].append(sum(t for n, t in r["partes"].items() if eh_web(n)))
        c = carga()
    finally:
        for _, _, k, _, _, teclado in lados:
            if teclado:
                teclado.fechar()
            fechar(k)
        shutil.rmtree(pasta, ignore_errors=True)
    n = rodadas * teclas
    print(f"typing: {edicao_bench.LINHAS:,} lines, {rodadas} turn(s) of {teclas} keys each side, "
          f"{edicao_bench.INTERVALO_MS} ms apart; load average {c}")
    for modo, _ in modos:
        nosso, piso = medidas[("ours", modo)], medidas[("floor", modo)]
        for figura, chave, q in (("key to X damage, median of %d keys" % n, "tela", 50),
                                 ("key to X damage, p95 of %d keys" % n, "tela", 95),
                                 ("key to frame (page), median of %d keys" % n, "lat", 50),
                                 ("key to frame (page), p95 of %d keys" % n, "lat", 95)):
            tabela.add(figura, modo, percentil(nosso[chave], q), percentil(piso[chave], q), "ms", c)
        tabela.add("CPU per key, all processes", modo, mediana(nosso["cpu"]), mediana(piso["cpu"]), "ms", c)
        tabela.add("CPU per key, web process", modo, mediana(nosso["web"]), mediana(piso["web"]), "ms", c)
        for lado, m in (("ours", nosso), ("floor", piso)):
            for r in m["falhas"]:
                print(f"typing, {lado}, accel {modo}: a turn gave no figure: {r['falha']}")
    # Keys lost or never painted are a fault of the measure; a machine too
    # busy to settle is not.
    return any(not r.get("sossego") for m in medidas.values() for r in m["falhas"])


# ---------------------------------------------------------------------------
# Switching between two small documents

# The floor's two documents are built once and kept out of the page between
# switches, as the program keeps a rendered tab aside; the switch is timed as
# the program's: the swap, then two animation frames.
TROCAR_NO_PISO = """
const done = arguments[arguments.length - 1];
const textos = arguments[0];
if (!window.__docs) {
  window.__docs = textos.map((t) => {
    const d = document.createElement('div');
    const pre = document.createElement('pre');
    pre.textContent = t;
    d.append(pre);
    return d;
  });
}
const shell = document.getElementById('shell');
const quadros = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
(async () => {
  const [de, para] = window.__docs;
  shell.replaceChildren(de);
  await quadros();
  const t0 = performance.now();
  shell.replaceChildren(para);
  const js = performance.now() - t0;
  await quadros();
  done({ js, tela: performance.now() - t0 });
})();
"""


def troca(a, modos, tabela):
    rodadas = 1 if FUMACA else a.runs
    pasta = tempfile.mkdtemp(prefix="kl-bench-pisos-")
    origem, destino = abas_bench.PEQUENOS[2], abas_bench.PEQUENOS[3]
    lados = []
    try:
        textos = []
        for i, nome in enumerate(abas_bench.PEQUENOS):
            dados = abas_bench.pequeno(random.Random(nome), i)
            with open(os.path.join(pasta, nome), "wb") as f:
                f.write(dados)
            if nome in (origem, destino):
                textos.append(dados.decode())
        arquivos_do_piso = pasta_do_piso(os.path.join(pasta, "piso"), {"pagina.html": "pagina.html", "piso.css": "piso.css"},
                                         app=False)
        shutil.copytree(os.path.join(RAIZ, "app", "vendor", "fonts"), os.path.join(arquivos_do_piso, "vendor", "fonts"))
        for modo, extra in modos:
            k = Kelvaro(args=abas_bench.PEQUENOS, cwd=pasta, before_start=com_ambiente(extra))
            lados.append(("ours", modo, k, "Kelvaro$"))
            abas_bench.esperar_abertos(k, len(abas_bench.PEQUENOS))
            lados.append(("floor", modo, Piso(a.piso, arquivos_do_piso, "pagina.html",
                                              before_start=com_ambiente(extra)), TITULO_DO_PISO))
        medidas = {(lado, modo): [] for lado, modo, _, _ in lados}
        for rodada in range(rodadas + (0 if FUMACA else 1)):
            for lado, modo, k, titulo in lados:
                edicao_bench.focar_janela(k, titulo)
                if lado == "ours":
                    # The destination is left first, as bench/abas_bench.py does.
                    k.driver.execute_async_script(abas_bench.TROCAR, destino, origem, True, False, None, False)
                    r = k.driver.execute_async_script(abas_bench.TROCAR, origem, destino, True, False, None, False)
                    if "erro" in r or not r["ativa"]:
                        raise SystemExit("switch in the program (%s): %r" % (modo, r))
                else:
                    r = k.driver.execute_async_script(TROCAR_NO_PISO, textos)
                if rodada > 0 or FUMACA:
                    medidas[(lado, modo)].append(r["tela"])
        c = carga()
    finally:
        for _, _, k, _ in lados:
            fechar(k)
        shutil.rmtree(pasta, ignore_errors=True)
    print(f"switch: small text to small text, {rodadas} turn(s) each side; load average {c}")
    for modo, _ in modos:
        tabela.add("switch small -> small, to first screen", modo, mediana(medidas[("ours", modo)]),
                   mediana(medidas[("floor", modo)]), "ms", c)


# ---------------------------------------------------------------------------
# Documents and start, from exec

CAPTURAR = """
const done = arguments[arguments.length - 1];
const nome = arguments[0];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js'), __klModulo('primeira-tela.js')])
    .then(async ([estado, abas, primeira]) => {
  const aba = estado.tabs.find((t) => t.name === nome);
  if (!aba) return done({ erro: 'no tab ' + nome });
  const quadro = () => new Promise((r) => requestAnimationFrame(r));
  // A long file still opening takes the screen two frames after its note,
  // over the tab shown before (which stays the active one meanwhile): the
  // tab is shown again until it has stayed, settled, for three frames.
  const quieta = () => estado.currentDoc === aba && !estado.marcadorNaTela &&
    !primeira.haAdiados() && !primeira.haFatias();
  let seguidos = 0;
  for (let i = 0; seguidos < 3 && i < 5000; i++) {
    if (estado.currentDoc !== aba && !estado.marcadorNaTela) abas.activateTabById(aba.id);
    await quadro();
    seguidos = quieta() ? seguidos + 1 : 0;
  }
  if (seguidos < 3) return done({ erro: 'the tab of ' + nome + ' never settled on screen' });
  // What the page holds of a text shown plain: blocks of lines, and the
  // lines in them against the file's.
  const plano = document.querySelector('.render.plain pre > code');
  const linhas = (t) => (t.match(/\\n/g) || []).length + (t.length > 0 && !t.endsWith('\\n') ? 1 : 0);
  const simples = plano ? { blocos: plano.children.length, linhas: linhas(plano.textContent),
                            doArquivo: linhas(aba.text || '') } : null;
  const copia = document.documentElement.cloneNode(true);
  for (const e of copia.querySelectorAll('script, link[rel=icon], link[rel=apple-touch-icon], link[rel=manifest], '
                                         + 'link[rel=modulepreload]')) {
    e.remove();
  }
  done({ html: '<!DOCTYPE html>\\n' + copia.outerHTML, nos: copia.querySelectorAll('*').length, simples });
}).catch((e) => done({ erro: String(e && e.stack || e) }));
"""


def capturar(pasta, nomes):
    """The program's whole page with each document shown and settled, as
    static markup."""
    k = Kelvaro(args=nomes, cwd=pasta)
    try:
        k.driver.set_script_timeout(240)
        abas_bench.esperar_abertos(k, len(nomes), 240)
        r = {}
        for nome in nomes:
            c = k.driver.execute_async_script(CAPTURAR, nome)
            if "erro" in c:
                raise SystemExit("capturing %s: %s" % (nome, c["erro"]))
            r[nome] = c
        return r
    finally:
        fechar(k)


def o_que_guarda(captura):
    """How the page holds a text shown plain, for the output: the floor's
    page holds the same."""
    s = captura.get("simples")
    if not s:
        return ""
    parte = ("the whole file" if s["linhas"] == s["doArquivo"]
             else "only part of the file; the floor holds the same part")
    return (f"; the text is shown plain in {s['blocos']:,} blocks of lines laid out near the screen, "
            f"{s['linhas']:,} of the file's {s['doArquivo']:,} lines ({parte})")


def pasta_do_documento(destino, html):
    """The static page with what its markup asks for: the style sheets, fonts
    and images of the program's page, none of its scripts."""
    shutil.copytree(os.path.join(RAIZ, "app"), destino,
                    ignore=shutil.ignore_patterns("docs", ".*", "*.js", "*.mjs", "codemirror", "MANIFEST.md", "SHA256SUMS"))
    with open(os.path.join(destino, "documento.html"), "w", encoding="utf-8") as f:
        f.write(html)
    return destino


def desde_o_exec(a, modos, modos_do_inicio, partes, tabela):
    pasta = tempfile.mkdtemp(prefix="kl-bench-pisos-")
    programas = []
    try:
        kelvaro = [os.path.realpath(a.kelvaro)]
        if "start" in partes:
            vazia = pasta_do_piso(os.path.join(pasta, "vazia"), {"vazia.html": "index.html"}, app=False)
            for modo, extra in modos_do_inicio:
                programas.append((("start", "ours", modo), kelvaro, None, extra))
                programas.append((("start", "floor", modo), [a.piso, "--pasta", vazia], None, extra))
        docs = []
        if "document" in partes:
            docs = ["doc-128kib.md", "log-3mib.log"] if FUMACA else ["doc-1mib.md", "src-10k.cpp", "log-25mib.log"]
            entradas.escrever(pasta, docs)
            capturas = capturar(pasta, docs)
            for nome in docs:
                d = pasta_do_documento(os.path.join(pasta, "piso-" + nome), capturas[nome]["html"])
                print(f"document {nome}: the program's page holds {capturas[nome]['nos']:,} elements, "
                      f"{len(capturas[nome]['html']) / 1048576:.1f} MiB of markup" + o_que_guarda(capturas[nome]))
                for modo, extra in modos:
                    programas.append(((nome, "ours", modo), kelvaro, os.path.join(pasta, nome), extra))
                    programas.append(((nome, "floor", modo), [a.piso, "--pasta", d, "--pagina", "documento.html"],
                                      None, extra))
        rodadas = 1 if FUMACA else a.runs
        cargas = [carga()]
        corridas = janela.medir_alternados([(" ".join(r),) + tuple(resto) for r, *resto in programas],
                                           rodadas=rodadas, aquecimento=0 if FUMACA else 1, menu=40, limite=240)
        cargas.append(carga())
    finally:
        shutil.rmtree(pasta, ignore_errors=True)
    c = " -> ".join(cargas)
    print(f"from exec: {rodadas} run(s) of each, one after another, each on its own X server; load average {c}")
    notas = []

    def m(chave, campo):
        runs = corridas[" ".join(chave)]
        notas.extend("%s: %s" % (" ".join(chave), r["note"]) for r in runs if r.get("note"))
        v = [r[campo] for r in runs if r.get(campo) is not None]
        return mediana(v) if v else None

    for modo, _ in modos_do_inicio:
        if "start" in partes:
            nosso, piso = m(("start", "ours", modo), "settled_s"), m(("start", "floor", modo), "first_paint_s")
            tabela.add("start: our settled / floor first paint", modo, nosso, piso, "s", c)
            tabela.add("start: window", modo, m(("start", "ours", modo), "window_s"),
                       m(("start", "floor", modo), "window_s"), "s", c)
            tabela.add("start: settled", modo, nosso, m(("start", "floor", modo), "settled_s"), "s", c)
            tabela.add("start: peak PSS", modo, m(("start", "ours", modo), "peak_pss_mib"),
                       m(("start", "floor", modo), "peak_pss_mib"), "MiB", c)
            tabela.add("start: CPU", modo, m(("start", "ours", modo), "cpu_s"), m(("start", "floor", modo), "cpu_s"),
                       "s", c)
    for modo, _ in modos:
        for nome in docs:
            for campo, rotulo, unidade in (("settled_s", "settled", "s"), ("peak_pss_mib", "peak PSS", "MiB"),
                                           ("cpu_s", "CPU", "s")):
                tabela.add(f"{nome}: {rotulo}", modo, m((nome, "ours", modo), campo), m((nome, "floor", modo), campo),
                           unidade, c)
    return notas


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("kelvaro")
    ap.add_argument("--only", default="typing,switch,document,start")
    ap.add_argument("--accel", help="the web view's hardware acceleration: off, on or off,on (the default)")
    ap.add_argument("-n", "--runs", type=int, default=5, help="turns of each side (runs from exec)")
    ap.add_argument("--keys", type=int, default=40, help="keys per typing turn")
    a = ap.parse_args()
    pasta_bin = os.path.dirname(os.path.realpath(a.kelvaro))
    a.piso = os.path.join(pasta_bin, "bench_piso")
    acelerar = os.path.join(pasta_bin, "bench_acelerar.so")
    for f in (a.piso, acelerar):
        if not os.path.exists(f):
            sys.exit("%s is missing: cmake --build build --target bench_piso bench_acelerar" % f)
    ambientes = {"off": {}, "on": {"LD_PRELOAD": acelerar}}
    # The smoke keeps to the program's own setting, but for the start, which
    # shows the preload still turns the acceleration on.
    acel = a.accel or ("off" if FUMACA else "off,on")
    modos = [(m.strip(), ambientes[m.strip()]) for m in acel.split(",") if m.strip()]
    modos_do_inicio = [(m.strip(), ambientes[m.strip()]) for m in (a.accel or "off,on").split(",") if m.strip()]
    partes = [p.strip() for p in a.only.split(",") if p.strip()]
    tabela = Tabela()
    comeco = time.monotonic()
    notas = []
    teclas_perdidas = False
    if "typing" in partes:
        teclas_perdidas = digitacao(a, modos, tabela)
    if "switch" in partes:
        troca(a, modos, tabela)
    if "document" in partes or "start" in partes:
        notas = desde_o_exec(a, modos, modos_do_inicio, partes, tabela)
    print(f"floors measured in {time.monotonic() - comeco:.0f} s; ratio = ours / floor")
    tabela.imprimir()
    if notas:
        print("notes: " + "; ".join(notas))
        if FUMACA:
            sys.exit("floors: a run did not come to a settled screen")
    if FUMACA and teclas_perdidas:
        sys.exit("floors: a typing turn gave no figure")


if __name__ == "__main__":
    main()
