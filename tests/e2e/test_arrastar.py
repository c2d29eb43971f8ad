"""Dropping on the real window from another program, through the X drag and
drop protocol: a folder and files open as the tree's root and as tabs, text
opens nothing, and a drag that only passes over the window tells the page it
left."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from harness import Kelvaro, active_tab, heard, listen_own, tab_names, wait_for, write, xdo

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag_source.py")


def geometry(xwin):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", xwin],
                         capture_output=True, text=True, check=True).stdout
    geo = dict(line.split("=") for line in out.split())
    return int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])


class DragSource:
    """One drag_source.py window at the bottom right of the screen, and the
    mouse that drags from it."""

    def __init__(self, kind, values):
        largura, altura = (int(v) for v in subprocess.run(
            ["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True).stdout.split())
        self.proc = subprocess.Popen([sys.executable, SOURCE, str(largura - 140), str(altura - 140), kind, *values],
                                     stdout=subprocess.PIPE, text=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()
        ready = wait_for(lambda: next((l for l in self.lines if l.startswith("ready ")), None),
                         what="the drag source on screen")
        x, y, w, h = (int(v) for v in ready.split()[1:])
        self.centre = (x + w // 2, y + h // 2)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.strip())

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)

    def accepted(self):
        acoes = [l for l in self.lines if l.startswith("action ")]
        return bool(acoes) and acoes[-1] != "action 0"

    def _glide(self, de, para, passos=15):
        # X drags are a conversation: the source sends one position, the
        # window below answers, then the next. Steps with pauses let every
        # motion be a question of its own.
        for i in range(1, passos + 1):
            x = de[0] + (para[0] - de[0]) * i // passos
            y = de[1] + (para[1] - de[1]) * i // passos
            xdo("mousemove", str(x), str(y))
            time.sleep(0.03)

    def _hover(self, ponto, condicao, what):
        """Nudges the pointer around `ponto` until `condicao` holds: a window
        answers the drag only when the pointer moves."""
        lado = [1]

        def tentar():
            lado[0] = -lado[0]
            xdo("mousemove", str(ponto[0] + lado[0]), str(ponto[1]))
            return condicao()

        wait_for(tentar, timeout=15, step=0.1, what=what)

    def drag_to(self, alvo, leave_then=None):
        """Presses on the source, drags to `alvo` and waits until the window
        there would take the drop. With `leave_then`, drags back onto the
        source, waits for `leave_then()` and lets go there; otherwise lets go
        over `alvo`. Waits for the drag to end."""
        xdo("mousemove", "--sync", str(self.centre[0]), str(self.centre[1]))
        xdo("mousedown", "1")
        try:
            self._glide(self.centre, alvo)
            self._hover(alvo, self.accepted, "the window under the pointer to accept the drag")
            if leave_then:
                self._glide(alvo, self.centre)
                self._hover(self.centre, leave_then, "the drag to leave the window")
        finally:
            xdo("mouseup", "1")
        wait_for(lambda: "end" in self.lines, what="the end of the drag")


class DropTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.realpath(tempfile.mkdtemp(prefix="kl-arrastar-"))
        cls.pasta = os.path.join(cls.work, "projeto")
        write(os.path.join(cls.pasta, "leia.md"), "# Leia\n")
        write(os.path.join(cls.pasta, "src", "main.c"), "int main(void) { return 0; }\n")
        cls.pasta_solta = os.path.join(cls.work, "soltos")
        for nome in ("um.txt", "dois.md", "tres.txt", "quatro.txt"):
            write(os.path.join(cls.pasta_solta, nome), f"{nome}\n")
        cls.k = Kelvaro(cwd=cls.work, lang="en")
        xwin = wait_for(lambda: (lambda w: w[0] if len(w) == 1 else None)(cls.k.windows("Kelvaro$")),
                        what="the main X window")
        x, y, w, h = geometry(xwin)
        # Well inside the web view, which fills the window under the menu bar.
        cls.alvo = (x + w // 3, y + h // 2)

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def drop(self, kind, values, leave_then=None):
        fonte = DragSource(kind, values)
        try:
            fonte.drag_to(self.alvo, leave_then)
        finally:
            fonte.close()
        # The source learns whether the window took the drop.
        falhou = any(l.startswith("failed") for l in fonte.lines)
        self.assertEqual(falhou, leave_then is not None, fonte.lines)

    def soltos(self, *nomes):
        return [os.path.join(self.pasta_solta, n) for n in nomes]

    def tree_folders(self):
        """The folder rows of the tree, by path (open files are listed there
        too, in a section of their own)."""
        return self.k.js("return [...document.querySelectorAll('#treeBody .tree-item.dir')].map(e => e.dataset.path)")

    def roots(self):
        """The allowed folder and file roots the host saved."""
        try:
            with open(os.path.join(self.k.data_dir, "roots-allow.json"), encoding="utf-8") as f:
                dados = json.load(f)
        except FileNotFoundError:
            return [], []
        return [e["caminho"] for e in dados["pastas"]], [e["caminho"] for e in dados["arquivos"]]

    def test_1_a_folder_becomes_the_trees_root_and_files_open_in_drop_order(self):
        self.drop("--paths", [self.pasta, *self.soltos("um.txt", "dois.md")])
        wait_for(lambda: tab_names(self.k) == ["um.txt", "dois.md"], what="both dropped files open")
        self.assertEqual(active_tab(self.k), "dois.md")
        # The root shows, open, with its listing read through the fence.
        wait_for(lambda: self.tree_folders() == [self.pasta, os.path.join(self.pasta, "src")],
                 what="the dropped folder as the tree's root")
        # The host allowed what was dropped, and it stays allowed next time.
        pastas, arquivos = self.roots()
        self.assertIn(self.pasta, pastas)
        self.assertEqual(set(self.soltos("um.txt", "dois.md")) - set(arquivos), set())

    def test_2_text_opens_nothing_and_the_next_drop_still_works(self):
        antes = tab_names(self.k)
        self.drop("--text", ["just", "some", "words"])
        # Drops reach the page in order: had the text opened anything, it
        # would show before the file dropped after it.
        self.drop("--paths", self.soltos("tres.txt"))
        wait_for(lambda: "tres.txt" in tab_names(self.k), what="the file dropped after the text")
        self.assertEqual(tab_names(self.k), antes + ["tres.txt"])
        self.assertEqual(active_tab(self.k), "tres.txt")
        self.assertFalse(self.k.js("return document.body.classList.contains('dragging')"))

    def test_3_a_drag_that_passes_over_the_window_tells_the_page_it_left(self):
        self.assertIs(listen_own(self.k, "vitral://drag-leave"), True)
        antes = tab_names(self.k)
        self.drop("--paths", self.soltos("quatro.txt"), leave_then=lambda: heard(self.k, "vitral://drag-leave"))
        wait_for(lambda: not self.k.js("return document.body.classList.contains('dragging')"),
                 what="the drop look gone")
        self.assertEqual(tab_names(self.k), antes)
        self.assertNotIn(os.path.join(self.pasta_solta, "quatro.txt"), self.roots()[1])


if __name__ == "__main__":
    unittest.main()
