"""The main window as a user sees it: created hidden, shown once its page has
painted its first screen."""
import os
import subprocess
import tempfile
import shutil
import time
import unittest

from harness import BINARY, isolated_env, wait_for


def windows_of(pid):
    out = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True, text=True)
    return [w for w in out.stdout.split()]


def viewable(win):
    out = subprocess.run(["xwininfo", "-id", win], capture_output=True, text=True).stdout
    return "IsViewable" in out


class MainWindowTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kl-e2e-")
        # Its own runtime folder too: the single instance's socket lives
        # there, and a program left by another test must not take this start.
        self.env = isolated_env(self.home)
        self.log = open(os.path.join(self.home, "stderr.log"), "w+b")

    def tearDown(self):
        if getattr(self, "proc", None) and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def stderr(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def test_starts_hidden_and_is_shown_after_the_first_paint(self):
        self.proc = subprocess.Popen([BINARY], stdout=self.log, stderr=self.log, env=self.env, cwd=self.home)
        seen_hidden = False
        end = time.monotonic() + 15
        shown = None
        # No pause between looks: each one runs two X clients, which paces it.
        while time.monotonic() < end and shown is None:
            wins = windows_of(self.proc.pid)
            vis = [w for w in wins if viewable(w)]
            if vis:
                shown = vis[0]
            elif "boot ok" not in self.stderr():
                seen_hidden = True
        self.assertIsNotNone(shown, "the main window never became visible")
        self.assertTrue(seen_hidden, "the window was visible before the page booted")
        wait_for(lambda: "[webview:info] boot ok · " in self.stderr(), what="boot report")
        name = subprocess.run(["xdotool", "getwindowname", shown], capture_output=True, text=True).stdout.strip()
        self.assertEqual(name, "Kelvaro")
        # The window carries the program's icon.
        props = subprocess.run(["xprop", "-id", shown, "_NET_WM_ICON"], capture_output=True, text=True).stdout
        self.assertIn("_NET_WM_ICON(CARDINAL)", props)


if __name__ == "__main__":
    unittest.main()
