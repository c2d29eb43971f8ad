"""The data folder at start: leftovers of a crashed write are cleared, and
data files that cannot be read are set aside instead of being written over;
files of gigabytes wherever the program reads its data cost it nothing."""
import glob
import hashlib
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, Kelvaro, isolated_env, tab_names, wait_for

GIGABYTES = 4 << 30


def peak_memory(pid):
    """The process's peak resident memory, in bytes."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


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


class DataFilesThatAreLinksTest(unittest.TestCase):
    """A data file that is a link is written through it, but never over what
    is not a regular file: a link to a FIFO (or, for root, to a device) is set
    aside as the link, and the FIFO stays a FIFO."""

    def test_links_to_fifos_are_set_aside_and_the_fifos_stay(self):
        elsewhere = tempfile.mkdtemp(prefix="kl-e2e-fifos-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        doc = os.path.join(os.path.realpath(elsewhere), "nota.txt")
        with open(doc, "w") as f:
            f.write("uma nota\n")
        names = ("prefs.json", "roots-allow.json", "window-state.json", "atualizacao.json")
        fifos = {n: os.path.join(elsewhere, "fila-" + n) for n in names}

        def lay_out(k):
            os.makedirs(k.data_dir, mode=0o700)
            for name, fifo in fifos.items():
                os.mkfifo(fifo, 0o600)
                os.symlink(fifo, os.path.join(k.data_dir, name))
            # The updater's first pass reads and writes its record at once.
            k.env["KELVARO_UPDATE_FIRST_PASS_MS"] = "0"

        k = Kelvaro(args=[doc], before_start=lay_out)
        self.addCleanup(k.close)
        wait_for(lambda: tab_names(k) == ["nota.txt"], timeout=60, what="the document's tab")
        roots = os.path.join(k.data_dir, "roots-allow.json")
        wait_for(lambda: os.path.isfile(roots) and not os.path.islink(roots), what="roots-allow.json written")
        record = os.path.join(k.data_dir, "atualizacao.json")
        wait_for(lambda: os.path.isfile(record) and not os.path.islink(record), what="atualizacao.json written")
        state = os.path.join(k.data_dir, "window-state.json")
        try:
            k.js("window.__VITRAL__.core.invoke('kl_close_window'); return true;")
        except Exception:
            pass  # the window may be gone before the answer travels back
        wait_for(lambda: os.path.isfile(state) and not os.path.islink(state), what="window-state.json written")

        for name, fifo in fifos.items():
            self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode), name)
            aside = glob.glob(os.path.join(k.data_dir, name[:-5] + ".corrompido-*.json"))
            self.assertEqual(len(aside), 1, name)
            self.assertEqual(os.readlink(aside[0]), fifo)
        with open(roots) as f:
            self.assertIn(doc, f.read())
        # Nothing was created beside them either.
        self.assertEqual(sorted(os.listdir(elsewhere)),
                         sorted(["nota.txt", *(os.path.basename(f) for f in fifos.values())]))


class DataFilesOfGigabytesTest(unittest.TestCase):
    """A sparse file costs its maker no disk: one of gigabytes in each place
    the program reads its data from must cost the program nothing either."""

    def test_a_start_and_a_document_read_none_of_them(self):
        self.files = tempfile.mkdtemp(prefix="kl-e2e-files-")
        self.addCleanup(shutil.rmtree, self.files, True)
        doc = os.path.join(os.path.realpath(self.files), "nota.txt")
        with open(doc, "w") as f:
            f.write("uma nota\n")
        key = hashlib.sha256(doc.encode()).hexdigest()[:16]
        placed = {}

        def lay_out(k):
            places = {
                "prefs": os.path.join(k.data_dir, "prefs.json"),
                "roots": os.path.join(k.data_dir, "roots-allow.json"),
                "geometry": os.path.join(k.data_dir, "window-state.json"),
                "updater": os.path.join(k.data_dir, "atualizacao.json"),
                "marks index": os.path.join(k.data_dir, "marcacoes", "index.json"),
                "marks": os.path.join(k.data_dir, "marcacoes", key + ".json"),
                "draft": os.path.join(k.data_dir, "rascunhos", key + ".json"),
                "menu entry": os.path.join(k.env["XDG_DATA_HOME"], "applications", "grande.desktop"),
                "autostart": os.path.join(k.env["XDG_CONFIG_HOME"], "autostart", "app.kelvaro.viewer.desktop"),
            }
            for path in places.values():
                os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
                with open(path, "wb") as f:
                    f.truncate(GIGABYTES)
            placed.update(places)

        k = Kelvaro(args=[doc], before_start=lay_out)
        self.addCleanup(k.close)
        wait_for(lambda: tab_names(k) == ["nota.txt"], timeout=60, what="the document's tab")
        # Each reader, asked at least once: the page may have asked already.
        ok, marks = k.invoke("kl_marks_get", {"path": doc})
        self.assertEqual(ok, "ok", marks)
        self.assertEqual(marks["marks"], [])
        self.assertEqual(k.invoke("kl_draft_get", {"path": doc}), ("ok", None))
        ok, editors = k.invoke("kl_editor_list", {"atualizar": True})
        self.assertEqual(ok, "ok", editors)
        ok, system = k.invoke("kl_get_system_prefs", {})
        self.assertEqual(ok, "ok", system)
        self.assertFalse(system["login"])
        self.assertEqual(k.invoke("kl_update_state", {})[0], "ok")

        pid = k.pid()
        self.assertIsNotNone(pid)
        self.assertLess(peak_memory(pid), 1 << 30, k.log())

        # Set aside, as unreadable files are, where that is the rule...
        for stem in ("prefs", "roots-allow", "window-state", "marcacoes/index", "marcacoes/" + key):
            aside = glob.glob(os.path.join(k.data_dir, stem + ".corrompido-*.json"))
            self.assertEqual([os.path.getsize(a) for a in aside], [GIGABYTES], stem)
        # ...and elsewhere left as they are.
        for name in ("draft", "menu entry", "autostart"):
            self.assertEqual(os.path.getsize(placed[name]), GIGABYTES, name)
        self.assertIn("ignorado (grande demais)", k.log())
