"""Showing a file in the file manager, which the window asks and never waits
for."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from harness import Kelvaro, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))


@unittest.skipUnless(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "needs a session bus (dbus-run-session)")
class SilentFileManagerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-work-")
        cls.paths = []
        for name in ("a.txt", "b.txt", "c.txt"):
            path = os.path.join(cls.work, name)
            with open(path, "w") as f:
                f.write(name)
            cls.paths.append(path)
        cls.fm = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "silent_file_manager.py")],
                                  stdout=subprocess.PIPE, text=True)
        cls.fm_lines = []
        threading.Thread(target=lambda: cls.fm_lines.extend(iter(cls.fm.stdout.readline, "")), daemon=True).start()
        wait_for(lambda: any(l.strip() in ("ready", "lost") for l in cls.fm_lines), what="the fake file manager")
        if "ready\n" not in cls.fm_lines:
            cls.tearDownFakeManager()
            raise unittest.SkipTest("another file manager owns the name on this bus")
        cls.k = Kelvaro(args=["a.txt", "b.txt", "c.txt"], cwd=cls.work)

    @classmethod
    def tearDownFakeManager(cls):
        cls.fm.terminate()
        cls.fm.wait(timeout=5)

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        cls.tearDownFakeManager()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_window_answers_while_the_file_manager_never_does(self):
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const core = window.__VITRAL__.core;
            const reveals = arguments[0].map(p => core.invoke("kl_reveal_path", { path: p })
              .then(v => ["ok", v], e => ["err", e]));
            const t0 = performance.now();
            core.invoke("kl_version").then(async v => {
              const ms = performance.now() - t0;
              done({ version: v, ms, reveals: await Promise.all(reveals) });
            }, e => done({ error: String(e) }));
            """, self.paths)
        self.assertEqual(res.get("version"), "1.68.0", res)
        # A blocked main thread held each reveal 5 s; a free one answers in a
        # few milliseconds: half the block tells them apart on a busy machine.
        self.assertLess(res["ms"], 2500, res)
        self.assertEqual(res["reveals"], [["ok", None]] * 3)
        # All three reached the file manager, which still holds them unanswered.
        expected = sorted("ShowItems file://" + p + "\n" for p in self.paths)
        wait_for(lambda: sorted(l for l in self.fm_lines if l.startswith("ShowItems")) == expected,
                 what="the three requests at the file manager")
        self.assertIsNone(self.fm.poll())
        self.assertNotIn("[desktop]", self.k.log())



def _no_desktop_apps(k):
    """Nothing on this bus shows files, and no app opens a folder: the
    reveal's fallback must fail too."""
    # The system's data folder without its desktop entries: schemas, icons
    # and the MIME database stay where the web view's helpers look for them.
    share = os.path.join(k.home, "share")
    os.makedirs(share, exist_ok=True)
    for name in os.listdir("/usr/share"):
        if name != "applications":
            os.symlink(os.path.join("/usr/share", name), os.path.join(share, name))
    k.env["XDG_DATA_DIRS"] = share
    k.env["XDG_CONFIG_DIRS"] = os.path.join(k.home, "no-config")


@unittest.skipUnless(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "needs a session bus (dbus-run-session)")
class NoFileManagerTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-work-")
        self.path = os.path.join(self.work, "a.txt")
        with open(self.path, "w") as f:
            f.write("a\n")
        self.k = Kelvaro(args=["a.txt"], cwd=self.work, before_start=_no_desktop_apps)

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_a_reveal_that_fails_after_its_answer_is_shown_in_the_window(self):
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            window.__VITRAL__.core.invoke("kl_reveal_path", { path: arguments[0] })
              .then(v => done(["ok", v]), e => done(["err", String(e)]));
            """, self.path)
        self.assertEqual(res, ["ok", None])
        note = wait_for(lambda: self.k.js("const n = document.getElementById('klNote');"
                                          "return n && n.classList.contains('is-erro') ? n.textContent : '';"),
                        what="the failure note")
        self.assertIn("No file manager answered and the folder did not open", note)


if __name__ == "__main__":
    unittest.main()
