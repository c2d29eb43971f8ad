"""Finding one's way in the real program: the folder tree following the
disk, the find panel over file names and the document, the keyboard
shortcuts pressed on the real window (each press acting once), and the
page's own context menus on a right click."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Kelvaro, active_tab, focus_window, show_tab, tab_names, wait_for, write, xdo


# The tree's poll runs ten times as often.
ESCALA = 0.1


class NavigationTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-navegar-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.docs = os.path.join(self.work, "docs")
        # Every third line holds the word, so the document has 100 hits.
        write(os.path.join(self.docs, "notas.txt"),
              "".join(f"linha {i}{' alvo' if i % 3 == 0 else ''}\n" for i in range(1, 301)))
        write(os.path.join(self.docs, "leia.md"), "# Leia\n\nNada aqui.\n")
        write(os.path.join(self.docs, "outro.txt"), "outro\n")
        write(os.path.join(self.docs, "alvo-raso.txt"), "raso\n")
        # Under a folder the tree never reads: only the disk search meets it.
        write(os.path.join(self.docs, "sub", "fundo", "alvo-escondido.txt"), "fundo\n")
        args = [self.docs] + [os.path.join(self.docs, n) for n in ("notas.txt", "leia.md", "outro.txt")]
        self.k = Kelvaro(args=args, cwd=self.work, lang="en", timer_scale=ESCALA)
        self.addCleanup(self.k.close)
        wait_for(lambda: tab_names(self.k) == ["notas.txt", "leia.md", "outro.txt"], what="the three tabs")
        self.xwin = wait_for(self.x_window, what="the main X window")
        # Every key press that reaches the page is written down.
        self.k.js("window.__teclas = []; window.addEventListener('keydown', e => window.__teclas.push("
                  "(e.ctrlKey ? 'C-' : '') + (e.altKey ? 'A-' : '') + e.key), true);")

    def x_window(self):
        # The window of this test's own program: a window left behind by an
        # earlier test on the same display must not take the key presses.
        wins = self.k.windows("Kelvaro$")
        return wins[0] if len(wins) == 1 else None

    def active(self):
        return active_tab(self.k)

    def show(self, name):
        show_tab(self.k, name)

    def press(self, combo, count_as):
        """One real key press on the window; exactly one keydown of it must
        reach the page."""
        self.k.js("window.__teclas = []")
        focus_window(self.xwin)
        # A lone Shift after it marks the end: keys reach the page in the
        # order they were sent, so a second copy of the press would be there
        # before the Shift.
        xdo("key", "--window", self.xwin, "--clearmodifiers", combo, "shift")
        wait_for(lambda: count_as in self.k.js("return window.__teclas"), timeout=30, what=f"{combo} delivered")
        wait_for(lambda: "Shift" in self.k.js("return window.__teclas"), timeout=30, what="the Shift after it")
        self.assertEqual(self.k.js("return window.__teclas.filter(t => t === arguments[0]).length", count_as), 1,
                         f"{combo} reached the page more than once")

    def type_text(self, text):
        xdo("type", "--window", self.xwin, "--delay", "40", text)

    def tree_names(self):
        return self.k.js("return [...document.querySelectorAll('#treeBody .tree-item .tree-name')]"
                         ".map(e => e.textContent)")

    def right_click(self, selector):
        """A real right click in the middle of the element: the web view sits
        at the bottom of the window, under the menu bar."""
        r = self.k.js("const e = document.querySelector(arguments[0]); e.scrollIntoView({block: 'center', behavior: 'instant'});"
                      "const b = e.getBoundingClientRect();"
                      "return [b.left + b.width / 2, b.top + b.height / 2, window.innerHeight];", selector)
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.xwin],
                             capture_output=True, text=True, check=True).stdout
        geo = dict(line.split("=") for line in out.split())
        x = int(geo["X"]) + int(r[0])
        y = int(geo["Y"]) + int(geo["HEIGHT"]) - int(r[2]) + int(r[1])
        focus_window(self.xwin)
        xdo("mousemove", "--sync", str(x), str(y))
        xdo("click", "3")
        wait_for(lambda: self.k.js("return !document.getElementById('ctxMenu').hidden"), what="the page's menu")
        return self.k.js("return [...document.querySelectorAll('#ctxMenu .ctx-item')]"
                         ".map(b => [b.textContent, b.disabled])")

    def test_opening_a_folder_shows_its_tree(self):
        wait_for(lambda: "notas.txt" in self.tree_names(), what="the root's listing")
        self.assertEqual(self.tree_names(), ["docs", "sub", "alvo-raso.txt", "leia.md", "notas.txt", "outro.txt"])
        self.assertTrue(self.k.js("return document.body.classList.contains('tree-on')"))
        # A click on a file row opens it through the reading road.
        self.k.js("[...document.querySelectorAll('#treeBody .tree-item')]"
                  ".find(e => e.textContent.includes('alvo-raso.txt')).click()")
        wait_for(lambda: self.active() == "alvo-raso.txt", what="the clicked file's tab")
        self.k.js("document.querySelector('#tabbar .tab.is-active .tab-close').click()")
        wait_for(lambda: len(tab_names(self.k)) == 3, what="the extra tab closed")

    def test_the_tree_follows_files_created_and_deleted(self):
        wait_for(lambda: "notas.txt" in self.tree_names(), what="the root's listing")
        novo = os.path.join(self.docs, "novo.md")
        write(novo, "novo\n")
        wait_for(lambda: "novo.md" in self.tree_names(), what="the created file in the tree")
        os.remove(novo)
        wait_for(lambda: "novo.md" not in self.tree_names(), what="the deleted file gone")

    def test_find_lists_names_from_disk_and_hits_and_jumps(self):
        self.show("notas.txt")
        self.press("ctrl+f", "C-f")
        wait_for(lambda: self.k.js("return !document.getElementById('findbar').hidden"), what="the find bar")
        self.assertEqual(self.k.js("return document.activeElement.id"), "findInput")
        self.type_text("alvo")
        wait_for(lambda: self.k.js("return document.getElementById('findCount').textContent") == "1/100",
                 what="the document's hits counted")
        files = wait_for(lambda: (lambda n: n if "alvo-escondido.txt" in n else None)(self.k.js(
            "return [...document.querySelectorAll('#findFilesList .find-hit-text')].map(e => e.textContent)")),
            what="the disk search's file")
        self.assertEqual(files, ["alvo-raso.txt", "alvo-escondido.txt"])
        self.assertEqual(self.k.js("return document.querySelectorAll('#findDocList .find-hit').length"), 50)
        self.assertEqual(self.k.js("return document.querySelector('#findDocList .find-hit-sub').textContent"),
                         "line 3")
        self.assertEqual(self.k.js("return CSS.highlights.get('kl-hit').size"), 99)
        self.press("Return", "Enter")
        self.assertEqual(self.k.js("return document.getElementById('findCount').textContent"), "2/100")

        self.press("ctrl+a", "C-a")
        self.type_text(":120")
        wait_for(lambda: self.k.js("return document.getElementById('findCount').textContent") == "",
                 what="the hits cleared by a line jump")
        self.press("Return", "Enter")
        wait_for(lambda: self.k.js("return document.querySelector('.code-line[data-ln=\"120\"]')"
                                   ".classList.contains('line-target')"), what="line 120 flashed")

        def on_screen():
            return self.k.js("const s = document.getElementById('scroller').getBoundingClientRect();"
                             "const l = document.querySelector('.code-line[data-ln=\"120\"]').getBoundingClientRect();"
                             "return l.top >= s.top && l.bottom <= s.bottom;")
        wait_for(on_screen, what="line 120 scrolled into view")
        self.press("Escape", "Escape")
        self.assertTrue(self.k.js("return document.getElementById('findbar').hidden"))

    def test_shortcuts_act_once_per_press(self):
        self.show("notas.txt")
        self.k.js("document.getElementById('scroller').focus()")
        self.assertEqual(self.k.js("return document.getElementById('zoomValue').value"), "100%")
        self.press("ctrl+equal", "C-=")
        self.assertEqual(self.k.js("return document.getElementById('zoomValue').value"), "110%")
        self.press("ctrl+minus", "C--")
        self.press("ctrl+minus", "C--")
        self.assertEqual(self.k.js("return document.getElementById('zoomValue').value"), "90%")
        self.press("ctrl+0", "C-0")
        self.assertEqual(self.k.js("return document.getElementById('zoomValue').value"), "100%")

        self.press("ctrl+3", "C-3")
        self.assertEqual(self.active(), "outro.txt")
        self.press("alt+Right", "A-ArrowRight")
        self.assertEqual(self.active(), "notas.txt")
        self.press("alt+Left", "A-ArrowLeft")
        self.assertEqual(self.active(), "outro.txt")

        self.press("ctrl+w", "C-w")
        self.assertEqual(tab_names(self.k), ["notas.txt", "leia.md"])
        self.assertEqual(self.active(), "leia.md")

    def test_the_outline_shortcut_opens_and_closes_the_column_at_once(self):
        self.show("leia.md")
        largura = "return document.getElementById('outline').getBoundingClientRect().width"
        guardada = "return localStorage.getItem('kl-outline-v2')"
        wait_for(lambda: self.k.js(largura) > 0, what="the outline column, open by default")
        self.k.js("document.getElementById('scroller').focus()")
        self.press("ctrl+shift+s", "C-S")
        wait_for(lambda: self.k.js(largura) == 0, timeout=2, what="the column closed by the shortcut")
        self.assertEqual(self.k.js(guardada), "off")
        self.press("ctrl+shift+s", "C-S")
        wait_for(lambda: self.k.js(largura) > 0, timeout=2, what="the column open again")
        self.assertEqual(self.k.js(guardada), "on")

    def test_right_click_opens_the_page_menus(self):
        self.show("notas.txt")
        itens = self.right_click("#tabbar .tab.is-active .tab-name")
        self.assertEqual([t for t, _ in itens], ["Reload from disk", "Copy path", "Show in file manager",
                                                 "Close tab", "Close other tabs", "Move tab to new window"])
        self.assertEqual([d for _, d in itens][:5], [False] * 5)
        xdo("key", "--window", self.xwin, "Escape")
        wait_for(lambda: self.k.js("return document.getElementById('ctxMenu').hidden"), what="the menu closed")

        itens = self.right_click('#shell .code-line[data-ln="2"]')
        self.assertEqual(itens, [["Search the Web", True], ["Copy", True], ["Select all", False],
                                 ["Find in file…", False], ["Reload from disk", False], ["Copy path", False],
                                 ["Show in file manager", False], ["Open in Editor…", False], ["New window", False]])
        # The page's menu replaced the web view's: the program is still here.
        self.assertEqual(self.k.js("return location.href"), "kl://localhost/index.html")
        xdo("key", "--window", self.xwin, "Escape")

        itens = self.right_click("#treeBody .tree-item.dir")
        self.assertEqual([t for t, _ in itens], ["Copy path", "Show in file manager", "Collapse",
                                                 "Close folder", "Open folder in new window"])
        xdo("key", "--window", self.xwin, "Escape")


if __name__ == "__main__":
    unittest.main()
