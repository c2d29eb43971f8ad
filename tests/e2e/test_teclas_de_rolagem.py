"""The reading view's scrolling keys in the real program: Ctrl+Home and
Ctrl+End reach the start and the end of a long file, as Home and End do."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Kelvaro, focus_window, wait_for


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)


class ScrollKeysTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-teclas-")
        path = os.path.join(self.work, "longo.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(f"linha {i}\n" for i in range(1, 3001)))
        self.k = Kelvaro(args=[path])

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_ctrl_home_and_ctrl_end_scroll_the_reading_view(self):
        k = self.k
        wait_for(lambda: k.js("return document.querySelectorAll('#tabbar .tab').length") == 1, timeout=15,
                 what="the tab")
        wait_for(lambda: k.js("const s = document.getElementById('scroller'); return s.scrollHeight > 3 * s.clientHeight"),
                 what="a long document")
        wins = k.windows("Kelvaro$")
        focus_window(wins[-1])
        topo = "return document.getElementById('scroller').scrollTop"
        fundo = ("const s = document.getElementById('scroller');"
                 "return s.scrollTop + s.clientHeight >= s.scrollHeight - 2")
        key("ctrl+End")
        wait_for(lambda: k.js(fundo), what="Ctrl+End at the end")
        key("ctrl+Home")
        wait_for(lambda: k.js(topo) == 0, what="Ctrl+Home at the start")


if __name__ == "__main__":
    unittest.main()
