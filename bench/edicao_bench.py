#!/usr/bin/env python3
"""Quick edit in the real program.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/edicao_bench.py [--rounds N] [--list] [--perf] [NAME=]BINARY...

From the click on Edit to a focused editor on a 10,000-line Python file, on
the first entry of the window (cold: no editor made in it yet; the page may
have loaded its component while idle) and on the next (warm, another file of
the same size), the permission already given for the folder; and the
latency of a keystroke on that file, keys 60 ms apart as a typist's: from the
key's press (a real key event, through XTest) to the first change of the
window's pixels after it (the X server's damage report), and, from inside the
page, from the key-down to the second animation frame after it; with the CPU
each key costs across the program's processes (the program and its web
engine's processes: user and system time from /proc, over the typing,
divided by the keys). The keys are measured twice: the first ones
typed after the editor opened, and the same number again after a few hundred
more keys of prose (words, line breaks) typed unmeasured. The engine compiles
the typing path's code in tiers as it grows hot, and on the first keys that
compilation is a large part of the CPU; the second figure is a typist's
steady pace. The second measure types another letter than the first: the
word the first one typed would otherwise be offered by the completion list,
whose filtering and drawing then weigh on every key (it opens only after a
pause of 100 ms, so whether it did depended on the machine's load). A round
says on how many keys the list was open. Times in ms, with the machine's load.

With --list, a third measure types with the completion list open, as a user
meets it on a long file: a new line starts the word "funcao_", offered by
thousands of the file's words; the list opens in the pause before the
measure, which fails when it did not; the keys then type on in it and take
back what they typed ("1", "2", "3", "5", then four backspaces, in turn), so
the list stays open and filters the file's words on every key. With --perf,
each measure also gives `perf stat` counts of the program's processes over
its keys (task clock, context switches, cycles and instructions where the
machine counts them), per key.

Several builds can be given (e.g. antes=/tmp/old/kelvaro depois=build/kelvaro;
each file named kelvaro, the name the test harness finds the program by):
each round starts every one of them in turn, so that the machine's load
falls on all alike, and the summary gives the median over the rounds.

A measure starts only once the program has settled (under a tenth of a CPU
over a second, within 30 s) and every key typed before it has reached the
page and been painted; when either does not happen, the round says so and
gives no figure for that measure. With KELVARO_BENCH_SMOKE=1: one round,
files of 1,000 lines and 5 keys.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import harness  # noqa: E402
from harness import Kelvaro, allow_editing, wait_for  # noqa: E402
import janela  # noqa: E402


FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
LINHAS = 1000 if FUMACA else 10000
TECLAS = 5 if FUMACA else 100
INTERVALO_MS = 60
# About three hundred keys of prose between the two measures.
AQUECIMENTO = ["the quick brown fox jumps over the lazy dog", "while the typist keeps on typing"] * (1 if FUMACA else 4)

DISPONIVEL = """
const done = arguments[arguments.length - 1];
__klModulo('estado.js').then((t) => done(t.edicaoDisponivel()), () => done(false));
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
    the typing's. Answers (seconds waited, whether it settled, the CPU share
    of the last second)."""
    comeco = time.monotonic()
    antes = sum(t for _, t in cpu_por_processo(raiz).values())
    parcela = None
    while time.monotonic() - comeco < teto:
        inicio = time.monotonic()
        time.sleep(1)
        agora = sum(t for _, t in cpu_por_processo(raiz).values())
        parcela = (agora - antes) / (time.monotonic() - inicio)
        if parcela < 0.1:
            return time.monotonic() - comeco, True, parcela
        antes = agora
    return time.monotonic() - comeco, False, parcela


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
    janelas = wait_for(lambda: k.windows(titulo), what="the window")
    subprocess.run(["xdotool", "windowraise", janelas[-1]], capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", janelas[-1]], capture_output=True)
    return janelas[-1]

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

# Every key-down the editor sees is counted, and the frame after it is
# waited for; only the keys typed while `medindo` was set are measured, so a
# key typed before (late under load) cannot count among them.
OUVIR = """
window.__klBench = { vistas: 0, pendentes: 0, medindo: false, latencias: [], quadros: [], comLista: 0 };
const b = window.__klBench;
const v = document.querySelector('#shell .cm-content');
const editor = v.closest('.cm-editor');
v.addEventListener('keydown', (e) => {
  const t0 = e.timeStamp;
  const medir = b.medindo;
  b.vistas += 1;
  b.pendentes += 1;
  requestAnimationFrame(() => {
    // The frame that paints the key's change: its time on the wall clock.
    if (medir) b.quadros.push(performance.timeOrigin + performance.now());
    requestAnimationFrame(() => {
      b.pendentes -= 1;
      if (!medir) return;
      b.latencias.push(performance.now() - t0);
      if (editor.querySelector(':scope > .cm-tooltip-autocomplete')) b.comLista += 1;
    });
  });
}, true);
return true;
"""

# Waits on the page, rather than by polls that would cost the processes
# under measure their own CPU, until `n` key-downs were seen and every one
# of them painted.
ESPERAR = """
const done = arguments[arguments.length - 1];
const n = arguments[0], prazo = arguments[1], b = window.__klBench, comeco = performance.now();
const olhar = () => {
  if (b.vistas >= n && b.pendentes === 0) done({ vistas: b.vistas, latencias: b.latencias });
  else if (performance.now() - comeco > prazo) done({ vistas: b.vistas, pendentes: b.pendentes, prazo: true });
  else setTimeout(olhar, 250);
};
olhar();
"""

PRAZO_TECLAS_MS = 60000


class Pagina:
    """The page's count of key-downs, against the keys typed."""

    def __init__(self, k):
        self.k = k
        self.enviadas = 0
        k.js(OUVIR)

    def teclar(self, argv, teclas):
        subprocess.run(["xdotool", *argv], check=True)
        self.enviadas += teclas

    def pintou(self):
        return self.k.js("const b = window.__klBench; return b.vistas >= arguments[0] && b.pendentes === 0",
                         self.enviadas)

    def esperar(self):
        """Waits until the page has seen and painted every key typed so far;
        answers None, or why it did not."""
        r = self.k.driver.execute_async_script(ESPERAR, self.enviadas, PRAZO_TECLAS_MS)
        if r.get("prazo"):
            return "%d of %d keys reached the page, %d not painted, in %d s" % (
                r["vistas"], self.enviadas, r["pendentes"], PRAZO_TECLAS_MS // 1000)
        if r["vistas"] != self.enviadas:
            return "the page saw %d key-downs for %d keys typed" % (r["vistas"], self.enviadas)
        return None


EVENTOS_PERF = ("task-clock", "context-switches", "cycles", "instructions")


class Perf:
    """`perf stat` attached to the program's processes while it runs."""

    def __init__(self, pids):
        self.proc = subprocess.Popen(["perf", "stat", "-x", ",", "-e", ",".join(EVENTOS_PERF),
                                      "-p", ",".join(str(p) for p in pids)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # perf attaches before it counts; keys typed earlier would be missed.
        time.sleep(0.3)

    def parar(self):
        """The counts by event, None where the machine does not count it."""
        self.proc.send_signal(signal.SIGINT)
        _, erros = self.proc.communicate(timeout=30)
        r = {}
        for linha in erros.splitlines():
            campos = linha.split(",")
            if len(campos) >= 3 and campos[2] in EVENTOS_PERF:
                try:
                    r[campos[2]] = float(campos[0])
                except ValueError:
                    r[campos[2]] = None
        return r


def medir(k, pagina, danos, raiz, tecla, teclas=TECLAS, lista=False, perf=False):
    """Types `teclas` keys (`tecla`: a key name, or names taken in turn)
    through `danos` (janela.Teclado) once the program has settled and every
    earlier key was painted, with the completion list open when `lista`;
    answers the figures, or {"falha": why}."""
    falha = pagina.esperar()
    if falha:
        return {"falha": "earlier keys: " + falha}
    espera, calmo, parcela = sossegar(raiz, 30)
    if not calmo:
        return {"falha": "could not settle in %.0f s (still %.0f%% of a CPU)" % (espera, parcela * 100),
                "sossego": True}
    if lista and not k.js("return !!document.querySelector('#shell .cm-editor > .cm-tooltip-autocomplete')"):
        return {"falha": "the completion list did not open"}
    k.js("const b = window.__klBench; b.latencias = []; b.quadros = []; b.comLista = 0; b.medindo = true")
    contador = Perf(arvore(raiz)) if perf else None
    antes = cpu_por_processo(raiz)
    pagina.enviadas += teclas
    prensas, tempos_de_dano = danos.digitar(tecla, teclas, INTERVALO_MS / 1000, pagina.pintou, PRAZO_TECLAS_MS / 1000)
    falha = pagina.esperar()
    depois = cpu_por_processo(raiz)
    contagens = contador.parar() if contador else {}
    k.js("window.__klBench.medindo = false")
    if falha:
        return {"falha": falha}
    lat = sorted(k.js("return window.__klBench.latencias"))
    if len(lat) != teclas:
        return {"falha": "%d page frames for %d keys" % (len(lat), teclas)}
    # A key's change is on screen with the first damage after the page's
    # frame that painted it: an earlier one may be the previous key's, late
    # under load.
    # The page's clock and this one are read from the same wall clock, each
    # rounded to the millisecond.
    quadros = [q / 1000 - 0.002 for q in k.js("return window.__klBench.quadros")]
    tela = [next((d - p for d in tempos_de_dano if d >= q), None) for p, q in zip(prensas, quadros)]
    if None in tela:
        return {"falha": "%d of %d keys changed no pixel" % (tela.count(None), teclas)}
    tela = sorted(x * 1000 for x in tela)
    por_nome = {}
    for p, (nome, t) in depois.items():
        por_nome[nome] = por_nome.get(nome, 0.0) + t - (antes[p][1] if p in antes else 0.0)
    total = sum(por_nome.values())
    return {"mediana": percentil(tela, 50), "p95": percentil(tela, 95), "pior": tela[-1],
            "pagina_mediana": percentil(lat, 50), "pagina_p95": percentil(lat, 95),
            "com_lista": k.js("return window.__klBench.comLista"),
            "cpu": total * 1000 / teclas,
            "partes": {n: t * 1000 / teclas for n, t in por_nome.items() if t > 0},
            "perf": {e: (v / teclas if v is not None else None) for e, v in contagens.items()},
            "tela": tela, "latencias": lat,
            "espera": espera, "carga": carga()}


def escrever(nome, quando, r):
    if "falha" in r:
        print(f"{nome}: {quando}: no figure: {r['falha']}; load {carga()}", flush=True)
        return
    partes = ", ".join(f"{n} {t:.1f}" for n, t in sorted(r["partes"].items(), key=lambda x: -x[1]))
    lista = f"; the completion list was open on {r['com_lista']} keys" if r["com_lista"] else ""
    if r["perf"]:
        lista += "; perf stat per key: " + ", ".join(
            f"{e} {'-' if v is None else ('%.2f ms' % v if e == 'task-clock' else '%.3g' % v)}"
            for e, v in r["perf"].items())
    print(f"{nome}: {quando}: {TECLAS} keys {INTERVALO_MS} ms apart: key to painted frame (X damage) "
          f"median {r['mediana']:.1f} ms, p95 {r['p95']:.1f} ms, worst {r['pior']:.1f} ms; "
          f"key-down to the page's second frame median {r['pagina_mediana']:.1f} ms, p95 {r['pagina_p95']:.1f} ms; "
          f"CPU per key, all processes: {r['cpu']:.1f} ms ({partes}){lista}; "
          f"settled {r['espera']:.0f} s before; load {r['carga']}", flush=True)


FASES = ("first keys", "after prose")
FASE_DA_LISTA = "list open"
# The word typed on a line of its own before the measure with the list open:
# every "funcao_N" of the file starts with it.
PALAVRA_DA_LISTA = "funcao_"
TECLAS_NA_LISTA = ["1", "2", "3", "5"] + ["BackSpace"] * 4

# Starts a word at the end of the edited buffer as typed input (the
# completion opens on it after a pause); no key goes through the X server, so
# the page's count of key-downs is left as it was.
COMECAR_PALAVRA = """
const done = arguments[arguments.length - 1];
const [nome, texto] = arguments;
__klModulo('estado.js').then((e) => {
  const v = e.tabs.find((t) => t.name === nome).editor.view;
  const fim = v.state.doc.length;
  v.dispatch({ changes: { from: fim, insert: texto }, selection: { anchor: fim + texto.length },
    userEvent: 'input.type', scrollIntoView: true });
  done(true);
}, (e) => done(String(e)));
"""


def escrever_python(caminho):
    """A Python file of LINHAS lines."""
    with open(caminho, "w") as f:
        for i in range(1, LINHAS + 1):
            f.write(f"def funcao_{i}(a, b):  # linha {i}\n" if i % 2 else f"    return a * {i} + b\n")


def preparar(k, pasta, nomes):
    """Waits until the program shows `nomes` (in `pasta`) with edit mode
    available, and unlocks the folder once, outside any measure; the editor
    component stays unloaded."""
    wait_for(lambda: k.js("return document.querySelectorAll('#tabbar .tab').length") == len(nomes), timeout=20,
             what="tabs")
    wait_for(lambda: k.driver.execute_async_script(DISPONIVEL), what="edit mode available")
    k.driver.execute_script("window.__VITRAL__.core.invoke('kl_edit_begin', arguments[0])",
                            {"path": os.path.join(pasta, nomes[0]), "raiz": pasta})
    allow_editing(k)
    wait_for(lambda: "desbloqueado" in k.log(), what="unlock")
    k.invoke("kl_edit_end", {"path": os.path.join(pasta, nomes[0])})


def rodada(nome, binario, pasta, lista=False, perf=False):
    """One program's round: the entry into edit mode, then the two measures
    (three with `lista`)."""
    harness.BINARY = binario
    r = {}
    try:
        k = Kelvaro(args=[pasta, "frio.py", "morno.py"], cwd=pasta, lang="en")
    except AssertionError as e:
        # A machine loaded enough to hold the start past the harness's
        # deadline costs this program its round, not the others theirs.
        for fase in FASES + ((FASE_DA_LISTA,) if lista else ()):
            r[fase] = {"falha": "the program did not start: %s" % e}
            escrever(nome, fase, r[fase])
        return r
    try:
        preparar(k, pasta, ["frio.py", "morno.py"])
        frio = k.driver.execute_async_script(ENTRAR, "frio.py")
        morno = k.driver.execute_async_script(ENTRAR, "morno.py")
        for x in (frio, morno):
            if isinstance(x, dict):
                raise SystemExit("no editor: %r" % x)
        r["frio"], r["morno"] = frio, morno
        print(f"{nome}: Edit to focused editor, {LINHAS:,} lines: cold {frio:.1f} ms, warm {morno:.1f} ms",
              flush=True)

        # The waits for keys run in the page, up to their own deadline.
        k.driver.set_script_timeout(PRAZO_TECLAS_MS / 1000 + 30)
        pagina = Pagina(k)
        danos = janela.Teclado(focar_janela(k))
        try:
            # The caret's jump: the Control key and End.
            pagina.teclar(["key", "ctrl+End"], 2)
            raiz = k.pid()
            r[FASES[0]] = medir(k, pagina, danos, raiz, "x", perf=perf)
            escrever(nome, FASES[0], r[FASES[0]])
            for linha in AQUECIMENTO:
                pagina.teclar(["type", "--delay", str(INTERVALO_MS), linha], len(linha))
                pagina.teclar(["key", "Return"], 1)
            # Not x again: the word of x typed by the first measure would be
            # offered by the completion list.
            r[FASES[1]] = medir(k, pagina, danos, raiz, "z", perf=perf)
            escrever(nome, f"{FASES[1]} ({sum(len(l) + 1 for l in AQUECIMENTO)} more keys)", r[FASES[1]])
            if lista:
                # Keys still on their way would land in the word and close the list.
                falha = pagina.esperar()
                comecou = None if falha else k.driver.execute_async_script(COMECAR_PALAVRA, "morno.py",
                                                                           "\n" + PALAVRA_DA_LISTA)
                r[FASE_DA_LISTA] = (medir(k, pagina, danos, raiz, TECLAS_NA_LISTA, lista=True, perf=perf)
                                    if comecou is True else
                                    {"falha": "earlier keys: %s" % falha if falha else "no word started: %s" % comecou})
                escrever(nome, f"{FASE_DA_LISTA} (after \"{PALAVRA_DA_LISTA}\", keys "
                         f"{' '.join(TECLAS_NA_LISTA)} in turn)", r[FASE_DA_LISTA])
        finally:
            danos.fechar()
    finally:
        k.close()
    return r


def contagens_perf(medidas):
    """(event, format, per-key values over the rounds) of the perf counts the
    measures hold."""
    for e in EVENTOS_PERF:
        vs = [b["perf"][e] for b in medidas if b.get("perf", {}).get(e) is not None]
        if vs:
            yield e, (lambda v: "%.2f ms" % v) if e == "task-clock" else (lambda v: "%.3g" % v), vs


def resumo(programas, rodadas, fases=FASES):
    print(f"\nsummary over {len(rodadas)} round(s), medians of the rounds' figures (ms):")
    for nome, _ in programas:
        rs = [rd[nome] for rd in rodadas if nome in rd]
        if not rs:
            continue
        med = lambda xs: statistics.median(xs) if xs else None
        f = lambda v: "-" if v is None else f"{v:.1f}"
        print(f"  {nome}: edit cold {f(med([x['frio'] for x in rs if 'frio' in x]))},"
              f" warm {f(med([x['morno'] for x in rs if 'morno' in x]))}")
        for fase in fases:
            boas = [x[fase] for x in rs if fase in x and "falha" not in x[fase]]
            faltas = sum(1 for x in rs if fase in x and "falha" in x[fase])
            print(f"  {nome}: {fase}: key to painted frame median {f(med([b['mediana'] for b in boas]))}"
                  f" (rounds {', '.join(f(b['mediana']) for b in boas) or '-'}),"
                  f" p95 {f(med([b['p95'] for b in boas]))}; page's second frame median"
                  f" {f(med([b['pagina_mediana'] for b in boas]))}; CPU per key {f(med([b['cpu'] for b in boas]))}"
                  + "".join(f"; {e} per key {g(med(vs))}" for e, g, vs in contagens_perf(boas))
                  + (f"; {faltas} round(s) gave no figure" if faltas else ""))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("programas", nargs="+", help="[NAME=]BINARY")
    ap.add_argument("-n", "--rounds", type=int, default=1 if FUMACA else 3)
    ap.add_argument("--list", action="store_true", help="a third measure, typing with the completion list open")
    ap.add_argument("--perf", action="store_true", help="perf stat counts of each measure's keys")
    a = ap.parse_args()
    fases = FASES + ((FASE_DA_LISTA,) if a.list else ())
    programas = []
    for p in a.programas:
        nome, _, caminho = p.partition("=")
        if not caminho:
            nome, caminho = os.path.basename(p), p
        programas.append((nome, os.path.abspath(caminho)))
    print(f"load {carga()}", flush=True)
    pasta = tempfile.mkdtemp(prefix="kl-bench-edit-")
    rodadas = []
    falhou = False
    try:
        for nome_arq in ("frio.py", "morno.py"):
            escrever_python(os.path.join(pasta, nome_arq))
        original = {n: open(os.path.join(pasta, n)).read() for n in ("frio.py", "morno.py")}
        for _ in range(a.rounds):
            rd = {}
            for nome, binario in programas:
                # Every program starts from the same files: nothing typed is
                # saved, but a draft or a save would change the next round.
                for n, texto in original.items():
                    with open(os.path.join(pasta, n), "w") as f:
                        f.write(texto)
                rd[nome] = rodada(nome, binario, pasta, a.list, a.perf)
                falhou = falhou or any("falha" in rd[nome][f] and not rd[nome][f].get("sossego") for f in fases)
            rodadas.append(rd)
        resumo(programas, rodadas, fases)
        print(f"load {carga()}")
    finally:
        shutil.rmtree(pasta, ignore_errors=True)
    # The smoke shows that the measure works: keys lost or never painted fail
    # it; a machine too busy to settle does not.
    if FUMACA and falhou:
        sys.exit("keystroke measure gave no figure")


if __name__ == "__main__":
    main()
