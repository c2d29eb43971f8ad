"""Quick edit in the real program: the permission question, the editor with
the file's language, saving in the file's own encoding and line endings,
changes on disk while editing, drafts, and closing with unsaved edits."""
import glob
import hashlib
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import Kelvaro, allow_editing, focus_main, focus_window, key, through_the_menu, wait_for



def mod(k, script, *args):
    """Runs `script` with the page's edit module as `e`, the page's state as `t` and
    the editor bundle as `cm`; `done` answers."""
    return k.driver.execute_async_script(
        """
        const done = arguments[arguments.length - 1];
        const args = arguments;
        Promise.all([__klModulo('edicao.js'), __klModulo('estado.js'), import('./vendor/codemirror.bundle.mjs')])
          .then(([e, t, cm]) => { %s })
          .catch((err) => done({ erro: String(err) }));
        """ % script, *args)


def draft_file(data_dir, path):
    return os.path.join(data_dir, "rascunhos", hashlib.sha256(path.encode()).hexdigest()[:16] + ".json")


def editor_ready(k):
    return k.js("return !!document.querySelector('#shell .cm-editor .cm-content')")


def buffer(k):
    return mod(k, "done(t.activeTab.editor ? t.activeTab.editor.view.state.doc.toString() : null)")


def type_at_end(k, texto):
    return mod(k, """
        const v = t.activeTab.editor.view;
        v.dispatch({ changes: { from: v.state.doc.length, insert: args[0] }, userEvent: 'input.type' });
        done(true);""", texto)


class EditTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-edit-")
        self.py = os.path.join(self.work, "app.py")
        with open(self.py, "w") as f:
            f.write("def soma(a, b):\n    return a + b\n")
        self.latin = os.path.join(self.work, "latin.txt")
        with open(self.latin, "wb") as f:
            f.write("Olá, coração\r\nsegunda ação\r\n".encode("cp1252"))
        self.k = None

    def tearDown(self):
        if self.k:
            self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, *names, timer_scale=None):
        self.k = Kelvaro(args=list(names), cwd=self.work, timer_scale=timer_scale)
        wait_for(lambda: self.k.js("return document.querySelectorAll('#tabbar .tab').length") == len(names),
                 timeout=15, what="tabs")
        wait_for(lambda: mod(self.k, "done(t.edicaoDisponivel())"), what="edit mode available")
        return self.k

    def enter(self, k):
        wait_for(lambda: k.js("const b = document.getElementById('editBtn'); return b && b.textContent"),
                 what="Edit button")
        k.js("document.getElementById('editBtn').click()")
        allow_editing(k)
        wait_for(lambda: editor_ready(k), timeout=10, what="editor")

    def test_edit_asks_permission_then_opens_the_editor_with_the_language(self):
        k = self.start("latin.txt", "app.py")
        self.enter(k)
        lang = wait_for(lambda: mod(k, "const s = t.activeTab.editor.view.state; "
                                       "const l = s.facet(cm.language); done(l && l.name)"),
                        what="language loaded")
        self.assertEqual(lang, "python")
        self.assertTrue(k.js("return document.activeElement && !!document.activeElement.closest('.cm-content')"))
        self.assertEqual(k.js("return document.getElementById('editBtn').textContent"), "Done")
        self.assertIn("[escrita] desbloqueado até fechar", k.log())

    def test_save_keeps_windows_1252_and_crlf_and_closing_dirty_asks(self):
        # The close watchdog keeps its whole 3 s: a page answers at once, but
        # on a busy machine not always within a shortened wait.
        k = self.start("app.py", "latin.txt")
        self.enter(k)
        # Real keys into the focused editor, then a character only the
        # file's encoding has.
        focus_main(k)
        key("ctrl+End", "x", "y")
        wait_for(lambda: (buffer(k) or "").endswith("xy"), what="typed keys")
        type_at_end(k, "\nação é")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab.is-active .tab-dirty')"),
                 what="dirty marker")

        # The host knows: closing the window goes to the page's question.
        k.invoke("kl_close_window")
        wait_for(lambda: k.js("return !!document.getElementById('editCloseDialog')"), what="close question")
        self.assertEqual(k.js("return document.querySelector('#editCloseDialog p').textContent"),
                         "Save changes to latin.txt?")
        k.js("document.querySelector('#editCloseDialog [data-escolha=\"cancelar\"]').click()")
        # The watchdog wakes, finds the request answered and stands down.
        wait_for(lambda: "[escrita] main: pedido 1 resolvido antes do prazo" in k.log(),
                 what="the watchdog standing down")
        self.assertEqual(k.windows("Unsaved changes"), [], "the page answered; no native question")

        focus_main(k)
        key("ctrl+s")
        wait_for(lambda: k.js("return document.getElementById('klNote').textContent") == "Saved", what="Saved")
        with open(self.latin, "rb") as f:
            self.assertEqual(f.read(), "Olá, coração\r\nsegunda ação\r\nxy\r\nação é".encode("cp1252"))
        self.assertFalse(k.js("return !!document.querySelector('#tabbar .tab-dirty')"))

    def test_a_crlf_file_changed_outside_follows_into_the_editor_and_saves_byte_for_byte(self):
        crlf = os.path.join(self.work, "c.txt")
        with open(crlf, "wb") as f:
            f.write(b"one\r\ntwo\r\nthree\r\n")
        k = self.start("c.txt")
        self.enter(k)
        with open(crlf, "wb") as f:
            f.write(b"one\r\nTWO\r\nthree\r\n")
        wait_for(lambda: buffer(k) == "one\nTWO\nthree\n", timeout=15, what="the outside change in the editor")
        self.assertFalse(k.js("return !!document.querySelector('#tabbar .tab-dirty')"))
        type_at_end(k, "four")
        focus_main(k)
        key("ctrl+s")
        wait_for(lambda: k.js("return document.getElementById('klNote').textContent") == "Saved", what="Saved")
        with open(crlf, "rb") as f:
            self.assertEqual(f.read(), b"one\r\nTWO\r\nthree\r\nfour")

    def test_file_save_on_the_native_menu_saves_the_edit(self):
        k = self.start("app.py")
        self.enter(k)
        type_at_end(k, "# fim\n")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab.is-active .tab-dirty')"),
                 what="dirty marker")
        # File: Open…, Open Recent, New Window, Reload from Disk, Save.
        win = wait_for(lambda: k.windows("Kelvaro$"), what="the main window")[0]
        through_the_menu(k, win, "Down", "Down", "Down", "Down", "Down", "Return")
        wait_for(lambda: k.js("return document.getElementById('klNote').textContent") == "Saved", what="Saved")
        with open(self.py) as f:
            self.assertEqual(f.read(), "def soma(a, b):\n    return a + b\n# fim\n")
        self.assertFalse(k.js("return !!document.querySelector('#tabbar .tab-dirty')"))

    def test_outside_change_conflict_overwrite_and_undoable_reload(self):
        k = self.start("app.py")
        self.enter(k)
        type_at_end(k, "# meu\n")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab.is-active .tab-dirty')"),
                 what="the edit marked unsaved")
        with open(self.py, "w") as f:
            f.write("def soma(a, b):\n    return b + a\n")
        wait_for(lambda: k.js("return !!document.getElementById('conflitoBanner')"), timeout=6, what="banner")
        self.assertEqual(k.js("return document.querySelector('#conflitoBanner span').textContent"),
                         "The file changed on disk")
        k.js("document.querySelector('#conflitoBanner [data-conflito=\"verDiferencas\"]').click()")
        wait_for(lambda: k.js("return document.querySelector('#tabbar .tab.is-active .tab-name').textContent")
                 == "app.py (differences)", what="diff tab")
        diff = k.js("return document.getElementById('shell').textContent")
        self.assertIn("--- disk", diff)
        self.assertNotIn("disco", diff)
        self.assertTrue(k.js("return !!document.getElementById('diffOverwrite')"))
        k.js("document.getElementById('diffCancel').click()")
        wait_for(lambda: editor_ready(k), what="back in the editor")

        # Save: the host refuses with a conflict, Overwrite keeps a backup.
        k.js("document.getElementById('editSaveBtn').click()")
        wait_for(lambda: k.js("return !!document.getElementById('editConflictDialog')"), what="conflict question")
        k.js("document.querySelector('#editConflictDialog [data-escolha=\"sobrescrever\"]').click()")
        # The host names the backup among the warnings.
        wait_for(lambda: k.js("return document.getElementById('klNote').textContent").startswith("Saved · "),
                 what="Saved with the backup warning")
        with open(self.py) as f:
            self.assertEqual(f.read(), "def soma(a, b):\n    return a + b\n# meu\n")
        copias = glob.glob(os.path.join(k.data_dir, "backup", "*.bak"))
        self.assertEqual(len(copias), 1)
        with open(copias[0]) as f:
            self.assertEqual(f.read(), "def soma(a, b):\n    return b + a\n")

        # Reload and discard, then Undo brings the discarded text back.
        type_at_end(k, "# outro\n")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab.is-active .tab-dirty')"),
                 what="the edit marked unsaved")
        with open(self.py, "w") as f:
            f.write("novo = 1\n")
        wait_for(lambda: k.js("return !!document.getElementById('conflitoBanner')"), timeout=6, what="banner again")
        k.js("document.querySelector('#conflitoBanner [data-conflito=\"recarregar\"]').click()")
        wait_for(lambda: buffer(k) == "novo = 1\n", what="disk text in the editor")
        self.assertFalse(k.js("return !!document.querySelector('#tabbar .tab-dirty')"))
        focus_main(k)
        key("ctrl+z")
        wait_for(lambda: buffer(k) == "def soma(a, b):\n    return a + b\n# meu\n# outro\n", what="undo")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab-dirty')"), what="dirty again")

    def test_draft_survives_a_kill_and_is_offered(self):
        k = self.start("app.py")
        self.enter(k)
        type_at_end(k, "# rascunho\n")
        rascunho = draft_file(k.data_dir, self.py)
        wait_for(lambda: os.path.exists(rascunho) and "# rascunho" in open(rascunho, encoding="utf-8").read(),
                 timeout=15, what="the draft on disk")
        os.kill(k.pid(), signal.SIGKILL)
        guardado = os.path.join(self.work, "dados")
        shutil.copytree(k.data_dir, guardado)
        k.close()
        self.k = None
        k = self.k = Kelvaro(args=["app.py"], cwd=self.work,
                             before_start=lambda inst: shutil.copytree(guardado, inst.data_dir))
        wait_for(lambda: k.js("return !!document.getElementById('editDraftDialog')"), timeout=10,
                 what="draft offer")
        self.assertTrue(k.js("return document.querySelector('#editDraftDialog p').textContent")
                        .startswith("There are unsaved changes from "))
        k.js("document.querySelector('#editDraftDialog [data-escolha=\"recuperar\"]').click()")
        # The first run's Allow turned the edit mode on, and its data folder
        # came along: only the file is asked about.
        allow_editing(k, enabled=True)
        wait_for(lambda: buffer(k) == "def soma(a, b):\n    return a + b\n# rascunho\n", what="draft recovered")

    def test_a_folder_in_the_files_place_is_offered_save_to_on_ctrl_s(self):
        k = self.start("app.py")
        self.enter(k)
        type_at_end(k, "# guardado\n")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab.is-active .tab-dirty')"),
                 what="the edit marked unsaved")
        os.remove(self.py)
        os.mkdir(self.py)
        pergunta = """
            const d = document.querySelector('#editMovedDialog, #editDeletedDialog');
            return d && [d.id, d.querySelector('p').textContent];"""
        # The poll finds the folder first and asks once; answered with Esc,
        # it asks no more, and the next question is the save's own.
        self.assertEqual(wait_for(lambda: k.js(pergunta), timeout=15, what="the poll's question"),
                         ["editMovedDialog", "The file was moved or deleted"])
        focus_main(k)
        key("Escape")
        wait_for(lambda: not k.js(pergunta), what="the question answered")
        key("ctrl+s")
        self.assertEqual(wait_for(lambda: k.js(pergunta), timeout=15, what="the save's question"),
                         ["editMovedDialog", "The file was moved or deleted"])
        self.assertEqual(k.js("return document.activeElement.textContent"), "Save to…")

        # Save to…, from the keyboard: the dialog takes the new name.
        novo = os.path.join(self.work, "app2.py")
        antes = set(k.windows("^Save to…$"))
        key("Return")
        dialogo = wait_for(lambda: set(k.windows("^Save to…$")) - antes, timeout=15, what="the Save to… dialog").pop()
        focus_window(dialogo)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "40", novo], check=True)
        for _ in range(5):
            subprocess.run(["xdotool", "key", "Return"], check=True)
            try:
                wait_for(lambda: os.path.isfile(novo), timeout=3, what="the new file")
                break
            except AssertionError:
                continue
        # A new file is made first, then written: it may be seen empty a moment.
        def escrito():
            with open(novo) as f:
                return f.read() == "def soma(a, b):\n    return a + b\n# guardado\n"
        wait_for(escrito, what="the new file written")
        self.assertTrue(os.path.isdir(self.py))
        self.assertEqual(os.listdir(self.py), [])
        wait_for(lambda: k.js("return document.querySelector('#tabbar .tab.is-active .tab-name').textContent")
                 == "app2.py", what="the tab on the new file")

    def test_ctrl_end_in_a_long_file_shows_the_caret_on_the_last_line(self):
        longo = os.path.join(self.work, "longo.py")
        with open(longo, "w") as f:
            for i in range(1, 10001):
                f.write(f"def funcao_{i}(a, b):  # linha {i}\n")
        k = self.start("longo.py")
        self.enter(k)
        focus_main(k)
        key("ctrl+End")
        wait_for(lambda: mod(k, "const v = t.activeTab.editor.view; "
                                "done(v.state.selection.main.head === v.state.doc.length)"), what="the caret at the end")
        # The caret's line is drawn and inside the document area's view.
        visivel = """
            const v = t.activeTab.editor.view;
            const c = v.coordsAtPos(v.state.doc.length);
            const s = document.getElementById('scroller').getBoundingClientRect();
            done(!!c && c.top >= s.top && c.bottom <= s.bottom);"""
        wait_for(lambda: mod(k, visivel), timeout=15, what="the caret in view")

if __name__ == "__main__":
    unittest.main()
