"""A right click in a text field opens the native menu of a text field (cut,
copy, paste, select all) in the interface language, with real clicks and
keys; anywhere else the page's own menu opens and no native one."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import Kelvaro, focus_window, holds, tab_names, wait_for, write


def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


CAMPO = "document.getElementById('findInput')"


class FieldMenuTest(unittest.TestCase):
    # The key that picks each item in the menu, by the item's label in each
    # language; the engine's own labels ("Cu_t", "Select _All") would take
    # other keys in Portuguese.
    TECLAS = {
        "en": {"selecionar": "a", "recortar": "t", "colar": "p"},
        "pt": {"selecionar": "t", "recortar": "r", "colar": "o"},
    }

    def abrir(self, lang):
        pasta = tempfile.mkdtemp(prefix="kl-menu-de-campo-")
        self.addCleanup(shutil.rmtree, pasta, True)
        nota = os.path.join(pasta, "nota.txt")
        write(nota, "alpha\nbeta\n")
        k = Kelvaro(args=[nota], lang=lang)
        self.addCleanup(k.close)
        wait_for(lambda: tab_names(k) == ["nota.txt"], what="the file's tab")
        win = wait_for(lambda: k.windows("Kelvaro$"), what="the main window")[0]
        focus_window(win)
        xdo("key", "--window", win, "--clearmodifiers", "ctrl+f")
        wait_for(lambda: k.js(f"return document.activeElement === {CAMPO}"), what="the find field focused")
        xdo("type", "--window", win, "--delay", "30", "alpha beta")
        wait_for(lambda: k.js(f"return {CAMPO}.value") == "alpha beta", what="the typed text")
        return k, win

    def desvio(self, k, win):
        """Screen position minus page position, from one real pointer move."""
        k.js("""window.__desvio = null;
            document.addEventListener('mousemove', (e) => {
              window.__desvio = [e.screenX - e.clientX, e.screenY - e.clientY];
            }, { once: true });""")
        geo = xdo("getwindowgeometry", "--shell", win)
        gx = int(re.search(r"X=(\d+)", geo).group(1))
        gy = int(re.search(r"Y=(\d+)", geo).group(1))
        xdo("mousemove", "--sync", gx + 300, gy + 300)
        xdo("mousemove", "--sync", gx + 310, gy + 305)
        return wait_for(lambda: k.js("return window.__desvio"), what="a pointer move over the page")

    def clique_direito(self, k, ponto):
        """A right click at the screen point; answers the windows it opened."""
        antes = set(k.windows("."))
        xdo("mousemove", "--sync", *ponto)
        xdo("click", 3)
        return antes

    def menu_do_campo(self, k, ponto, tecla):
        antes = self.clique_direito(k, ponto)
        novas = wait_for(lambda: set(k.windows(".")) - antes, timeout=5, what="the native menu of the field")
        xdo("key", tecla)
        wait_for(lambda: not (set(k.windows(".")) & novas), timeout=5, what="the menu closed by its item")

    def menus_do_campo_funcionam(self, lang):
        k, win = self.abrir(lang)
        dx, dy = self.desvio(k, win)
        x, y = k.js(f"const r = {CAMPO}.getBoundingClientRect(); return [r.left + 20, r.top + r.height / 2]")
        ponto = (int(x + dx), int(y + dy))
        teclas = self.TECLAS[lang]

        self.menu_do_campo(k, ponto, teclas["selecionar"])
        wait_for(lambda: k.js(f"const c = {CAMPO}; return [c.selectionStart, c.selectionEnd, c.value]")
                 == [0, 10, "alpha beta"], timeout=5, what="the whole text selected")
        self.menu_do_campo(k, ponto, teclas["recortar"])
        wait_for(lambda: k.js(f"return {CAMPO}.value") == "", timeout=5, what="the text cut")
        self.menu_do_campo(k, ponto, teclas["colar"])
        wait_for(lambda: k.js(f"return {CAMPO}.value") == "alpha beta", timeout=5, what="the text pasted back")
        # Nothing selected: the engine's judgement stays, Cut cannot be picked
        # and the menu stays until Escape.
        antes = self.clique_direito(k, ponto)
        novas = wait_for(lambda: set(k.windows(".")) - antes, timeout=5, what="the native menu of the field")
        xdo("key", teclas["recortar"])
        holds(lambda: set(k.windows(".")) & novas, 1, what="the menu open after its disabled item's key")
        xdo("key", "Escape")
        wait_for(lambda: not (set(k.windows(".")) & novas), timeout=5, what="the menu closed by Escape")
        self.assertEqual(k.js(f"return {CAMPO}.value"), "alpha beta")

        # Outside a text field the page's menu opens, never the native one,
        # also after a native one was shown: the engine then reports the
        # clicks the page cancels too, with the field as their target.
        x, y = k.js("const r = document.getElementById('shell').getBoundingClientRect();"
                    "return [r.left + r.width / 2, r.top + r.height / 2]")
        antes = self.clique_direito(k, (int(x + dx), int(y + dy)))
        wait_for(lambda: k.js("const m = document.getElementById('ctxMenu'); return !!m && !m.hidden"),
                 what="the page's own menu")
        holds(lambda: not (set(k.windows(".")) - antes), 1.5, what="no native menu over the page")

    def test_in_english(self):
        self.menus_do_campo_funcionam("en")

    def test_in_portuguese(self):
        self.menus_do_campo_funcionam("pt")


if __name__ == "__main__":
    unittest.main()
