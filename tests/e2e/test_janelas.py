"""Two document windows: menu actions reach only the window they are sent to,
and a tab dragged with the mouse moves to the other window or out into a new
one."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import Kelvaro, holds, wait_for, tab_names, active_tab

HERE = os.path.dirname(os.path.abspath(__file__))


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def menu_ids():
    """Every id the native menu bar can send, from the menu's source."""
    with open(os.path.join(HERE, "..", "..", "src", "menu", "menu.cpp"), encoding="utf-8") as f:
        fonte = f.read()
    ids = set(re.findall(r'acao\(\s*"([^"]+)"', fonte))
    for prefixo in re.findall(r'"((?:recent|open-with)-)"\s*\+', fonte):
        ids.discard(prefixo)
        ids.update(f"{prefixo}{i}" for i in range(8))
    return ids


def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


# The change poll runs ten times as often: "the poll sees no change" watches
# many polls and still ends quickly.
ESCALA = 0.1
SONDAGEM_S = harness.RELOAD_POLL_S * ESCALA


class WindowsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-janelas-")
        self.addCleanup(shutil.rmtree, self.work, True)
        for nome in ("a.txt", "b.txt", "c.txt", "d.txt"):
            write(os.path.join(self.work, nome), f"texto de {nome}\n")

        def prepare(k):
            data = os.path.join(k.env["XDG_DATA_HOME"], "app.kelvaro.viewer")
            os.makedirs(data, mode=0o700, exist_ok=True)
            write(os.path.join(data, "roots-allow.json"), json.dumps(
                {"versao": 2, "arquivos": [], "pastas": [{"caminho": self.work, "bookmark": None}]}))

        self.k = Kelvaro(args=["a.txt", "b.txt", "c.txt"], cwd=self.work, lang="pt", before_start=prepare,
                         timer_scale=ESCALA)
        self.addCleanup(self.k.close)
        d = self.k.driver
        wait_for(lambda: tab_names(self.k) == ["a.txt", "b.txt", "c.txt"], what="main's tabs")
        self.main = d.current_window_handle
        d.switch_to.new_window("window")
        self.w2 = d.current_window_handle
        wait_for(lambda: self.k.js("return window.__klBoot && window.__klBoot.fim"), what="w2's page")
        self.assertEqual(self.k.js("return window.__VITRAL_INTERNALS__.metadata.currentWindow.label"), "w2")
        status, err = self.k.invoke("kl_send_to_window", {"label": "w2", "paths": [os.path.join(self.work, "d.txt")]})
        self.assertEqual(status, "ok", err)
        wait_for(lambda: tab_names(self.k) == ["d.txt"], what="w2's tab")
        # No window manager under Xvfb: the windows are placed side by side.
        self.x_main = self.x_window("a.txt — Kelvaro", "b.txt — Kelvaro", "c.txt — Kelvaro")
        self.x_w2 = self.x_window("d.txt — Kelvaro")
        for win, x in ((self.x_main, 0), (self.x_w2, 800)):
            xdo("windowsize", "--sync", win, 780, 640)
            xdo("windowmove", "--sync", win, x, 0)
        # Each page laid out again at its window's new width.
        for handle in (self.main, self.w2):
            self.on(handle)
            wait_for(lambda: self.k.js("return window.innerWidth") == 780, what="the page at the new width")

    def x_window(self, *names):
        def achar():
            # Only this test's own program: windows of earlier tests may
            # linger on the display with the same titles.
            for name in names:
                out = self.k.windows(f"^{name}$")
                if out:
                    return out[0]
            return None
        return wait_for(achar, what=f"the X window of {names[0]}")

    def on(self, handle):
        self.k.driver.switch_to.window(handle)

    def send_menu(self, target, ids):
        """Sends kl://menu items the way the host does: an event addressed to
        one window's label, its payload the id."""
        return self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const [alvo, ids] = [arguments[0], arguments[1]];
            Promise.all(ids.map((id) => window.__VITRAL__.event.emitTo(alvo, 'kl://menu', id)))
              .then(() => done('ok'), (e) => done(String(e)));
            """, target, ids)

    def count_menu_events(self, handle):
        """Counts the kl://menu events the window hears; answers once the
        listener is in place."""
        self.on(handle)
        return self.k.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            window.__menus = [];
            const label = window.__VITRAL_INTERNALS__.metadata.currentWindow.label;
            window.__VITRAL__.event.listen('kl://menu', (e) => window.__menus.push(e.payload), { target: label })
              .then(() => done(true), (e) => done(String(e)));""")

    def zoom(self):
        return self.k.js("return document.getElementById('zoomValue').value")

    def text(self):
        return self.k.js("return document.getElementById('shell').innerText")

    def test_each_menu_item_reaches_only_its_window_and_acts_there(self):
        self.assertTrue(self.count_menu_events(self.w2))
        self.assertTrue(self.count_menu_events(self.main))

        # Visible effects in main, none in w2.
        self.assertEqual(self.zoom(), "100%")
        self.on(self.w2)
        self.assertEqual(self.send_menu("main", ["zoom-in", "zoom-in", "find"]), "ok")
        self.on(self.main)
        wait_for(lambda: self.zoom() == "120%", what="main zoomed in")
        wait_for(lambda: self.k.js("return !document.getElementById('findbar').hidden"), what="main's find bar")
        self.on(self.w2)
        self.assertEqual(self.k.js("return document.getElementById('findbar').hidden"), True)
        self.on(self.main)
        self.assertEqual(self.send_menu("main", ["zoom-reset"]), "ok")
        wait_for(lambda: self.zoom() == "100%", what="main's zoom reset")
        self.k.js("document.getElementById('zoomValue').blur()")

        # A forced reload reads the disk even where the poll sees no change:
        # same size, same modification time. The new bytes are readied beside
        # the file and swapped in whole: written in place, a poll could catch
        # the file truncated or under a new time before the old time is put
        # back, and reload for its own reasons.
        caminho = os.path.join(self.work, "c.txt")
        antes = os.stat(caminho)
        novo = os.path.join(self.work, ".c.txt.novo")
        write(novo, "TEXTO DE c.txt\n")
        os.utime(novo, ns=(antes.st_atime_ns, antes.st_mtime_ns))
        os.replace(novo, caminho)
        holds(lambda: "texto de c.txt" in self.text(), 20 * SONDAGEM_S, what="the old text through the polls")
        self.assertIn("texto de c.txt", self.text())
        self.assertEqual(self.send_menu("main", ["reload"]), "ok")
        wait_for(lambda: "TEXTO DE c.txt" in self.text(), what="the reloaded text")

        self.assertEqual(self.send_menu("main", ["close-tab"]), "ok")
        wait_for(lambda: tab_names(self.k) == ["a.txt", "b.txt"], what="main's active tab closed")
        self.on(self.w2)
        self.assertEqual(tab_names(self.k), ["d.txt"])
        self.assertEqual(self.zoom(), "100%")

        # Every other id of the menu bar, sent to w2 only, is heard there and
        # nowhere else. Ids that open dialogs or windows are left to the
        # tests of their own parts.
        todos = sorted(menu_ids() - {"open", "new-window", "tab-to-window", "quit", "manual", "close-tab", "reload"}
                       - {f"recent-{i}" for i in range(8)}
                       - {"open-in-editor", "open-with-other"} - {f"open-with-{i}" for i in range(8)}
                       - {"print", "settings", "check-updates"})
        self.assertEqual(self.send_menu("w2", todos), "ok")
        wait_for(lambda: len(self.k.js("return window.__menus")) >= len(todos) + 0, what="w2 heard its items")
        self.assertEqual(sorted(self.k.js("return window.__menus")), todos)
        self.on(self.main)
        self.assertEqual(sorted(self.k.js("return window.__menus")),
                         sorted(["zoom-in", "zoom-in", "find", "zoom-reset", "reload", "close-tab"]))
        # w2 ran its own: its zoom went in and out again, its find bar opened.
        self.on(self.w2)
        self.assertTrue(self.k.js("return !document.getElementById('findbar').hidden"))
        self.k.js("document.querySelector('#findbar input') && document.querySelector('#findbar input').blur()")

    def screen_offset(self, handle, x_win):
        """Screen position minus page position, learned from one real
        pointer movement over the window."""
        self.on(handle)
        self.k.js("""window.__desvio = null;
            document.addEventListener('mousemove', (e) => {
              window.__desvio = [e.screenX - e.clientX, e.screenY - e.clientY];
            }, { once: true });""")
        geo = xdo("getwindowgeometry", "--shell", x_win)
        gx = int(re.search(r"X=(\d+)", geo).group(1))
        gy = int(re.search(r"Y=(\d+)", geo).group(1))
        xdo("mousemove", "--sync", gx + 300, gy + 300)
        xdo("mousemove", "--sync", gx + 310, gy + 305)
        return wait_for(lambda: self.k.js("return window.__desvio"), what="a mouse movement over the page")

    def tab_center(self, name):
        return self.k.js("""
            const t = [...document.querySelectorAll('#tabbar .tab')]
              .find((e) => e.querySelector('.tab-name').textContent === arguments[0]);
            // On the label: the tab's middle can be its reload button.
            const r = t.querySelector('.tab-name').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""", name)

    def drag(self, start, end, cue):
        """Drags with the left button from `start` to `end` (screen points),
        releasing once the page shows the drag's `cue` (the class on its body
        for where the tab will go): the page has seen the pointer there."""
        xdo("mousemove", "--sync", *start)
        xdo("mousedown", 1)
        x0, y0 = start
        x1, y1 = end
        for i in range(1, 11):
            xdo("mousemove", int(x0 + (x1 - x0) * i / 10), int(y0 + (y1 - y0) * i / 10))
            # Not a wait: paces the motion so that GTK, which merges pointer
            # motion queued together, hands the page a path of movements
            # rather than one jump.
            time.sleep(0.05)
        wait_for(lambda: self.k.js("return document.body.classList.contains(arguments[0])", cue),
                 what=f"the drag's {cue} cue")
        xdo("mouseup", 1)

    def test_a_tab_dragged_onto_the_other_window_moves_there(self):
        self.on(self.main)
        self.assertIn("b.txt", tab_names(self.k))
        dx, dy = self.screen_offset(self.main, self.x_main)
        cx, cy = self.tab_center("b.txt")
        self.drag((int(cx + dx), int(cy + dy)), (1200, 400), "tab-to-window")
        wait_for(lambda: "b.txt" not in tab_names(self.k), what="b.txt gone from main")
        self.on(self.w2)
        wait_for(lambda: "b.txt" in tab_names(self.k), what="b.txt in w2")
        wait_for(lambda: active_tab(self.k) == "b.txt", what="b.txt shown in w2")
        self.assertIn("texto de b.txt", self.text())

    def test_a_tab_dropped_on_no_window_opens_a_new_one(self):
        self.on(self.w2)
        # The dragged tab is not its window's only one.
        status, err = self.k.invoke("kl_send_to_window", {"label": "w2", "paths": [os.path.join(self.work, "b.txt")]})
        self.assertEqual(status, "ok", err)
        wait_for(lambda: tab_names(self.k) == ["d.txt", "b.txt"], what="w2's second tab")
        antes = set(self.k.driver.window_handles)
        dx, dy = self.screen_offset(self.w2, self.x_w2)
        cx, cy = self.tab_center("d.txt")
        # Below both windows: no window of the program is there.
        self.drag((int(cx + dx), int(cy + dy)), (1200, 800), "tab-will-detach")
        wait_for(lambda: "d.txt" not in tab_names(self.k), what="d.txt gone from w2")
        # The driver does not adopt windows the program makes on its own; the
        # new window is found on the screen, titled by the tab it shows.
        nova = self.x_window("d.txt — Kelvaro")
        self.assertNotIn(nova, (self.x_main, self.x_w2))
        self.assertEqual(set(self.k.driver.window_handles), antes)

if __name__ == "__main__":
    unittest.main()
