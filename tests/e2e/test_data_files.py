"""The data folder at start: leftovers of a crashed write are cleared, and
data files that cannot be read are set aside instead of being written over."""
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, isolated_env, wait_for


class DataFolderAtStartTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kl-e2e-")
        self.env = isolated_env(self.home)
        self.data = os.path.join(self.env["XDG_DATA_HOME"], "app.kelvaro.viewer")
        os.makedirs(self.data, mode=0o700)
        self.log_path = os.path.join(self.home, "stderr.log")
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    def write(self, name, data, age_s=0):
        path = os.path.join(self.data, name)
        with open(path, "wb") as f:
            f.write(data)
        if age_s:
            t = time.time() - age_s
            os.utime(path, (t, t))
        return path

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def test_stale_temporaries_go_and_unreadable_files_are_set_aside(self):
        stale = self.write(".tmpAbC123", b"half a write", age_s=120)
        fresh = self.write(".tmpXyZ789", b"a write in progress")
        prefs = b'{"manter_no_dock": "no"}'
        roots = b'{"versao": 2, "arquivos": [{"caminho": 7}]}'
        self.write("prefs.json", prefs)
        self.write("roots-allow.json", roots)

        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen([BINARY], stdout=log, stderr=log, env=self.env, cwd=self.home)
        try:
            wait_for(lambda: "[prefs] ilegível guardado de lado" in self.log(), timeout=60,
                     what="prefs.json set aside")
        except AssertionError as e:
            raise AssertionError(f"{e}; exit {self.proc.poll()}; the program's log:\n{self.log()}") from None

        self.assertFalse(os.path.exists(stale))
        self.assertTrue(os.path.exists(fresh))
        self.assertIn("[escrita] temporário abandonado removido: " + stale, self.log())
        for stem, data, tag in (("prefs", prefs, "prefs"), ("roots-allow", roots, "alcance")):
            aside = glob.glob(os.path.join(self.data, stem + ".corrompido-*.json"))
            self.assertEqual(len(aside), 1, stem)
            with open(aside[0], "rb") as f:
                self.assertEqual(f.read(), data)
            self.assertIn(f"[{tag}] ilegível guardado de lado: {aside[0]}", self.log())
