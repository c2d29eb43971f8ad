#!/usr/bin/env python3
"""A day's use: ten documents open and switched among, a burst of switch
presses, the memory the open documents hold, and the memory that comes back
when tabs close.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/dia_bench.py \\
        [--only switch,burst,close] [--runs N] [--cycles N] [NAME=BINARY ...]

Several builds can be given (antes=/tmp/old-kelvaro depois=build/kelvaro);
each part runs them in turns, so a load that comes and goes falls on every
side alike. The inputs are written by bench/entradas.py.

switch  The day's ten documents (30 KB to 1 MB: C++, Rust, a Markdown guide,
        a log, JSON, CSV, CSS, Python, YAML, text) open, each visited once,
        then the next tab asked for (the action Alt+Right runs), one switch
        after another with a reader's pause between, each timed from the
        request to its first screen (the frame that paints it, then one
        more). The floor: the same documents' markup, as the program shows
        them, in the framework's bare window (build/bench_piso), all kept laid
        out, the same switches timed the same way; a document is kept laid
        out there by moving it out of the view (a transform), which is the
        cheapest way this engine has to keep a layout (hiding it with
        content-visibility or visibility costs about what laying it out
        afresh costs). Then the web process's PSS with the ten tabs open.
burst   The same ten documents, each visited once; sixty real Alt+Right
        presses 100 ms apart (xdotool): the time from the last press (its X
        event's time) to the first screen of the tab it names, and how many
        documents were put on screen during the burst.
close   Twenty sources of 150 KB opened and each shown, then nineteen tabs
        closed, in cycles: the web process's PSS thirty seconds after each
        closing, beside a fresh program holding the one tab left.

Medians and the 95th percentile in milliseconds, the load average beside each
part. With KELVARO_BENCH_SMOKE=1: four of the documents at an eighth of
their size, one round, ten presses, four sources and one cycle with a
two-second wait.
"""
import argparse
import json
import os
import random
import re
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

import entradas  # noqa: E402
import janela  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
PRESSOES = 10 if FUMACA else 60
INTERVALO_MS = 100
FONTES = 4 if FUMACA else 20
ESPERA_APOS_FECHAR_S = 2 if FUMACA else 30
PAUSA_DO_LEITOR_S = 0.3


def carga():
    return " ".join("%.2f" % v for v in os.getloadavg())


def mediana(xs):
    return statistics.median(xs) if xs else None


def percentil(xs, q):
    if not xs:
        return None
    o = sorted(xs)
    i = max(0, min(len(o) - 1, -(-len(o) * q // 100) - 1))
    return o[int(i)]


def fmt(v, casas=1):
    return "-" if v is None else ("%." + str(casas) + "f") % v


def harness_com(binario):
    """The e2e harness, driving `binario`."""
    os.environ["KELVARO_BINARY"] = binario
    import harness
    harness.BINARY = binario
    return harness


def iniciar(binario, args, cwd, pastas_permitidas=()):
    """The program on `args`, booted; the folders in `pastas_permitidas` are
    in its reading scope from the start."""
    h = harness_com(binario)

    def preparar(k):
        if pastas_permitidas:
            os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
            with open(os.path.join(k.data_dir, "roots-allow.json"), "w", encoding="utf-8") as f:
                json.dump({"versao": 2, "arquivos": [],
                           "pastas": [{"caminho": p, "bookmark": None} for p in pastas_permitidas]}, f)

    k = h.Kelvaro(args=args, cwd=cwd, boot=False, before_start=preparar)
    try:
        # A loaded machine boots in more than the tests' twenty seconds.
        h.wait_for(lambda: "boot ok" in k.log(), timeout=180, what="boot report")
        k.driver.set_script_timeout(600)
    except BaseException:
        k.close()
        raise
    return k


def processo_web(k):
    pids = subprocess.run(["pgrep", "-P", str(k.pid()), "-f", "WebKitWebProcess"],
                          capture_output=True, text=True).stdout.split()
    return int(pids[0]) if pids else None


def pss_web(k, amostras=3):
    """Median PSS (MiB) of the program's web process over a second."""
    pid = processo_web(k)
    v = []
    for _ in range(amostras):
        v.append(janela._pss_kib(pid) / 1024 if pid else 0)
        time.sleep(0.5)
    return mediana(v)


def pss_arvore(k):
    """The summed PSS (MiB) of the program and its descendants."""
    return janela.pss_da_arvore(k.pid())


def janela_do_piso(binario, pasta, pagina):
    """The framework's bare window (build/bench_piso) under WebKitWebDriver,
    on `pagina` of `pasta`."""
    h = harness_com(binario)
    return h.Kelvaro(args=["--pasta", pasta, "--pagina", pagina], boot=False)


def fechar_piso(p):
    """A bare window left running after its driver would load the next
    measures."""
    pids = subprocess.run(["pgrep", "-P", str(p.driver_proc.pid), "-x", "bench_piso"],
                          capture_output=True, text=True).stdout.split()
    p.close()
    for pid in map(int, pids):
        for _ in range(50):
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        else:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


# Until the tab named `nome` is on screen and settled (nothing of it left
# to lay out or colour), then two frames.
ASSENTAR = """
const done = arguments[arguments.length - 1];
const nome = arguments[0];
Promise.all([__klModulo('estado.js'), __klModulo('primeira-tela.js')]).then(async ([estado, primeira]) => {
  const quadro = () => new Promise((r) => requestAnimationFrame(r));
  for (let i = 0; i < 20000; i++) {
    const ok = estado.currentDoc && (!nome || estado.currentDoc.name === nome) && !estado.marcadorNaTela &&
      !primeira.haAdiados() && !primeira.haFatias();
    if (ok) break;
    await quadro();
  }
  await quadro();
  await quadro();
  done(estado.currentDoc && estado.currentDoc.name);
}).catch((e) => done({ erro: String(e && e.stack || e) }));
"""

ESPERAR_ABERTOS = """
const d = arguments[arguments.length - 1];
__klModulo('estado.js').then((m) => d(m.tabs.length === arguments[0] && !!m.currentDoc && !m.marcadorNaTela));
"""

NOMES_DAS_ABAS = """
const d = arguments[arguments.length - 1];
__klModulo('estado.js').then((m) => d(m.tabs.map((t) => t.name)));
"""

# The next tab asked for as Alt+Right asks for it, timed to its first screen
# (the frame that shows it, then one more) and to the settled screen.
PROXIMA = """
const done = arguments[arguments.length - 1];
Promise.all([__klModulo('estado.js'), __klModulo('acoes.js'), __klModulo('primeira-tela.js')])
    .then(async ([estado, acoes, primeira]) => {
  const quadro = () => new Promise((r) => requestAnimationFrame(r));
  const i = estado.tabs.indexOf(estado.activeTab);
  const para = estado.tabs[(i + 1) % estado.tabs.length];
  const de = estado.activeTab;
  const t0 = performance.now();
  acoes.rodarAcao('nextTab');
  for (let n = 0; n < 20000 && estado.currentDoc !== para; n++) await quadro();
  await quadro();
  await quadro();
  const tela = performance.now() - t0;
  for (let n = 0; n < 20000 && (primeira.haAdiados() || primeira.haFatias()); n++) await quadro();
  await quadro();
  await quadro();
  done({ de: de.name, para: para.name, tela, fim: performance.now() - t0, ok: estado.currentDoc === para });
}).catch((e) => done({ erro: String(e && e.stack || e) }));
"""

# The document on screen as markup: the shell's children, its classes and
# style; and once, the page around it with no script and an empty shell.
CAPTURAR = """
const shell = document.getElementById('shell');
return { html: shell.innerHTML, classe: shell.className, estilo: shell.getAttribute('style') || '' };
"""

PAGINA = """
const copia = document.documentElement.cloneNode(true);
for (const e of copia.querySelectorAll('script, link[rel=icon], link[rel=apple-touch-icon], link[rel=manifest], '
                                       + 'link[rel=modulepreload]')) {
  e.remove();
}
const s = copia.querySelector('#shell');
s.innerHTML = '';
for (const e of copia.querySelectorAll('main.shell:not(#shell)')) e.remove();
return '<!DOCTYPE html>\\n' + copia.outerHTML;
"""

# The floor's switch: the shown document moved out of the view and the next
# moved back, then two frames.
TROCAR_NO_PISO = """
const done = arguments[arguments.length - 1];
const [de, para] = arguments;
const quadro = () => new Promise((r) => requestAnimationFrame(r));
const doc = (n) => document.querySelector('main[data-nome="' + n + '"]');
const mostrar = (n) => {
  for (const x of document.querySelectorAll('main.shell:not(.guardado)')) x.classList.add('guardado');
  doc(n).classList.remove('guardado');
};
(async () => {
  if (doc(de).classList.contains('guardado')) {
    mostrar(de);
    await quadro();
    await quadro();
  }
  const t0 = performance.now();
  mostrar(para);
  await quadro();
  await quadro();
  done({ tela: performance.now() - t0 });
})().catch((e) => done({ erro: String(e && e.stack || e) }));
"""

ESTILO_DO_PISO = """<style>
.shell.guardado { position: absolute; top: 0; left: 0; right: 0; transform: translateY(-30000000px); }
</style></head>"""


def visitar_todos(k, nomes):
    """Each tab shown once, in order, and left settled; then the first."""
    for nome in nomes[1:] + nomes[:1]:
        k.driver.execute_async_script(
            "const d = arguments[arguments.length - 1];"
            "Promise.all([__klModulo('estado.js'), __klModulo('abas.js')]).then(([e, a]) => {"
            "  a.activateTabById(e.tabs.find((t) => t.name === arguments[0]).id); d(true); });", nome)
        r = k.driver.execute_async_script(ASSENTAR, nome)
        if r != nome:
            raise SystemExit("visiting %s: %r" % (nome, r))


def abrir_o_dia(binario, pasta, nomes):
    k = iniciar(binario, nomes, pasta)
    h = harness_com(binario)
    try:
        h.wait_for(lambda: k.driver.execute_async_script(ESPERAR_ABERTOS, len(nomes)), timeout=300,
                   what="every file open")
        ordem = k.driver.execute_async_script(NOMES_DAS_ABAS)
        visitar_todos(k, ordem)
    except BaseException:
        k.close()
        raise
    return k, ordem


# ---------------------------------------------------------------------------
# Switching among the ten

def pagina_do_piso(destino, capturas, pagina):
    """The bare window's folder: the program's style sheets, fonts and images,
    and a page holding every captured document, all but one kept aside."""
    shutil.copytree(os.path.join(RAIZ, "app"), destino,
                    ignore=shutil.ignore_patterns("docs", ".*", "*.js", "*.mjs", "codemirror", "MANIFEST.md",
                                                  "SHA256SUMS"))
    docs = "".join('<main class="%s guardado" style="%s" data-nome="%s">%s</main>' % (
        c["classe"].replace("guardado", ""), c["estilo"].replace('"', "&quot;"), nome, c["html"])
        for nome, c in capturas.items())
    html, n = re.subn(r'<main\b[^>]*\bid="shell"[^>]*></main>', lambda _: docs, pagina, count=1)
    if n != 1:
        raise SystemExit("the floor: no document area in the captured page")
    html = html.replace("</head>", ESTILO_DO_PISO, 1)
    with open(os.path.join(destino, "documento.html"), "w", encoding="utf-8") as f:
        f.write(html)
    return destino


def piso_da_troca(binario_do_piso, pasta, capturas, pagina, sequencia):
    """The floor's first screens for the switches in `sequencia`."""
    d = pagina_do_piso(os.path.join(pasta, "piso-dia"), capturas, pagina)
    p = janela_do_piso(binario_do_piso, d, "documento.html")
    try:
        p.driver.set_script_timeout(600)
        harness_com(binario_do_piso).wait_for(
            lambda: p.js("return document.readyState") == "complete", timeout=600, what="the floor's page")
        # Every document laid out once, as each was visited in the program.
        nomes = list(capturas)
        for a, b in zip(nomes, nomes[1:] + nomes[:1]):
            r = p.driver.execute_async_script(TROCAR_NO_PISO, a, b)
            if "erro" in r:
                raise SystemExit("the floor: %s" % r["erro"])
        tempos = []
        for de, para in sequencia:
            tempos.append((de, para, p.driver.execute_async_script(TROCAR_NO_PISO, de, para)["tela"]))
        return tempos
    finally:
        fechar_piso(p)


def troca(binarios, pasta, rodadas, piso_bin):
    nomes = entradas.escrever_dia(pasta, FUMACA)
    medidas = {rotulo: [] for rotulo, _ in binarios}
    memoria = {}
    capturas = None
    pagina = None
    cargas = [carga()]
    for rotulo, binario in binarios:
        k, ordem = abrir_o_dia(binario, pasta, nomes)
        try:
            for _ in range(rodadas):
                for _ in range(len(ordem)):
                    time.sleep(PAUSA_DO_LEITOR_S)
                    r = k.driver.execute_async_script(PROXIMA)
                    if "erro" in r or not r["ok"]:
                        raise SystemExit("switch (%s): %r" % (rotulo, r))
                    medidas[rotulo].append(r)
            time.sleep(3)
            memoria[rotulo] = (pss_web(k), pss_arvore(k))
            # The floor shows the last build's markup.
            capturas = {}
            for nome in ordem:
                k.driver.execute_async_script(
                    "const d = arguments[arguments.length - 1];"
                    "Promise.all([__klModulo('estado.js'), __klModulo('abas.js')]).then(([e, a]) => {"
                    "  a.activateTabById(e.tabs.find((t) => t.name === arguments[0]).id); d(true); });", nome)
                k.driver.execute_async_script(ASSENTAR, nome)
                capturas[nome] = k.js(CAPTURAR)
            pagina = k.js(PAGINA)
        finally:
            k.close()
        cargas.append(carga())
    sequencia = [(m["de"], m["para"]) for m in medidas[binarios[-1][0]]]
    piso = piso_da_troca(piso_bin, pasta, capturas, pagina, sequencia)
    cargas.append(carga())
    tempos_piso = [t for _, _, t in piso]
    print(f"\nswitch: {len(nomes)} documents, each visited once, then {rodadas} round(s) of Alt+Right's action; "
          f"load average {' -> '.join(cargas)}")
    print("%-28s %10s %10s %10s %10s" % ("first screen (ms)", "median", "p95", "max", "settled"))
    for rotulo, _ in binarios:
        t = [m["tela"] for m in medidas[rotulo]]
        print("%-28s %10s %10s %10s %10s" % (rotulo, fmt(mediana(t)), fmt(percentil(t, 95)), fmt(max(t)),
                                              fmt(mediana([m["fim"] for m in medidas[rotulo]]))))
    print("%-28s %10s %10s %10s" % ("floor (kept laid out)", fmt(mediana(tempos_piso)), fmt(percentil(tempos_piso, 95)),
                                    fmt(max(tempos_piso))))
    for rotulo, _ in binarios:
        t = [m["tela"] for m in medidas[rotulo]]
        print("%-28s median %.2fx, p95 %.2fx the floor" % (rotulo, mediana(t) / mediana(tempos_piso),
                                                          percentil(t, 95) / percentil(tempos_piso, 95)))
    print("per destination, median first screen (ms): " + ", ".join(rotulo for rotulo, _ in binarios) + ", floor")
    for nome in nomes:
        linha = [fmt(mediana([m["tela"] for m in medidas[r] if m["para"] == nome])) for r, _ in binarios]
        linha.append(fmt(mediana([t for _, para, t in piso if para == nome])))
        print("  %-16s %s" % (nome, "  ".join("%8s" % v for v in linha)))
    for rotulo, _ in binarios:
        web, tudo = memoria[rotulo]
        print(f"memory with the {len(nomes)} tabs open ({rotulo}): web process PSS {web:.0f} MiB, "
              f"all the program's processes {tudo:.0f} MiB")


# ---------------------------------------------------------------------------
# A burst of presses

def focar(k):
    """Key events from xdotool go to the focused window; nothing focuses one
    under Xvfb."""
    janelas = harness_com(os.environ["KELVARO_BINARY"]).wait_for(lambda: k.windows("Kelvaro$"), what="the window")
    subprocess.run(["xdotool", "windowraise", janelas[-1]], capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", janelas[-1]], capture_output=True)

GRAVAR_RAJADA = """
const done = arguments[arguments.length - 1];
__klModulo('estado.js').then((estado) => {
  window.__rajada = { teclas: [], telas: [] };
  window.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowRight' && e.altKey) window.__rajada.teclas.push({ t: e.timeStamp, agora: performance.now() });
  }, true);
  estado.ouvir('documentoNaTela', ({ doc }) => {
    const t = performance.now();
    const nome = doc ? doc.name : null;
    requestAnimationFrame(() => requestAnimationFrame(() => window.__rajada.telas.push({ nome, t, tela: performance.now() })));
  });
  done(estado.activeTab.name);
});
"""

LER_RAJADA = """
const d = arguments[arguments.length - 1];
__klModulo('estado.js').then((e) => d({ r: window.__rajada, ativa: e.currentDoc && e.currentDoc.name }));
"""


def rajada(binarios, pasta):
    nomes = entradas.escrever_dia(pasta, FUMACA)
    resultados = {}
    cargas = [carga()]
    for rotulo, binario in binarios:
        k, ordem = abrir_o_dia(binario, pasta, nomes)
        h = harness_com(binario)
        try:
            inicio = k.driver.execute_async_script(GRAVAR_RAJADA)
            esperada = ordem[(ordem.index(inicio) + PRESSOES) % len(ordem)]
            focar(k)
            subprocess.run(["xdotool", "key", "--delay", str(INTERVALO_MS)] + ["alt+Right"] * PRESSOES, check=True)
            comeco = time.monotonic()

            def terminou():
                v = k.driver.execute_async_script(LER_RAJADA)
                r = v["r"]
                if len(r["teclas"]) < PRESSOES:
                    return None
                ultima = r["teclas"][-1]
                depois = [t for t in r["telas"] if t["t"] >= ultima["agora"] - 0.001]
                if v["ativa"] == esperada and depois and depois[-1]["nome"] == esperada:
                    return v
                if v["ativa"] == esperada and not depois and r["telas"] and r["telas"][-1]["nome"] == esperada:
                    return v
                return None

            v = h.wait_for(terminou, timeout=900, step=0.5, what="the last tab of the burst")
            espera = time.monotonic() - comeco
            r = v["r"]
            ultima = r["teclas"][-1]
            primeira = r["teclas"][0]
            na_tela = [t for t in r["telas"] if t["nome"] == esperada and t["t"] >= ultima["agora"] - 0.001]
            tela = na_tela[0]["tela"] if na_tela else [t for t in r["telas"] if t["nome"] == esperada][-1]["tela"]
            mostrados = [t for t in r["telas"] if t["t"] >= primeira["agora"] - 0.001]
            resultados[rotulo] = {
                "apos_ultima": tela - ultima["t"],
                "mostrados": len(mostrados),
                "espera_s": espera,
                "atraso_max": max(t["agora"] - t["t"] for t in r["teclas"]),
            }
        finally:
            k.close()
        cargas.append(carga())
    print(f"\nburst: {PRESSOES} Alt+Right presses {INTERVALO_MS} ms apart over {len(nomes)} open documents; "
          f"load average {' -> '.join(cargas)}")
    print("%-12s %26s %22s %24s" % ("", "last press to its tab (ms)", "documents shown", "longest key wait (ms)"))
    for rotulo, _ in binarios:
        r = resultados[rotulo]
        print("%-12s %26s %22d %24s" % (rotulo, fmt(r["apos_ultima"], 0), r["mostrados"], fmt(r["atraso_max"], 0)))


# ---------------------------------------------------------------------------
# Memory after tabs close

ABRIR = """
const d = arguments[arguments.length - 1];
__klModulo('leitura.js').then((l) => l.abrirCaminhos(arguments[0])).then(() => d(true), (e) => d(String(e)));
"""

FECHAR_TODAS_MENOS = """
const d = arguments[arguments.length - 1];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js')]).then(async ([e, a]) => {
  for (const t of e.tabs.filter((t) => t.name !== arguments[0])) await a.closeTab(t.id);
  d(e.tabs.map((t) => t.name));
});
"""


def fontes(pasta):
    geradores = [entradas.cpp_de, entradas.rust, entradas.python]
    extensoes = [".cpp", ".rs", ".py"]
    nomes = []
    for i in range(FONTES):
        nome = "fonte-%02d%s" % (i, extensoes[i % 3])
        with open(os.path.join(pasta, nome), "wb") as f:
            f.write(geradores[i % 3](random.Random(nome), 150 << 10))
        nomes.append(nome)
    return nomes


def fechar(binarios, pasta, ciclos):
    os.makedirs(pasta, exist_ok=True)
    nomes = fontes(pasta)
    fica = nomes[0]
    resultados = {}
    cargas = [carga()]
    for rotulo, binario in binarios:
        k = iniciar(binario, [fica], pasta, pastas_permitidas=[pasta])
        h = harness_com(binario)
        por_ciclo = []
        try:
            h.wait_for(lambda: k.driver.execute_async_script(ESPERAR_ABERTOS, 1), timeout=300, what="the file")
            k.driver.execute_async_script(ASSENTAR, fica)
            inicio = pss_web(k)
            for _ in range(ciclos):
                caminhos = [os.path.join(pasta, n) for n in nomes[1:]]
                r = k.driver.execute_async_script(ABRIR, caminhos)
                if r is not True:
                    raise SystemExit("opening (%s): %r" % (rotulo, r))
                h.wait_for(lambda: k.driver.execute_async_script(ESPERAR_ABERTOS, len(nomes)), timeout=300,
                           what="every source open")
                visitar_todos(k, k.driver.execute_async_script(NOMES_DAS_ABAS))
                aberto = pss_web(k)
                restam = k.driver.execute_async_script(FECHAR_TODAS_MENOS, fica)
                if restam != [fica]:
                    raise SystemExit("closing (%s): %r left" % (rotulo, restam))
                time.sleep(ESPERA_APOS_FECHAR_S)
                por_ciclo.append((aberto, pss_web(k)))
        finally:
            k.close()
        k = iniciar(binario, [fica], pasta)
        try:
            h.wait_for(lambda: k.driver.execute_async_script(ESPERAR_ABERTOS, 1), timeout=300, what="the file")
            k.driver.execute_async_script(ASSENTAR, fica)
            time.sleep(ESPERA_APOS_FECHAR_S)
            novo = pss_web(k)
        finally:
            k.close()
        resultados[rotulo] = (inicio, por_ciclo, novo)
        cargas.append(carga())
    print(f"\nclose: {len(nomes)} sources of 150 KB open and shown, then all but one closed, {ciclos} cycle(s); "
          f"web process PSS (MiB) {ESPERA_APOS_FECHAR_S} s after each closing; load average {' -> '.join(cargas)}")
    for rotulo, _ in binarios:
        inicio, por_ciclo, novo = resultados[rotulo]
        depois = [d for _, d in por_ciclo]
        print(f"{rotulo}: one tab at the start {inicio:.0f}; " +
              "; ".join(f"cycle {i + 1}: {a:.0f} open, {d:.0f} after" for i, (a, d) in enumerate(por_ciclo)) +
              f"; a fresh program with the one tab {novo:.0f}; worst after closing / fresh = {max(depois) / novo:.2f}x")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("programas", nargs="*", help="NAME=BINARY (default: kelvaro=build/kelvaro)")
    ap.add_argument("--only", default="switch,burst,close")
    ap.add_argument("-n", "--runs", type=int, default=3, help="rounds of ten switches")
    ap.add_argument("--cycles", type=int, default=3, help="open-and-close cycles")
    a = ap.parse_args()
    binarios = []
    for p in a.programas or ["kelvaro=" + os.path.join(RAIZ, "build", "kelvaro")]:
        rotulo, _, caminho = p.partition("=")
        if not caminho:
            rotulo, caminho = os.path.basename(p), p
        binarios.append((rotulo, os.path.realpath(caminho)))
    piso = os.path.join(os.path.dirname(binarios[-1][1]), "bench_piso")
    if not os.path.exists(piso):
        sys.exit("%s is missing: cmake --build build --target bench_piso" % piso)
    partes = [p.strip() for p in a.only.split(",") if p.strip()]
    rodadas = 1 if FUMACA else a.runs
    ciclos = 1 if FUMACA else a.cycles
    pasta = tempfile.mkdtemp(prefix="kl-bench-dia-")
    comeco = time.monotonic()
    try:
        if "switch" in partes:
            troca(binarios, os.path.join(pasta, "troca"), rodadas, piso)
        if "burst" in partes:
            rajada(binarios, os.path.join(pasta, "rajada"))
        if "close" in partes:
            fechar(binarios, os.path.join(pasta, "fechar"), ciclos)
    finally:
        shutil.rmtree(pasta, ignore_errors=True)
    print(f"\na day's use measured in {time.monotonic() - comeco:.0f} s")


if __name__ == "__main__":
    main()
