"""Quick edit in the real program: the permission question, the editor with
the file's language, saving in the file's own encoding and line endings,
changes on disk while editing, drafts, and closing with unsaved edits."""
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import Kelvaro, wait_for, x_windows

PERMISSAO = "Allow editing files in this app?"


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "80", *keys], check=True)


def program_pid(k):
    out = subprocess.run(["pgrep", "-f", "-n", os.environ["KELVARO_BINARY"] + " --automation"],
                         capture_output=True, text=True)
    return int(out.stdout.split()[0])


def focus_main(k):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program_pid(k)), "--name", "Kelvaro"],
                         capture_output=True, text=True)
    wins = out.stdout.split()
    if wins:
        subprocess.run(["xdotool", "windowactivate", "--sync", wins[-1]], capture_output=True)


def mod(k, script, *args):
    """Runs `script` with the page's edit module as `e`, its tabs as `t` and
    the editor bundle as `cm`; `done` answers."""
    return k.driver.execute_async_script(
        """
        const done = arguments[arguments.length - 1];
        const args = arguments;
        Promise.all([import('./edicao.js'), import('./tabs.js'), import('./vendor/codemirror.bundle.mjs')])
          .then(([e, t, cm]) => { %s })
          .catch((err) => done({ erro: String(err) }));
        """ % script, *args)


def host_has(k, cmd, args):
    status, value = k.invoke(cmd, args)
    return not (status == "err" and "not found" in str(value).lower())


def make_available(k):
    """The host's system preferences view is not built yet: when it is
    missing, the test tells the page what that view would say."""
    if host_has(k, "kl_get_system_prefs", {}):
        wait_for(lambda: mod(k, "done(e.edicaoDisponivel())"), what="edit mode available")
        return
    # The boot's draft offers gave up when the view did not come; they run
    # again as the boot would have run them.
    mod(k, "e.espelharEdicao({ edicao_disponivel: true, editar_habilitado: false }); "
           "for (const x of t.tabs) x.ofertaRascunho = e.ofertarRascunho(x); "
           "import('./doc-view.js').then((d) => { d.renderDoc(); done(true); });")


def allow_permission():
    """Answers the host's native permission question with Allow, the last
    button at the dialog's bottom right ("Not now" is the default)."""
    wins = wait_for(lambda: x_windows(PERMISSAO), timeout=10, what="permission question")
    win = wins[0]
    out = subprocess.run(["xdotool", "getwindowgeometry", win], capture_output=True, text=True).stdout
    largura, altura = (int(v) for v in out.split("Geometry: ")[1].split()[0].split("x"))
    subprocess.run(["xdotool", "mousemove", "--window", win, str(largura - 30), str(altura - 22), "click", "1"],
                   check=True)
    wait_for(lambda: not x_windows(PERMISSAO), what="permission question closed")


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

    def start(self, *names):
        self.k = Kelvaro(args=list(names), cwd=self.work)
        wait_for(lambda: self.k.js("return document.querySelectorAll('#tabbar .tab').length") == len(names),
                 timeout=15, what="tabs")
        make_available(self.k)
        return self.k

    def enter(self, k):
        wait_for(lambda: k.js("const b = document.getElementById('editBtn'); return b && b.textContent"),
                 what="Edit button")
        k.js("document.getElementById('editBtn').click()")
        allow_permission()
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
        time.sleep(3.5)
        self.assertEqual(x_windows("Unsaved changes"), [], "the page answered; no native question")

        focus_main(k)
        key("ctrl+s")
        wait_for(lambda: k.js("return document.getElementById('klNote').textContent") == "Saved", what="Saved")
        with open(self.latin, "rb") as f:
            self.assertEqual(f.read(), "Olá, coração\r\nsegunda ação\r\nxy\r\nação é".encode("cp1252"))
        self.assertFalse(k.js("return !!document.querySelector('#tabbar .tab-dirty')"))

    def test_outside_change_conflict_overwrite_and_undoable_reload(self):
        k = self.start("app.py")
        self.enter(k)
        type_at_end(k, "# meu\n")
        time.sleep(0.3)
        with open(self.py, "w") as f:
            f.write("def soma(a, b):\n    return b + a\n")
        wait_for(lambda: k.js("return !!document.getElementById('conflitoBanner')"), timeout=6, what="banner")
        self.assertEqual(k.js("return document.querySelector('#conflitoBanner span').textContent"),
                         "The file changed on disk")
        if host_has(k, "kl_diff", {"path": self.py, "texto": ""}):
            k.js("document.querySelector('#conflitoBanner [data-conflito=\"verDiferencas\"]').click()")
            wait_for(lambda: k.js("return document.querySelector('#tabbar .tab.is-active .tab-name').textContent")
                     == "app.py (differences)", what="diff tab")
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
        time.sleep(0.3)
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
        if not host_has(k, "kl_draft_get", {"path": self.py}):
            self.skipTest("the host has no drafts yet (kl_draft_get)")
        self.enter(k)
        type_at_end(k, "# rascunho\n")
        time.sleep(6)
        os.kill(program_pid(k), signal.SIGKILL)
        guardado = os.path.join(self.work, "dados")
        shutil.copytree(k.data_dir, guardado)
        k.close()
        self.k = None
        k = self.k = Kelvaro(args=["app.py"], cwd=self.work,
                             before_start=lambda inst: shutil.copytree(guardado, inst.data_dir))
        make_available(k)
        wait_for(lambda: k.js("return !!document.getElementById('editDraftDialog')"), timeout=10,
                 what="draft offer")
        self.assertTrue(k.js("return document.querySelector('#editDraftDialog p').textContent")
                        .startswith("There are unsaved changes from "))
        k.js("document.querySelector('#editDraftDialog [data-escolha=\"recuperar\"]').click()")
        allow_permission()
        wait_for(lambda: buffer(k) == "def soma(a, b):\n    return a + b\n# rascunho\n", what="draft recovered")

if __name__ == "__main__":
    unittest.main()
