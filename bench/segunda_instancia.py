#!/usr/bin/env python3
"""A second start handing its file to the running program: from exec to the
second process's exit, with no other client on the program's socket and with
three connected clients that never write (each held a start for its 2 s
deadline when clients were served one after another). The goal is under 1 s.

    NO_AT_BRIDGE=1 xvfb-run -a /usr/bin/python3 bench/segunda_instancia.py build/kelvaro

Prints, for each case, the first start and the median and best of the rest,
in milliseconds, with the load average: the machine may be shared.
"""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import isolated_env, wait_for  # noqa: E402
from janela import sem_atualizacoes  # noqa: E402

BINARIO = os.path.abspath(sys.argv[1])
# The first round and one more in the smoke run: it only shows the benchmark
# still runs.
RODADAS = 2 if os.environ.get("KELVARO_BENCH_SMOKE") == "1" else 10
META_MS = 1000


def medir(home, env, n):
    caminho = os.path.join(home, f"f{n}.txt")
    with open(caminho, "w") as f:
        f.write("x\n")
    t0 = time.monotonic()
    r = subprocess.run([BINARIO, caminho], env=env, cwd=home, capture_output=True, timeout=30)
    ms = (time.monotonic() - t0) * 1000
    if r.returncode != 0:
        sys.exit(f"a segunda partida saiu com {r.returncode}: {r.stderr.decode(errors='replace')}")
    return ms


def main():
    home = tempfile.mkdtemp(prefix="kl-bench-segunda-")
    env = isolated_env(home)
    sem_atualizacoes(env)
    log_path = os.path.join(home, "stderr.log")
    log = open(log_path, "wb")
    primeira = subprocess.Popen([BINARIO], stdout=log, stderr=log, env=env, cwd=home)
    ociosos = []
    try:
        wait_for(lambda: b"boot ok" in open(log_path, "rb").read(), timeout=30, what="the first start")
        n = 0
        for nome, quantos in (("sem clientes", 0), ("3 clientes parados", 3)):
            for _ in range(quantos):
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(os.path.join(env["XDG_RUNTIME_DIR"], "kelvaro.sock"))
                ociosos.append(s)
            tempos = []
            for _ in range(RODADAS):
                n += 1
                tempos.append(medir(home, env, n))
            resto = tempos[1:]
            print(f"{nome:20} primeira {tempos[0]:7.1f} ms  mediana {statistics.median(resto):7.1f} ms  "
                  f"melhor {min(resto):7.1f} ms  (meta < {META_MS} ms)")
        print(f"carga: {os.getloadavg()[0]:.1f}")
    finally:
        for s in ociosos:
            s.close()
        primeira.terminate()
        try:
            primeira.wait(timeout=10)
        except subprocess.TimeoutExpired:
            primeira.kill()
        log.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
