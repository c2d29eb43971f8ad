"""Runs the end-to-end suite on the real program.

    python3 tests/e2e/run.py --binary build/kelvaro [PATTERN] [-j N]

PATTERN picks test files by name (default test_*.py). Each test runs in a
process of its own (a class that starts one program for all its tests, as a
whole), on an X server and a session bus of its own, up to N at once (default:
the machine's cores), so that none sees another's windows, focus or bus
names. With -j 1 and a DISPLAY already set, the classes run one
after the other in this process on that display instead (the old way, for a
debugger or a visible display). Either way the run fails when a file defines
a test the loader never collects (a class or method name written twice)."""
import argparse
import ast
import fnmatch
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

SCREEN = "1600x900x24"


def units_of(suite):
    """What runs in a process of its own, in discovery order, with its number
    of tests: a class that starts one program for all its tests
    (setUpClass) as a whole, each test of any other class alone."""
    found = {}

    def walk(s):
        for t in s:
            if isinstance(t, unittest.TestSuite):
                walk(t)
            elif type(t).__name__ == "_FailedTest":
                # A file that does not import: loading it alone reports why.
                found[t.id().rsplit(".", 1)[1]] = 1
            elif "setUpClass" in vars(type(t)):
                name = type(t).__module__ + "." + type(t).__name__
                found[name] = found.get(name, 0) + 1
            else:
                found[t.id()] = 1

    walk(suite)
    return found


def testes_encobertos(caminho):
    """What a file defines that the loader never collects: a second class of
    the same name replaces the first, a second method of a class the first
    of its name, and the tests of the one replaced silently never run. One
    text per name, with the lines that define it."""
    with open(caminho, encoding="utf-8") as f:
        arvore = ast.parse(f.read(), filename=caminho)
    nome = os.path.basename(caminho)
    achados = []

    def repetidos(corpo, tipos, onde):
        linhas = {}
        for no in corpo:
            if isinstance(no, tipos):
                linhas.setdefault(no.name, []).append(no.lineno)
        for n, ls in linhas.items():
            if len(ls) > 1:
                achados.append(f"{nome}: {onde}{n} is defined {len(ls)} times (lines "
                               f"{', '.join(map(str, ls))}); only the last one runs")

    repetidos(arvore.body, ast.ClassDef, "class ")
    for no in arvore.body:
        if isinstance(no, ast.ClassDef):
            repetidos(no.body, (ast.FunctionDef, ast.AsyncFunctionDef), f"method {no.name}.")
    return achados


def encobertos_em(pasta, padrao):
    achados = []
    for arquivo in sorted(os.listdir(pasta)):
        if fnmatch.fnmatch(arquivo, padrao) and arquivo.endswith(".py"):
            achados += testes_encobertos(os.path.join(pasta, arquivo))
    return achados


def run_here(suite):
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    # A class whose set-up failed ran no test but counts one error.
    passed = max(0, result.testsRun - failed - len(result.skipped))
    return passed, failed, len(result.skipped), result.testsRun


# Keys repeat only when held a minute. On a loaded machine, xdotool can be
# held up between a key's press and its release for longer than the server's
# usual 660 ms, and the key then repeats: a repeated F10 closes the menu it
# opened, a menu walk goes one item too far, and a repeated Escape closes the
# next dialog the test opens.
SEM_REPETICAO = ("-ardelay", "60000", "-arinterval", "60000")


def start_x():
    """An X server of this run's own; its display number comes back through a
    pipe once it accepts connections, so parallel runs never race for one."""
    leitura, escrita = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(escrita), "-screen", "0", SCREEN, "-nolisten", "tcp",
                             "-noreset", *SEM_REPETICAO], pass_fds=(escrita,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(escrita)
    numero = b""
    with os.fdopen(leitura, "rb") as f:
        while not numero.endswith(b"\n"):
            parte = f.read(1)
            if not parte:
                break
            numero += parte
    if not numero.strip():
        proc.kill()
        proc.wait()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + numero.decode().strip()


# Far above what any class takes on a loaded machine (the longest, about
# 100 s with seven others beside it): a unit that hangs costs the run this.
PRAZO_POR_UNIDADE = 420


def run_class(binary, name):
    """One class in a child process on its own X server and bus: (name,
    output, passed, failed, skipped, seconds)."""
    inicio = time.monotonic()
    xvfb, display = start_x()
    env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1", GTK_A11Y="none", KELVARO_BINARY=binary)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("XAUTHORITY", None)
    try:
        with tempfile.TemporaryFile() as saida:
            filho = subprocess.Popen(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                                      "--binary", binary, "--class", name],
                                     stdout=saida, stderr=subprocess.STDOUT, env=env, cwd=here,
                                     start_new_session=True)
            try:
                code = filho.wait(timeout=PRAZO_POR_UNIDADE)
                estourou = False
            except subprocess.TimeoutExpired:
                # A unit that hangs (a browser the driver never saw start)
                # fails alone instead of holding the whole run.
                os.killpg(filho.pid, signal.SIGKILL)
                code = filho.wait()
                estourou = True
            saida.seek(0)
            texto = saida.read().decode("utf-8", "replace")
            if estourou:
                texto += f"\ne2e: {name} stopped after {PRAZO_POR_UNIDADE} s\n"
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
    contagem = None
    for linha in reversed(texto.splitlines()):
        if linha.startswith("e2e-class: "):
            contagem = [int(x) for x in linha.split()[1:4]]
            break
    if contagem is None:
        # Died before it could count: everything it held counts as failed.
        contagem = [0, 1, 0]
    elif code != 0 and contagem[1] == 0:
        contagem[1] = 1
    return name, texto, *contagem, time.monotonic() - inicio


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("pattern", nargs="?", default="test_*.py")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--class", dest="one", help=argparse.SUPPRESS)
    opts = parser.parse_args()
    binary = os.path.abspath(opts.binary)
    os.environ["KELVARO_BINARY"] = binary

    if opts.one:
        if not os.environ.get("DISPLAY"):
            sys.exit("e2e: no DISPLAY")
        suite = unittest.defaultTestLoader.loadTestsFromName(opts.one)
        passed, failed, skipped, _ = run_here(suite)
        print(f"e2e-class: {passed} {failed} {skipped}")
        sys.exit(0 if failed == 0 else 1)

    # A test that is written but never collected passes unseen: the run
    # fails for it, after running everything else.
    encobertos = encobertos_em(here, opts.pattern)
    for texto in encobertos:
        print(f"e2e: never collected: {texto}", flush=True)

    suite = unittest.defaultTestLoader.discover(here, pattern=opts.pattern)
    if opts.jobs <= 1 and os.environ.get("DISPLAY"):
        passed, failed, skipped, total = run_here(suite)
        print(f"e2e: {passed} passed, {failed} failed, {skipped} skipped")
        sys.exit(0 if failed == 0 and total > 0 and not encobertos else 1)

    classes = units_of(suite)
    if not classes:
        sys.exit(f"e2e: no tests match {opts.pattern}")
    # The units with the most tests first: they set the wall time.
    ordem = sorted(classes, key=lambda c: -classes[c])
    trava = threading.Lock()
    totais = [0, 0, 0]
    falhas = []
    inicio = time.monotonic()

    def uma(name):
        resultado = run_class(binary, name)
        nome, texto, p, f, s, segundos = resultado
        with trava:
            totais[0] += p
            totais[1] += f
            totais[2] += s
            estado = "ok" if f == 0 else "FAILED"
            print(f"e2e: {nome}: {p} passed, {f} failed, {s} skipped ({segundos:.1f} s) {estado}", flush=True)
            if f:
                falhas.append((nome, texto))

    with ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        list(pool.map(uma, ordem))
    for nome, texto in falhas:
        print(f"\n===== {nome} =====\n{texto}", flush=True)
    print(f"e2e: {totais[0]} passed, {totais[1]} failed, {totais[2]} skipped "
          f"in {time.monotonic() - inicio:.0f} s ({len(classes)} processes, {opts.jobs} at once)")
    for texto in encobertos:
        print(f"e2e: FAILED, never collected: {texto}", flush=True)
    sys.exit(0 if totais[1] == 0 and totais[0] + totais[2] > 0 and not encobertos else 1)


if __name__ == "__main__":
    main()
