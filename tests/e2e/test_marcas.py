"""Marks in the real program: a note and a suggestion made on lines of a file
show in the gutter, survive a restart, follow their text when the file
changes on disk above them, are listed in the panel, are deleted and brought
back, copy as a Markdown brief and export as a .patch that git accepts."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import Kelvaro, confirm_question, holds, type_into_dialog, wait_for

LINHAS = [f"def funcao_{i}(valor):  # passo {i}" for i in range(1, 31)]
TEXTO = "\n".join(LINHAS) + "\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def clipboard_text():
    """The clipboard's text as another X client sees it."""
    import gi
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, Gtk
    return Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()


# The change poll runs ten times as often: a check that the marks stay put
# watches many polls and still ends quickly.
ESCALA = 0.1
SONDAGEM_S = harness.RELOAD_POLL_S * ESCALA


class MarksTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-marcas-")
        self.addCleanup(shutil.rmtree, self.work, True)
        subprocess.run(["git", "init", "-q", self.work], check=True)
        self.arquivo = os.path.join(self.work, "codigo.py")
        write(self.arquivo, TEXTO)
        self.k = self.start()
        # Closes whichever instance is current when the test ends.
        self.addCleanup(lambda: self.k.close())

    def start(self, marks_from=None):
        def prepare(k):
            os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
            write(os.path.join(k.data_dir, "roots-allow.json"), json.dumps(
                {"versao": 2, "arquivos": [], "pastas": [{"caminho": self.work, "bookmark": None}]}))
            if marks_from:
                # A restart reads the same data folder: the new instance gets
                # the marks store the previous one left.
                shutil.copytree(os.path.join(marks_from, "marcacoes"), os.path.join(k.data_dir, "marcacoes"))
        k = Kelvaro(args=["codigo.py"], cwd=self.work, lang="pt", before_start=prepare, timer_scale=ESCALA)
        try:
            wait_for(lambda: k.js("return !!document.querySelector('.code-line[data-ln=\"30\"]')"), what="the file")
            k.js("return __klModulo('marcas-popover.js').then((marcas) => { window.__klTestes = { marcas }; });")
        except Exception:
            k.close()
            raise
        return k

    def make_marks(self):
        """A note on lines 5–6 and a suggestion on line 12."""
        self.create(5, 6, "revisar o passo cinco")
        self.create(12, 12, "trocar o nome", "def funcao_doze(valor):  # passo 12")
        wait_for(lambda: self.gutter() == [5, 6, 12], what="the two marks in the gutter")

    def shift_by_two_lines(self):
        """Two lines written above the marks on disk: they follow their text."""
        write(self.arquivo, "# cabeçalho novo\n# outra linha\n" + TEXTO)
        wait_for(lambda: self.gutter() == [7, 8, 14], timeout=15, what="the marks two lines lower")

    def gutter(self):
        return self.k.js("return [...document.querySelectorAll('.code-line.marca-gutter')]"
                         ".map(l => Number(l.dataset.ln))")

    def real_click(self, selector):
        self.pointer_to(selector, "click", "1")

    def pointer_to(self, selector, *then):
        """Moves the pointer to the middle of the element (then runs the
        xdotool commands `then` there); the web view sits at the bottom of
        the window, under the menu bar."""
        r = self.k.js("const e = document.querySelector(arguments[0]);"
                      "e.scrollIntoView({block: 'center', behavior: 'instant'});"
                      "const b = e.getBoundingClientRect();"
                      "return [b.left + b.width / 2, b.top + b.height / 2, window.innerHeight];", selector)
        win = wait_for(lambda: self.k.windows("Kelvaro$"), what="the main window")[0]
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", win],
                             capture_output=True, text=True, check=True).stdout
        geo = dict(line.split("=") for line in out.split())
        x = int(geo["X"]) + int(r[0])
        y = int(geo["Y"]) + int(geo["HEIGHT"]) - int(r[2]) + int(r[1])
        harness.focus_window(win)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), *then], check=True)

    def create(self, ini, fim, nota, sugestao=None):
        self.k.js("""
            const [ini, fim, nota, sugestao] = arguments;
            window.__klTestes.marcas.abrirMarcacao({ ini, fim });
            const set = (id, v) => {
              const el = document.getElementById(id);
              el.value = v;
              el.dispatchEvent(new Event('input', { bubbles: true }));
            };
            set('marcaNota', nota);
            if (sugestao !== null) set('marcaSugestao', sugestao);
            document.querySelector('.popover-marca .btn-salvar').click();""", ini, fim, nota, sugestao)

    def test_note_and_suggestion_show_in_the_gutter_and_survive_a_restart(self):
        self.make_marks()
        store = os.path.join(self.k.data_dir, "marcacoes")
        wait_for(lambda: os.path.exists(os.path.join(store, "index.json")), what="the marks store")

        old = self.k
        self.k = self.start(marks_from=old.data_dir)
        old.close()
        wait_for(lambda: self.gutter() == [5, 6, 12], what="the marks after a restart")

    def test_an_edit_on_disk_above_keeps_them_on_the_same_text(self):
        self.make_marks()
        self.shift_by_two_lines()

    def test_in_edit_mode_the_gutter_shows_them_and_a_hover_tells_the_note(self):
        self.make_marks()
        wait_for(lambda: self.k.js("const b = document.getElementById('editBtn'); return b && !b.hidden"),
                 what="the Edit button")
        self.k.js("document.getElementById('editBtn').click()")
        confirm_question(self.k, "^Permitir editar arquivos neste app\\?$")
        # The gutter's cells with a bar, but its hidden spacer (the widest
        # marker, kept to size the column).
        celulas = ("[...document.querySelectorAll('#shell .cm-kl-marks .cm-gutterElement')]"
                   ".filter(e => e.querySelector('.cm-kl-mark') && e.offsetHeight > 0)")
        linhas = lambda: self.k.js("const v = document.querySelector('#shell .cm-content');"
                                   "const h = %s.map(e => e.getBoundingClientRect().top);"
                                   "const t = [...v.querySelectorAll('.cm-line')].map(l => l.getBoundingClientRect().top);"
                                   "return h.map(y => t.findIndex(x => Math.abs(x - y) < 2) + 1)" % celulas)
        wait_for(lambda: linhas() == [5, 6, 12], timeout=10, what="the marked lines in the editor's gutter")
        # The pointer rests on line 5's bar: the hint names the lines and the note.
        self.k.js("%s[0].id = 'barraDaMarca'" % celulas)
        self.pointer_to("#barraDaMarca")
        dica = lambda: self.k.js("const d = document.getElementById('marcaDica');"
                                 "return d && !d.hidden ? d.textContent : null")
        texto = wait_for(dica, timeout=5, what="the mark's hint in edit mode")
        self.assertIn("Linhas 5–6", texto)
        self.assertIn("revisar o passo cinco", texto)

    def test_the_panel_lists_them_and_delete_can_be_undone(self):
        self.make_marks()
        self.shift_by_two_lines()
        itens = lambda: self.k.js("return [...document.querySelectorAll('#marksList .marca-item-linhas')]"
                                  ".map(e => e.textContent)")
        wait_for(lambda: itens() == ["L7–8", "L14"], what="the panel's list")
        self.k.js("document.querySelector('#marksList .marca-item[data-id] .marca-item-apagar').click()")
        wait_for(lambda: itens() == ["L14"], what="the deletion")
        self.k.js("document.querySelector('#klNote .kl-note-acao').click()")
        wait_for(lambda: itens() == ["L7–8", "L14"], what="the undo")
        # The mark brought back stays where it was, poll after poll.
        holds(lambda: self.gutter() == [7, 8, 14], 10 * SONDAGEM_S, what="the marks after the undo")
        self.assertEqual(self.gutter(), [7, 8, 14])

    def test_copy_for_ai_puts_the_brief_on_the_clipboard(self):
        self.make_marks()
        self.shift_by_two_lines()
        # A real click: the page may write to the clipboard only on a user's
        # gesture, which a script's click() is not.
        self.real_click("#marksPanel .marks-actions button[data-acao='ia']")
        wait_for(lambda: (clipboard_text() or "").startswith("Revise os arquivos abaixo"), what="the brief")
        texto = clipboard_text()
        self.assertIn("### codigo.py", texto)
        self.assertIn("**L7–L8** — revisar o passo cinco", texto)
        self.assertIn(" 7 | def funcao_5(valor):  # passo 5  ← marcado", texto)
        self.assertIn("Sugestão:\n```diff\n- def funcao_12(valor):  # passo 12\n"
                      "+ def funcao_doze(valor):  # passo 12\n```", texto)

    def test_the_exported_patch_applies(self):
        self.make_marks()
        self.shift_by_two_lines()
        destino = os.path.join(self.work, "sugestoes.patch")
        antes = set(self.k.windows(""))
        self.k.js("[...document.querySelectorAll('#marksPanel .marks-actions button')]"
                  ".find(b => b.dataset.acao === 'patch').click()")
        dialogo = wait_for(lambda: [w for w in self.k.windows("") if w not in antes], what="the save dialog")[0]
        type_into_dialog(dialogo, "ctrl+a", destino)
        wait_for(lambda: os.path.exists(destino) and os.path.getsize(destino) > 0, what="the .patch file")
        r = subprocess.run(["git", "apply", "--check", destino], cwd=self.work, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
