"""Launching: paths from the command line, a second start handing its paths to
the running program, the allowed roots it remembers."""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, Kelvaro, isolated_env, wait_for


class CommandLineTest(unittest.TestCase):
    def test_missing_file_is_reported_and_the_existing_one_allowed(self):
        work = tempfile.mkdtemp(prefix="kl-work-")
        try:
            with open(os.path.join(work, "a.txt"), "w") as f:
                f.write("alpha\n")
            k = Kelvaro(args=["a.txt", "missing.md"], cwd=work, lang="pt")
            try:
                note = wait_for(lambda: k.js("const n = document.getElementById('klNote');"
                                             "return n && n.textContent"), what="refusal note")
                self.assertEqual(note, "Não foi possível abrir “missing.md”: arquivo não encontrado.")
                self.assertTrue(k.js("return document.getElementById('klNote').classList.contains('is-erro')"))
                roots_file = os.path.join(k.data_dir, "roots-allow.json")
                wait_for(lambda: os.path.exists(roots_file), what="roots-allow.json")
                with open(roots_file) as f:
                    roots = json.load(f)
                self.assertEqual([e["caminho"] for e in roots["arquivos"]], [os.path.join(work, "a.txt")])
                self.assertEqual(roots["pastas"], [])
                log = k.log()
                self.assertIn("[open-with] 1 recusado(s): " + os.path.join(work, "missing.md"), log)
                self.assertIn("[webview:info] open-with drenado: 1", log)
            finally:
                k.close()
        finally:
            shutil.rmtree(work, ignore_errors=True)


class SecondLaunchTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kl-e2e-")
        self.env = isolated_env(self.home)
        self.work = os.path.join(self.home, "work")
        os.makedirs(self.work)
        self.procs = []
        self.logs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        for f in self.logs:
            f.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, *args):
        log = open(os.path.join(self.home, f"stderr-{len(self.logs)}.log"), "w+b")
        self.logs.append(log)
        p = subprocess.Popen([BINARY, *args], stdout=log, stderr=log, env=self.env, cwd=self.work)
        self.procs.append(p)
        return p

    def text(self, i):
        f = self.logs[i]
        f.flush()
        f.seek(0)
        return f.read().decode("utf-8", "replace")

    def touch(self, name):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(name)
        return path

    def test_second_start_hands_its_file_to_the_running_window(self):
        self.touch("b.txt")
        self.start()
        wait_for(lambda: "boot ok" in self.text(0), timeout=20, what="first boot")
        second = self.start("b.txt")
        # Held to the 10 s wait for the running one's receipt, it would not
        # end in time; how fast a free hand-over is, bench/segunda_instancia.py
        # measures.
        self.assertEqual(second.wait(timeout=5), 0)
        wait_for(lambda: "open-with drenado: 1" in self.text(0), what="the running window draining b.txt")
        self.assertIn("[open-with] 1 caminho(s): " + os.path.join(self.work, "b.txt"), self.text(0))
        self.assertEqual(self.text(1).strip(), "")

    def test_a_file_named_like_a_switch_after_the_separator_is_only_a_path(self):
        # A user's start asks the update feed after some seconds: not here.
        data = os.path.join(self.env["XDG_DATA_HOME"], "app.kelvaro.viewer")
        os.makedirs(data, mode=0o700, exist_ok=True)
        with open(os.path.join(data, "prefs.json"), "w") as f:
            json.dump({"verificar_atualizacoes": False}, f)
        # As `kelvaro -- *` hands it over in a folder holding such a file.
        switch = self.touch("--automation")
        other = self.touch("a.txt")
        self.start("--", "--automation", "a.txt")
        # Under automation there would be no boot and no log for a driver
        # that never comes.
        wait_for(lambda: "boot ok" in self.text(0), timeout=20, what="the program booting as a user's")
        wait_for(lambda: "open-with drenado: 2" in self.text(0), what="the window draining both files")
        self.assertIn(f"[open-with] 2 caminho(s): {switch}, {other}", self.text(0))

    def test_idle_connections_do_not_delay_a_second_start(self):
        self.touch("c.txt")
        self.start()
        wait_for(lambda: "boot ok" in self.text(0), timeout=20, what="first boot")
        # A second start on this machine, now, with nobody else connected:
        # what the one below is compared with, so that a loaded machine
        # slows both alike.
        t0 = time.monotonic()
        self.assertEqual(self.start("c.txt").wait(timeout=60), 0)
        alone = time.monotonic() - t0
        wait_for(lambda: "open-with drenado: 1" in self.text(0), what="the running window draining c.txt")
        idle = []
        try:
            # Connected and silent, as a stuck or hostile client would be.
            for _ in range(3):
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(os.path.join(self.env["XDG_RUNTIME_DIR"], "kelvaro.sock"))
                idle.append(s)
            t0 = time.monotonic()
            second = self.start("c.txt")
            self.assertEqual(second.wait(timeout=60), 0)
            # Served one after another, three idle clients would hold a start
            # for 6 s more than a start alone.
            self.assertLess(time.monotonic() - t0, alone + 4.0)
            wait_for(lambda: self.text(0).count("open-with drenado: 1") >= 2,
                     what="the running window draining c.txt again")
            self.assertIn("[open-with] 1 caminho(s): " + os.path.join(self.work, "c.txt"), self.text(0))
        finally:
            for s in idle:
                s.close()

    def test_three_simultaneous_first_starts_give_one_primary(self):
        names = [self.touch(f"x{i}.txt") for i in range(3)]
        for n in names:
            self.start(os.path.basename(n))
        wait_for(lambda: sum(p.poll() is not None for p in self.procs) >= 2, timeout=20,
                 what="two starts to hand over and end")
        ended = [p for p in self.procs if p.poll() is not None]
        self.assertEqual([p.returncode for p in ended], [0, 0])
        (primary_index,) = [i for i, p in enumerate(self.procs) if p.poll() is None]
        for n in names:
            wait_for(lambda: ("caminho(s): " + n) in self.text(primary_index), what=n)


if __name__ == "__main__":
    unittest.main()
