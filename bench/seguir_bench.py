#!/usr/bin/env python3
"""Following files that change on disk, in the real program, and the host's
memory after a large log.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/seguir_bench.py [--rounds N] [--only CASE,...] [NAME=]BINARY...

Each case starts the program on its own file (bench/entradas.py writes it),
lets it settle, then measures two windows of the same length in the same
program: first the floor, the program idle with that file open, then the
file changing. Each window gives the CPU the program's host process and its
web process used, as a share of one core (user and system time from /proc).
Both windows read the line count the document bar shows twice a second
(a WebDriver call), so that cost is in the floor too.

log 2k        a server log of 2,000 lines, a line-numbered text, grows by 200
              lines a second (20 lines every 100 ms) for the window.
log 10MiB     the same with a log of about 10 MiB (100,000 lines, plain mode).
rewrite       a C++ source of 2,000 lines rewritten every 2 s (a new file put
              in its place, with a few lines changed, as a build or a
              formatter does).
memory        the host's PSS with a 2,000-line log open, once settled (its
              start), then after the log grew to 25 MiB (1 MiB a poll), after
              it was truncated, after it grew to 25 MiB again and its tab
              was closed; each 5 s after the view showed the change.

For the growing logs, how far the view trails the file: at each reading,
how long ago the file first held a line the view does not show yet (0 when
it shows them all), and after the last write how long until it shows every
line. The goals: the web process at most 20% of a core and the host at most
5% while a log grows, the view never further behind than one poll (1.5 s)
plus the read and render of that poll (0.5 s); the web process at most 25%
while the source is rewritten; the host's PSS at most 1.3 times its start
after the large log was truncated and after it was closed.

Several builds can be given (antes=/tmp/antes/kelvaro depois=build/kelvaro;
each file named kelvaro): each round runs every case on each of them in turn,
so that the machine's load falls on all alike. The load average is printed
with the figures. With KELVARO_BENCH_SMOKE=1: one round, windows of 3 s, the
10 MiB log left out and the memory case grown to 2 MiB only.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import harness  # noqa: E402
from harness import Kelvaro, wait_for  # noqa: E402
import entradas  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
JANELA_S = 3.0 if FUMACA else 30.0
LINHAS_POR_SEGUNDO = 200
PASSO_S = 0.1
LEITURA_S = 0.5
REESCRITA_S = 2.0
SONDAGEM_S = 1.5
MIB = 1 << 20
TETO_MEMORIA = 2 * MIB if FUMACA else 25 * MIB - 256 * 1024
CASOS = ["log 2k", "rewrite", "memory"] if FUMACA else ["log 2k", "log 10MiB", "rewrite", "memory"]
# How long the program is given to settle, and the memory to come back.
SOSSEGO_S = 5.0 if FUMACA else 30.0
ESPERA_S = 1.0 if FUMACA else 5.0

# The line count of the document bar ("14,000 lines · 1.4 MB").
CONTAGEM = "const n = document.querySelector('#shell .doc-note'); return n ? n.textContent : ''"


def carga():
    return " ".join("%.2f" % v for v in os.getloadavg())


def descendentes(raiz):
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


def nome_e_cpu(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            texto = f.read()
    except OSError:
        return None, 0.0
    campos = texto.rsplit(")", 1)[1].split()
    return texto[texto.index("(") + 1:texto.rindex(")")], (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")


def processos(k):
    """{'host': pid, 'web': pid} of the program driven by `k`."""
    raiz = k.pid()
    r = {"host": raiz}
    for p in descendentes(raiz):
        nome, _ = nome_e_cpu(p)
        if nome and nome.startswith("WebKitWebProces"):
            r["web"] = p
    if "web" not in r:
        raise SystemExit("no web process under %s" % raiz)
    return r


def cpu(pids):
    return {k: nome_e_cpu(p)[1] for k, p in pids.items()}


def pss_mib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for linha in f:
            if linha.startswith("Pss:"):
                return int(linha.split()[1]) / 1024
    return float("nan")


def linhas_na_vista(k):
    nota = k.js(CONTAGEM) or ""
    m = re.match(r"([\d,]+) lines?", nota)
    return int(m.group(1).replace(",", "")) if m else (0 if nota.startswith("0 ") else None)


def esperar_vista(k, linhas, prazo=120):
    wait_for(lambda: linhas_na_vista(k) == linhas, timeout=prazo, what="the view at %d lines" % linhas)


def sossegar(pids, teto=SOSSEGO_S):
    """Until the program uses under a tenth of a core over a second (at most
    `teto` seconds)."""
    fim = time.monotonic() + teto
    while time.monotonic() < fim:
        a = sum(cpu(pids).values())
        time.sleep(1.0)
        if sum(cpu(pids).values()) - a < 0.1:
            return True
    return False


class Escritor(threading.Thread):
    """Appends a log's lines to a file at LINHAS_POR_SEGUNDO, noting when the
    file reached each line count."""

    def __init__(self, caminho, linhas, segundos, duracao):
        super().__init__(daemon=True)
        self.caminho, self.linhas, self.segundos, self.duracao = caminho, linhas, segundos, duracao
        self.r = random.Random("seguir-acrescimo")
        self.marcos = [(time.monotonic(), linhas)]
        self.trava = threading.Lock()
        self.fim = None

    def run(self):
        inicio = time.monotonic()
        passo = int(LINHAS_POR_SEGUNDO * PASSO_S)
        n = 0
        with open(self.caminho, "a") as f:
            while True:
                alvo = inicio + n * PASSO_S
                if alvo - inicio >= self.duracao:
                    break
                time.sleep(max(0.0, alvo - time.monotonic()))
                texto, linhas, self.segundos = entradas.linhas_de_log(self.r, passo, self.segundos)
                f.write(texto)
                f.flush()
                with self.trava:
                    self.linhas += linhas
                    self.marcos.append((time.monotonic(), self.linhas))
                n += 1
        self.fim = time.monotonic()

    def atraso(self, vista, agora):
        """How long ago the file first held more lines than `vista`."""
        with self.trava:
            for t, n in self.marcos:
                if n > vista:
                    return agora - t
        return 0.0


def janela_medida(k, pids, duracao, escritor=None, acao=None):
    """CPU shares over `duracao` seconds while the view's count is read every
    LEITURA_S; `escritor` is started with the window, `acao(t)` called at each
    reading. Answers the shares and the delays read."""
    antes = cpu(pids)
    t0 = time.monotonic()
    if escritor:
        escritor.start()
    atrasos = []
    i = 0
    while True:
        alvo = t0 + i * LEITURA_S
        if alvo - t0 > duracao:
            break
        time.sleep(max(0.0, alvo - time.monotonic()))
        if acao:
            acao(time.monotonic() - t0)
        v = linhas_na_vista(k)
        if escritor and v is not None:
            atrasos.append(escritor.atraso(v, time.monotonic()))
        i += 1
    depois = cpu(pids)
    dt = time.monotonic() - t0
    return {p: (depois[p] - antes[p]) / dt for p in pids}, atrasos


def caso_log(nome, binario, pasta, linhas_iniciais):
    harness.BINARY = binario
    caminho = os.path.join(pasta, "servico.log")
    texto, linhas, segundos = entradas.linhas_de_log(random.Random("seguir-log"), linhas_iniciais)
    with open(caminho, "w") as f:
        f.write(texto)
    k = Kelvaro(args=[caminho], cwd=pasta)
    try:
        esperar_vista(k, linhas)
        pids = processos(k)
        sossegar(pids)
        piso, _ = janela_medida(k, pids, JANELA_S)
        escritor = Escritor(caminho, linhas, segundos, JANELA_S)
        medida, atrasos = janela_medida(k, pids, JANELA_S, escritor)
        escritor.join()
        try:
            esperar_vista(k, escritor.linhas, prazo=60)
            alcance = time.monotonic() - escritor.fim
        except AssertionError:
            alcance = None
        return {"piso": piso, "medida": medida, "atrasos": atrasos, "alcance": alcance,
                "linhas": (linhas, escritor.linhas)}
    finally:
        k.close()


def fonte(base, geracao):
    """The source as a build writes it again: a few lines differ each time."""
    linhas = base.split("\n")
    for i in range(7, len(linhas), 250):
        if linhas[i].startswith("  int soma"):
            linhas[i] = "  int soma = %d;" % geracao
    linhas[0] = "// generation %d" % geracao
    return "\n".join(linhas)


def caso_reescrita(nome, binario, pasta):
    harness.BINARY = binario
    caminho = os.path.join(pasta, "gerado.cpp")
    base = entradas.cpp(random.Random("seguir-fonte"), 2000).decode()
    with open(caminho, "w") as f:
        f.write(fonte(base, 0))
    k = Kelvaro(args=[caminho], cwd=pasta)
    try:
        esperar_vista(k, 2000)
        pids = processos(k)
        sossegar(pids)
        piso, _ = janela_medida(k, pids, JANELA_S)
        geracao = [0]

        def reescrever(t):
            if t >= (geracao[0]) * REESCRITA_S and t < JANELA_S:
                geracao[0] += 1
                provisorio = caminho + ".tmp"
                with open(provisorio, "w") as f:
                    f.write(fonte(base, geracao[0]))
                os.replace(provisorio, caminho)

        medida, _ = janela_medida(k, pids, JANELA_S, acao=reescrever)
        ultima = "// generation %d" % geracao[0]
        try:
            wait_for(lambda: k.js("const c = document.querySelector('#shell .code-line');"
                                  "return c ? c.textContent.trim() : ''") == ultima,
                     timeout=10, what="the last rewrite on screen")
            visto = True
        except AssertionError:
            visto = False
        return {"piso": piso, "medida": medida, "reescritas": geracao[0], "visto": visto}
    finally:
        k.close()


def crescer_ate(caminho, r, segundos, ate):
    """Appends about 1 MiB of log a poll until the file holds `ate` bytes;
    answers the lines added and the log's second."""
    linhas = 0
    while os.path.getsize(caminho) < ate:
        falta = ate - os.path.getsize(caminho)
        texto, n, segundos = entradas.linhas_de_log(r, 10000, segundos)
        corte = len(texto.encode()) if len(texto.encode()) <= falta else texto.rfind("\n", 0, falta - 1) + 1
        if corte <= 0:
            break
        texto = texto[:corte]
        with open(caminho, "a") as f:
            f.write(texto)
        linhas += texto.count("\n")
        time.sleep(SONDAGEM_S)
    return linhas, segundos


FECHAR_ABA = """
const done = arguments[arguments.length - 1];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js')]).then(([estado, abas]) => {
  const t = estado.tabs.find((x) => x.name === arguments[0]);
  if (!t) return done('no tab');
  Promise.resolve(abas.closeTab(t.id)).then(() => done(estado.tabs.length), (e) => done(String(e)));
});
"""


def caso_memoria(nome, binario, pasta):
    harness.BINARY = binario
    caminho = os.path.join(pasta, "servico.log")
    pequeno = os.path.join(pasta, "leia-me.txt")
    with open(pequeno, "w") as f:
        f.write("A small file left open when the log's tab closes.\n")
    r = random.Random("seguir-memoria")
    texto, linhas, segundos = entradas.linhas_de_log(r, 2000)
    with open(caminho, "w") as f:
        f.write(texto)
    k = Kelvaro(args=[pequeno, caminho], cwd=pasta)
    try:
        esperar_vista(k, linhas)
        pids = processos(k)
        host = {"host": pids["host"]}
        sossegar(pids)
        time.sleep(ESPERA_S)
        m = {"inicio": pss_mib(pids["host"])}
        mais, segundos = crescer_ate(caminho, r, segundos, TETO_MEMORIA)
        linhas += mais
        esperar_vista(k, linhas)
        time.sleep(ESPERA_S)
        m["crescido"] = pss_mib(pids["host"])
        m["tamanho"] = os.path.getsize(caminho)
        with open(caminho, "w"):
            pass
        esperar_vista(k, 0)
        sossegar(host)
        time.sleep(ESPERA_S)
        m["truncado"] = pss_mib(pids["host"])
        linhas, segundos = crescer_ate(caminho, r, segundos, TETO_MEMORIA)
        esperar_vista(k, linhas)
        restantes = k.driver.execute_async_script(FECHAR_ABA, "servico.log")
        if restantes != 1:
            raise SystemExit("memory: the log's tab did not close: %r" % restantes)
        sossegar(host)
        time.sleep(ESPERA_S)
        m["fechado"] = pss_mib(pids["host"])
        return m
    finally:
        k.close()


def f1(v):
    return "-" if v is None else "%.1f" % v


def pct(v):
    return "-" if v is None else "%.1f%%" % (100 * v)


def mediana(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def escrever_log(nome, caso, r):
    if "erro" in r:
        print(f"{nome}: {caso}: {r['erro']}", flush=True)
        return
    p, m = r["piso"], r["medida"]
    linha = (f"{nome}: {caso}: web {pct(m['web'])} (floor {pct(p['web'])}), host {pct(m['host'])} "
             f"(floor {pct(p['host'])})")
    if "atrasos" in r:
        a = r["atrasos"]
        linha += (f"; view behind the file: median {f1(mediana(a))} s, max {f1(max(a) if a else None)} s; "
                  f"all lines shown {f1(r['alcance'])} s after the last write ({r['linhas'][0]:,} -> "
                  f"{r['linhas'][1]:,} lines)")
    if "reescritas" in r:
        linha += f"; {r['reescritas']} rewrites, the last on screen: {'yes' if r['visto'] else 'NO'}"
    print(linha + f"; load {carga()}", flush=True)


def escrever_memoria(nome, caso, m):
    if "erro" in m:
        print(f"{nome}: memory: {m['erro']}", flush=True)
        return
    base = m["inicio"]
    print(f"{nome}: memory: host PSS at start {base:.1f} MiB; log grown to {m['tamanho'] / MIB:.1f} MiB "
          f"{m['crescido']:.1f} MiB ({m['crescido'] / base:.2f}x); truncated {m['truncado']:.1f} MiB "
          f"({m['truncado'] / base:.2f}x); grown again and closed {m['fechado']:.1f} MiB "
          f"({m['fechado'] / base:.2f}x); load {carga()}", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("programas", nargs="+", help="[NAME=]BINARY")
    ap.add_argument("-n", "--rounds", type=int, default=1 if FUMACA else 3)
    ap.add_argument("--only", default="", help="cases to run, by name, comma-separated")
    a = ap.parse_args()
    casos = [c for c in CASOS if not a.only or c in a.only.split(",")]
    programas = []
    for p in a.programas:
        nome, _, caminho = p.partition("=")
        if not caminho:
            nome, caminho = os.path.basename(p), p
        programas.append((nome, os.path.abspath(caminho)))
    print(f"load {carga()}", flush=True)
    resultados = {(n, c): [] for n, _ in programas for c in casos}
    falhas = 0
    for _ in range(a.rounds):
        for caso in casos:
            for nome, binario in programas:
                # On a loaded machine the driver now and then loses the page
                # ("page crash or hang") or never sees it start: that case
                # runs once more before it counts as no figure.
                for _tentativa in range(2):
                    pasta = tempfile.mkdtemp(prefix="kl-bench-seguir-")
                    try:
                        if caso == "log 2k":
                            r = caso_log(nome, binario, pasta, 2000)
                        elif caso == "log 10MiB":
                            r = caso_log(nome, binario, pasta, 100000)
                        elif caso == "rewrite":
                            r = caso_reescrita(nome, binario, pasta)
                        else:
                            r = caso_memoria(nome, binario, pasta)
                    except Exception as e:  # a start that timed out, a page that died: no figure this time
                        r = {"erro": "no figure: %s: %s" % (type(e).__name__, e)}
                        print(f"{nome}: {caso}: {r['erro']}", flush=True)
                    finally:
                        shutil.rmtree(pasta, ignore_errors=True)
                    if "erro" not in r:
                        break
                if "erro" in r or r.get("visto") is False or ("alcance" in r and r["alcance"] is None):
                    falhas += 1
                resultados[(nome, caso)].append(r)
                (escrever_memoria if caso == "memory" else escrever_log)(nome, caso, r)
    if a.rounds > 1:
        print(f"\nmedians over {a.rounds} rounds:")
        for (nome, caso), rs in resultados.items():
            rs = [r for r in rs if "erro" not in r]
            if not rs:
                continue
            if caso == "memory":
                base = mediana([r["inicio"] for r in rs])
                print(f"  {nome}: memory: start {f1(base)} MiB, grown {f1(mediana([r['crescido'] for r in rs]))}, "
                      f"truncated {f1(mediana([r['truncado'] for r in rs]))} "
                      f"({mediana([r['truncado'] / r['inicio'] for r in rs]):.2f}x), closed "
                      f"{f1(mediana([r['fechado'] for r in rs]))} "
                      f"({mediana([r['fechado'] / r['inicio'] for r in rs]):.2f}x)")
                continue
            med = lambda lado, p: mediana([r[lado][p] for r in rs])
            linha = (f"  {nome}: {caso}: web {pct(med('medida', 'web'))} (floor {pct(med('piso', 'web'))}), "
                     f"host {pct(med('medida', 'host'))} (floor {pct(med('piso', 'host'))})")
            if caso.startswith("log"):
                linha += (f", view behind max {f1(mediana([max(r['atrasos']) for r in rs if r['atrasos']]))} s, "
                          f"caught up {f1(mediana([r['alcance'] for r in rs]))} s after the last write")
            print(linha)
    print(f"load {carga()}")
    if falhas:
        sys.exit("follow benchmark: %d measure(s) gave no figure" % falhas)


if __name__ == "__main__":
    main()
