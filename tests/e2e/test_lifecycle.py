"""Closing and quitting with unsaved work, the native question, the menu bar,
the About box and the window's remembered place."""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import (BINARY, Kelvaro, close_from_the_menu, end_frozen, freeze_page, heard, isolated_env, listen_own,
                     screenshot, wait_for)


SHOTS = os.environ.get("KELVARO_E2E_SHOTS")


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "120", *keys], check=True)


class OwnWindows:
    """The visible windows of a program started without automation, as the
    harness's menu walk asks for them."""

    def __init__(self, pid):
        self.pid = pid

    def windows(self, name):
        out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid), "--name", name],
                             capture_output=True, text=True)
        return out.stdout.split()


def main_x_window(pid):
    wins = OwnWindows(pid).windows("^Kelvaro$")
    return wins[0] if wins else None


# The close and quit watchdog waits a quarter of its 3 s: long enough for a
# page that answers at once, short enough for the tests that wait it out.
ESCALA = 0.25
# A page acknowledges far within 3 s, but not always within 750 ms on a busy
# machine: the case of an acknowledged close keeps the whole wait.
ESPERA_INTEIRA = {"test_acknowledged_close_gets_no_native_question"}


class CloseAndQuitTest(unittest.TestCase):
    def setUp(self):
        self.escala = 1 if self._testMethodName in ESPERA_INTEIRA else ESCALA
        self.k = Kelvaro(timer_scale=self.escala)
        self.frozen = None

    def tearDown(self):
        if self.frozen:
            end_frozen(self.frozen)
        self.k.close()

    def test_close_with_unsaved_tab_asks_the_page_then_natively(self):
        k = self.k
        self.assertEqual(k.invoke("kl_set_dirty", {"path": "/tmp/a.txt", "valor": True}), ("ok", None))
        # A page that answers asks its own question (or closes when none of
        # its tabs is unsaved); the native question is for a page that does
        # not answer, which a stopped web process plays.
        self.frozen = freeze_page(k)
        close_from_the_menu(k)
        wait_for(lambda: "[escrita] fechar main: aba suja, perguntando à janela" in k.log(), what="log line")
        # No acknowledgement: the native question once the watchdog's time is up.
        dialog = wait_for(lambda: k.windows("Unsaved changes"), timeout=8, what="native question")
        self.assertIn("[escrita] main não respondeu em 750 ms (Fechar): diálogo nativo", k.log())
        if SHOTS:
            screenshot(os.path.join(SHOTS, "pergunta-nativa.png"))
        self.assertTrue(dialog)
        # Cancel keeps the window.
        subprocess.run(["xdotool", "windowraise", dialog[0]], check=True)
        harness.focus_window(dialog[0])
        key("Escape")
        wait_for(lambda: not k.windows("Unsaved changes"), what="question closed")
        # The watchdog's last word: after it nothing closes the window.
        wait_for(lambda: "[escrita] main: o usuário cancelou o Fechar sem resposta da janela" in k.log(),
                 what="the cancel in the log")
        self.assertTrue(k.windows("Kelvaro$"), "the window stays after Cancel")

    def test_close_without_unsaved_tabs_saves_the_geometry_and_closes(self):
        k = self.k
        state = os.path.join(k.data_dir, "window-state.json")
        self.assertFalse(os.path.exists(state))
        try:
            # The window (and with it the page that asked) may be gone
            # before the answer travels back.
            k.js("window.__VITRAL__.core.invoke('kl_close_window'); return true;")
        except Exception:
            pass
        wait_for(lambda: os.path.exists(state), what="window-state.json")
        with open(state) as f:
            saved = json.load(f)
        self.assertEqual(list(saved), ["main"])
        self.assertEqual(saved["main"]["largura"], 1100)

    def test_acknowledged_close_gets_no_native_question(self):
        k = self.k
        k.invoke("kl_set_dirty", {"path": "/tmp/a.txt", "valor": True})
        # The page acknowledges the request at once and, holding no unsaved
        # tab of its own, lets the window close.
        try:
            k.js("window.__VITRAL__.core.invoke('kl_close_window'); return true;")
        except Exception:
            pass
        # The watchdog wakes, finds the request answered and says so, unless
        # the program ended first with its last window.
        wait_for(lambda: "[escrita] main: pedido 1 resolvido antes do prazo" in k.log() or k.pid() is None,
                 timeout=10 * harness.CLOSE_WATCHDOG_S * self.escala, what="the watchdog standing down")
        self.assertEqual(k.windows("Unsaved changes"), [])
        self.assertNotIn("sem resposta", k.log())

    def test_quit_from_the_menu_with_unsaved_tab_asks_the_page(self):
        k = self.k
        self.assertTrue(listen_own(k, "kl://quit-requested"))
        k.invoke("kl_set_dirty", {"path": "/tmp/b.txt", "valor": True})
        harness.through_the_menu(k, self.main_window(), "Up", "Return")  # File menu, its last item: Exit
        wait_for(lambda: heard(k, "kl://quit-requested") == [[{"label": "main", "path": "/tmp/b.txt"}]],
                 what="kl://quit-requested")
        self.assertEqual(k.invoke("kl_close_ack"), ("ok", None))

    def test_about_box_from_the_menu(self):
        harness.through_the_menu(self.k, self.main_window(), "Left", "Up", "Return")  # Help menu, its last item: About
        wait_for(lambda: self.k.windows("About Kelvaro"), what="About box")
        if SHOTS:
            screenshot(os.path.join(SHOTS, "sobre.png"))
        key("Return")

    def main_window(self):
        """This test's own main window: other tests' windows may still be on
        the display."""
        return wait_for(lambda: self.k.windows("^Kelvaro$"), what="main window")[0]


class GeometryTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kl-e2e-")
        self.env = isolated_env(self.home)
        self.state = os.path.join(self.env["XDG_DATA_HOME"], "app.kelvaro.viewer", "window-state.json")
        self.procs = []

    def tearDown(self):
        # A program left running would take the next test's start as a
        # second start of its own.
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait(timeout=10)
        shutil.rmtree(self.home, ignore_errors=True)

    def run_program(self):
        log = open(os.path.join(self.home, "stderr.log"), "ab")
        p = subprocess.Popen([BINARY], stdout=log, stderr=log, env=self.env, cwd=self.home)
        self.procs.append(p)
        log.close()
        try:
            win = wait_for(lambda: main_x_window(p.pid), timeout=20, what="main window")
        except AssertionError:
            with open(os.path.join(self.home, "stderr.log"), errors="replace") as f:
                raise AssertionError("main window never showed; exit code %s; log:\n%s" % (p.poll(), f.read()))
        return p, win

    def position(self, win):
        out = subprocess.run(["xdotool", "getwindowgeometry", win], capture_output=True, text=True).stdout
        pos = out.split("Position: ")[1].split(" ")[0].split(",")
        size = out.split("Geometry: ")[1].split()[0].split("x")
        return int(pos[0]), int(pos[1]), int(size[0]), int(size[1])

    def test_saved_at_exit_and_restored_at_the_next_start(self):
        p, win = self.run_program()
        # Not waits: each place is held as a user leaves a window, longer than
        # the 800 ms that make a geometry firm (geometria/rastro.hpp). This
        # start runs without automation, whose timer scale is not read.
        subprocess.run(["xdotool", "windowsize", "--sync", win, "900", "640"], check=True)
        subprocess.run(["xdotool", "windowmove", "--sync", win, "210", "120"], check=True)
        time.sleep(1.0)
        # A second, later move makes the first geometry firm; come back to it.
        subprocess.run(["xdotool", "windowmove", "--sync", win, "211", "121"], check=True)
        time.sleep(1.0)
        subprocess.run(["xdotool", "windowmove", "--sync", win, "210", "120"], check=True)
        time.sleep(1.0)
        before = self.position(win)
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=10), 0)
        with open(self.state) as f:
            saved = json.load(f)
        self.assertIn("main", saved)

        p2, win2 = self.run_program()
        try:
            wait_for(lambda: self.position(win2) == before, timeout=5, what=f"window back at {before}")
        finally:
            p2.terminate()
            p2.wait(timeout=10)

    def test_a_polite_kill_with_several_windows_open_ends_cleanly(self):
        # Each window goes as the program ends, one after the other: none may
        # be freed while the next is still being torn down.
        p, win = self.run_program()
        proprias = OwnWindows(p.pid)
        for n in (2, 3):
            # File: Open…, Open Recent, New Window.
            harness.through_the_menu(proprias, win, "Down", "Down", "Down", "Return")
            # A new window makes its own page: slow on a loaded machine.
            wait_for(lambda: len(proprias.windows("^Kelvaro$")) == n, timeout=60, what=f"{n} windows")
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
