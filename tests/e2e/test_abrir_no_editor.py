"""Opening the file in a code editor from the real program: a fake editor
installed as a desktop entry records what it is started with, for every way
of asking (Ctrl+E, the document bar's button, File › Open in Editor…, Open
With, the context menus, the read-only refusal), at the line on screen of a
source file, a Markdown code block and a re-indented JSON file."""
import hashlib
import json
import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, Kelvaro, allow_editing, focus_main, key, show_tab, type_into_dialog, wait_for

GRAVADOR = """#!/usr/bin/python3
import json, os, sys
registro = os.path.join(os.path.dirname(os.path.abspath(__file__)), "chamadas.jsonl")
with open(registro, "a", encoding="utf-8") as f:
    f.write(json.dumps([os.path.basename(sys.argv[0])] + sys.argv[1:]) + "\\n")
"""

# Two requests of one gesture closer than this are taken as one.
INTERVALO_DE_GESTO_S = 0.3


def pasta_fora_das_temporarias():
    temporarias = [os.environ.get("TMPDIR", ""), "/tmp", "/var/tmp", "/dev/shm"]
    for pasta in (os.path.dirname(os.path.realpath(BINARY)),
                  os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")):
        real = os.path.realpath(pasta)
        if not any(t and (real + "/").startswith(os.path.realpath(t).rstrip("/") + "/") for t in temporarias):
            os.makedirs(real, exist_ok=True)
            return real
    raise unittest.SkipTest("no folder outside the temporary ones to install a fake editor in")


def descendentes(pid):
    filhos = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    return [d for f in filhos for d in (int(f), *descendentes(int(f)))]


class OpenInEditorTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-editor-")
        # Programs are never started from a world-writable folder such as
        # /tmp: the fake editor lives in a private folder beside the binary,
        # or in the user's cache when the build itself lives under /tmp.
        self.editores = tempfile.mkdtemp(prefix="e2e-editor-", dir=pasta_fora_das_temporarias())
        os.chmod(self.editores, 0o700)
        self.registro = os.path.join(self.editores, "bin", "chamadas.jsonl")
        self.k = None
        self.files = {}
        self.write("fonte.py", "".join(f"linha_{i} = {i}\n" for i in range(1, 41)))
        self.write("nota.md", "# Nota\n\nUm parágrafo.\n\n```python\nprimeira()\nsegunda()\nterceira()\n```\n\nFim.\n")
        self.write("dados.json", '{"lista":[1,2,3],"nome":"um nome qualquer","fim":true}')

    def tearDown(self):
        if self.k:
            pid = self.k.pid()
            # The program and its web engine's processes write its data
            # folder, inside the editors' folder, until they have exited.
            processos = [pid, *descendentes(pid)] if pid else []
            self.k.close()
            try:
                wait_for(lambda: not any(os.path.exists(f"/proc/{p}") for p in processos), timeout=10,
                         what="the program's exit")
            except AssertionError:
                pass
        shutil.rmtree(self.work, ignore_errors=True)
        shutil.rmtree(self.editores, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        self.files[name] = os.path.realpath(path)
        return path

    def install(self, program, name, extra="", pasta=None):
        pasta = pasta or os.path.join(self.editores, "bin")
        os.makedirs(pasta, mode=0o700, exist_ok=True)
        prog = os.path.join(pasta, program)
        with open(prog, "w") as f:
            f.write(GRAVADOR)
        os.chmod(prog, stat.S_IRWXU)
        apps = os.path.join(self.editores, "data", "applications")
        os.makedirs(apps, mode=0o700, exist_ok=True)
        with open(os.path.join(apps, program + ".desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec={prog} %F\n"
                    "Categories=Utility;TextEditor;\n" + extra)
        return os.path.realpath(prog)

    def sistema_sem_aplicativos(self):
        pastas = []
        for i, origem in enumerate(("/usr/local/share", "/usr/share")):
            if not os.path.isdir(origem):
                continue
            pasta = os.path.join(self.editores, f"sistema-{i}")
            os.makedirs(pasta, exist_ok=True)
            for nome in os.listdir(origem):
                if nome != "applications" and not os.path.lexists(os.path.join(pasta, nome)):
                    os.symlink(os.path.join(origem, nome), os.path.join(pasta, nome))
            pastas.append(pasta)
        return ":".join(pastas)

    def start(self, *names, editor=None):
        def data_home(k):
            k.env["XDG_DATA_HOME"] = os.path.join(self.editores, "data")
            # The machine's own editors (a mousepad installed for the
            # benchmarks, a developer's gedit) would join the test's list:
            # the system's data folders are seen without their applications.
            k.env["XDG_DATA_DIRS"] = self.sistema_sem_aplicativos()
            k.data_dir = os.path.join(k.env["XDG_DATA_HOME"], "app.kelvaro.viewer")
            if editor:
                # An editor chosen in an earlier run: its record as stored.
                os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
                with open(os.path.join(k.data_dir, "prefs.json"), "w") as f:
                    json.dump({"editor": editor}, f)

        self.k = Kelvaro(args=list(names), cwd=self.work, before_start=data_home)
        wait_for(lambda: self.k.js("return document.querySelectorAll('#tabbar .tab').length") == len(names),
                 timeout=15, what="tabs")
        return self.k

    def launches(self):
        if not os.path.exists(self.registro):
            return []
        with open(self.registro, encoding="utf-8") as f:
            return [json.loads(l) for l in f if l.strip()]

    def next_launch(self, before):
        wait_for(lambda: len(self.launches()) > before, timeout=10, what="the fake editor started")
        return self.launches()[before]

    def select_line(self, selector):
        """Puts a collapsed selection at the start of the element `selector`
        of the document, as a click would."""
        ok = self.k.js("""
            const el = document.querySelector(arguments[0]);
            if (!el) return false;
            const no = el.firstChild || el;
            window.getSelection().setBaseAndExtent(no, 0, no, 0);
            return true;""", selector)
        self.assertTrue(ok, selector)

    def menu(self, item):
        # Spaced out: a repeated request of one gesture is dropped on purpose.
        time.sleep(INTERVALO_DE_GESTO_S + 0.1)
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const alvo = window.__VITRAL_INTERNALS__.metadata.currentWindow.label;
            window.__VITRAL__.event.emitTo(alvo, 'kl://menu', arguments[0]).then(() => done('ok'), (e) => done(String(e)));
            """, item)
        self.assertEqual(res, "ok")

    def note(self):
        return self.k.js("const n = document.getElementById('klNote'); return n && n.classList.contains('show') ? n.textContent : ''")

    def at_line(self, line, name):
        return ["kate", "-l", str(line), "-c", "1", self.files[name]]

    def test_every_way_of_asking_reaches_the_editor_at_the_line_on_screen(self):
        self.install("kate", "Kate de Teste")
        k = self.start("fonte.py", "nota.md", "dados.json")
        show_tab(k, "fonte.py")
        wait_for(lambda: k.js("return !!document.getElementById('openInEditorBtn')"), what="the editor button")
        self.assertEqual(k.js("return document.querySelector('#openInEditorBtn .oie-rot').textContent"),
                         "Open in Editor…")

        # Ctrl+E, first use: the one editor found is stored without asking.
        self.select_line('#shell .code-line[data-ln="12"]')
        focus_main(k)
        key("ctrl+e")
        self.assertEqual(self.next_launch(0), self.at_line(12, "fonte.py"))
        wait_for(lambda: "Opened in Kate de Teste" in self.note(), what="the first-use note")
        self.assertFalse(k.js("const p = document.getElementById('editorPopover'); return !!p && !p.hidden"))
        estado, prefs = k.invoke("kl_get_system_prefs")
        self.assertEqual((estado, prefs["editor"]["nome"]), ("ok", "Kate de Teste"))
        wait_for(lambda: k.js("return document.querySelector('#openInEditorBtn .oie-rot').textContent")
                 == "Open in Kate de Teste", what="the button's new label")

        # The document bar's button.
        self.select_line('#shell .code-line[data-ln="25"]')
        k.js("document.getElementById('openInEditorBtn').click()")
        self.assertEqual(self.next_launch(1), self.at_line(25, "fonte.py"))

        # The document's context menu, at the line under the pointer.
        k.js("""
            const el = document.querySelector('#shell .code-line[data-ln="33"]');
            const r = el.getBoundingClientRect();
            el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2,
              clientX: r.left + 5, clientY: r.top + r.height / 2 }));""")
        item = wait_for(lambda: k.js("""
            return [...document.querySelectorAll('.ctx-item')].map(b => b.textContent)
              .find(t => t === 'Open in Kate de Teste at This Line') || null"""), what="the context menu item")
        k.js("[...document.querySelectorAll('.ctx-item')].find(b => b.textContent === arguments[0]).click()", item)
        self.assertEqual(self.next_launch(2), self.at_line(33, "fonte.py"))

        # File › Open in Editor… on a Markdown code block: the fence is line
        # 5, "segunda()" line 7.
        show_tab(k, "nota.md")
        wait_for(lambda: k.js("return !!document.querySelector('#shell .render.md pre[data-ln-ini] code')"),
                 what="Markdown code block")
        ok = k.js("""
            const code = document.querySelector('#shell .render.md pre[data-ln-ini] code');
            // Highlighting splits the code into spans: the point is found by
            // its place in the block's text.
            let falta = code.textContent.indexOf('segunda') + 1;
            const w = document.createTreeWalker(code, NodeFilter.SHOW_TEXT);
            for (let n = w.nextNode(); n; n = w.nextNode()) {
              if (falta <= n.textContent.length) {
                window.getSelection().setBaseAndExtent(n, falta, n, falta);
                return true;
              }
              falta -= n.textContent.length;
            }
            return false;""")
        self.assertTrue(ok)
        self.menu("open-in-editor")
        self.assertEqual(self.next_launch(3), self.at_line(7, "nota.md"))

        # A minified JSON file is shown re-indented: its "nome" line is line
        # 1 of the file.
        show_tab(k, "dados.json")
        linha = wait_for(lambda: k.js("""
            const l = [...document.querySelectorAll('#shell .code-line')].find(e => e.textContent.includes('"nome"'));
            return l ? l.getAttribute('data-ln') : null"""), what="re-indented JSON")
        self.assertNotEqual(linha, "1")
        self.select_line(f'#shell .code-line[data-ln="{linha}"]')
        time.sleep(INTERVALO_DE_GESTO_S + 0.1)
        focus_main(k)
        key("ctrl+e")
        self.assertEqual(self.next_launch(4), self.at_line(1, "dados.json"))

        # Open With, slot 0: the same editor, once.
        show_tab(k, "fonte.py")
        self.select_line('#shell .code-line[data-ln="3"]')
        self.menu("open-with-0")
        self.assertEqual(self.next_launch(5), self.at_line(3, "fonte.py"))

        # The folder tree's menu offers a file at line 1.
        k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            __klModulo('menu-de-contexto.js').then((m) => {
              const it = m.itensDaArvore(arguments[0]).find((i) => i.rotulo === 'Open in Kate de Teste');
              if (it && !it.desativado) it.acao();
              done(!!it);
            });""", self.files["nota.md"])
        self.assertEqual(self.next_launch(6), self.at_line(1, "nota.md"))

    def test_the_popover_stores_the_editor_chosen_among_several(self):
        self.install("kate", "Kate de Teste")
        self.install("gedit", "Gedit de Teste")
        k = self.start("fonte.py")
        self.select_line('#shell .code-line[data-ln="9"]')
        focus_main(k)
        key("ctrl+e")
        wait_for(lambda: k.js("const p = document.getElementById('editorPopover'); return !!p && !p.hidden"),
                 what="the first-use popover")
        nomes = k.js("return [...document.querySelectorAll('#editorPopover .editor-pop-item')].map(e => e.textContent.trim())")
        self.assertEqual(nomes, ["Gedit de Teste", "Kate de Teste", "Choose another app…"])
        self.assertEqual(self.launches(), [], "nothing starts before the choice")
        k.js("document.querySelector('#editorPopover input[type=radio]').click();"
             "document.querySelector('#editorPopover .btn-abrir').click()")
        self.assertEqual(self.next_launch(0), ["gedit", self.files["fonte.py"], "+9:1"])
        estado, prefs = k.invoke("kl_get_system_prefs")
        self.assertEqual((estado, prefs["editor"]["nome"]), ("ok", "Gedit de Teste"))

    def test_the_read_only_refusal_opens_the_file_in_the_editor(self):
        self.install("kate", "Kate de Teste")
        ro = self.write("somente.txt", "uma\nduas\n")
        os.chmod(ro, 0o444)
        k = self.start("somente.txt")
        wait_for(lambda: k.js("const b = document.getElementById('editBtn'); return b && b.textContent"),
                 what="Edit button")
        wait_for(lambda: k.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "__klModulo('estado.js').then((t) => done(t.edicaoDisponivel()));"), what="edit mode available")
        k.js("document.getElementById('editBtn').click()")
        allow_editing(k)
        wait_for(lambda: k.js("return !!document.querySelector('#shell .cm-editor .cm-content')"), what="editor")
        # The file's mode is checked when the edit is saved.
        k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            Promise.all([__klModulo('edicao.js'), __klModulo('estado.js')]).then(([e, t]) => {
              const v = t.activeTab.editor.view;
              v.dispatch({ changes: { from: v.state.doc.length, insert: 'três' }, userEvent: 'input.type' });
              e.salvarAbaAtiva();
              done(true);
            });""")
        wait_for(lambda: k.js("return !!document.querySelector('#editBlockDialog')"), what="the read-only question")
        rotulo = k.js("return document.querySelector('#editBlockDialog button[data-escolha=\"abrir\"]').textContent")
        self.assertEqual(rotulo, "Open in Editor…")
        k.js("document.querySelector('#editBlockDialog button[data-escolha=\"abrir\"]').click()")
        # The unsaved edit is asked about first; leaving it goes on to the
        # editor.
        sem_salvar = 'button[data-escolha="abrirSemSalvar"]'
        wait_for(lambda: k.js("return !!document.querySelector(arguments[0])", sem_salvar), what="the unsaved question")
        k.js("document.querySelector(arguments[0]).click()", sem_salvar)
        self.assertEqual(self.next_launch(0), self.at_line(1, "somente.txt"))

    def label(self):
        return self.k.js("const b = document.querySelector('#openInEditorBtn .oie-rot'); return b && b.textContent")

    def labels_off_screen(self):
        """The editor button of every tab kept rendered off screen."""
        return self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            __klModulo('estado.js').then((e) => done(e.tabs.filter((t) => t.domCache)
              .map((t) => t.domCache.querySelector('#openInEditorBtn .oie-rot'))
              .filter(Boolean).map((b) => b.textContent)));""")

    def context_labels(self, line):
        """The editor items the document's context menu offers at `line`."""
        return self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            const el = document.querySelector(`#shell .code-line[data-ln="${arguments[0]}"]`);
            const r = el.getBoundingClientRect();
            __klModulo('menu-de-contexto.js').then((m) => done(m.itensDoDocumento({ target: el,
              clientY: r.top + r.height / 2 }).map((i) => i.rotulo).filter((t) => t && t.startsWith('Open in'))));""",
            line)

    def marks_panel_label(self):
        return self.k.js("const b = document.querySelector('#marksPanel .marks-actions button[data-acao=\"editor\"]');"
                         "return b && b.textContent")

    def choose(self, nome):
        """Stores the detected editor `nome` the way another window would:
        the host tells every window."""
        estado, lista = self.k.invoke("kl_editor_list", {"atualizar": False})
        self.assertEqual(estado, "ok")
        ed = next(e for e in lista if e["nome"] == nome)
        self.assertEqual(self.k.invoke("kl_set_editor_prefs", {"editor_id": ed["id"], "editor_perguntar": False,
                                                               "abrir_projeto": False}), ("ok", None))
        return ed

    def test_mousepad_opens_at_the_line_and_every_label_follows_the_choice(self):
        self.install("mousepad", "Mousepad de Teste")
        self.install("leafpad", "Leafpad de Teste")
        k = self.start("fonte.py", "nota.md")
        show_tab(k, "fonte.py")
        wait_for(lambda: k.js("return !!document.getElementById('openInEditorBtn')"), what="the editor button")
        show_tab(k, "nota.md")
        wait_for(lambda: self.labels_off_screen() == ["Open in Editor…"], what="fonte.py kept rendered")

        # A program no family knows gets the file alone: no label promises a
        # line.
        self.assertFalse(self.choose("Leafpad de Teste")["abre_na_linha"])
        wait_for(lambda: self.label() == "Open in Leafpad de Teste", what="the button's label")
        wait_for(lambda: self.marks_panel_label() == "Open in Leafpad de Teste", what="the marks panel's label")
        self.assertEqual(self.labels_off_screen(), ["Open in Leafpad de Teste"])

        ed = self.choose("Mousepad de Teste")
        self.assertEqual((ed["familia"], ed["abre_na_linha"]), ("mousepad", True))
        wait_for(lambda: self.label() == "Open in Mousepad de Teste", what="the button's new label")
        wait_for(lambda: self.marks_panel_label() == "Open in Mousepad de Teste at This Line",
                 what="the marks panel's new label")
        self.assertEqual(self.labels_off_screen(), ["Open in Mousepad de Teste"])
        show_tab(k, "fonte.py")
        wait_for(lambda: self.label() == "Open in Mousepad de Teste", what="the kept tab's label")
        self.assertEqual(self.context_labels(12), ["Open in Mousepad de Teste at This Line"])

        self.select_line('#shell .code-line[data-ln="12"]')
        focus_main(k)
        key("ctrl+e")
        self.assertEqual(self.next_launch(0), ["mousepad", "--line", "12", self.files["fonte.py"]])

        self.choose("Leafpad de Teste")
        wait_for(lambda: self.label() == "Open in Leafpad de Teste", what="the label back")
        self.assertEqual(self.context_labels(12), ["Open in Leafpad de Teste"])
        time.sleep(INTERVALO_DE_GESTO_S + 0.1)
        focus_main(k)
        key("ctrl+e")
        self.assertEqual(self.next_launch(1), ["leafpad", self.files["fonte.py"]])

    def test_programs_that_show_nothing_or_anyone_could_replace_are_refused(self):
        # A terminal program chosen in an earlier run, before such programs
        # were refused.
        vim = self.install("vim", "Vim de Teste", "Terminal=true\n")
        guardado = {"id": "custom:" + hashlib.sha256(vim.encode()).hexdigest()[:8], "nome": "vim",
                    "familia": "sem_linha", "caminho": vim, "abre_na_linha": False, "url_scheme": None}
        # An entry of the user's own whose program lies in /tmp.
        compartilhada = tempfile.mkdtemp(prefix="kl-editor-compartilhado-", dir="/tmp")
        try:
            self.install("gedit", "Gedit Compartilhado", pasta=compartilhada)
            k = self.start("fonte.py", editor=guardado)
            self.assertEqual(k.invoke("kl_editor_list", {"atualizar": True}), ("ok", []))
            motivo = ("Vim de Teste runs inside a terminal, and Kelvaro would start it with no window at all. "
                      "Choose an editor that opens a window of its own.")
            self.assertEqual(k.invoke("kl_editor_test"), ("err", {"tipo": "editor_invalido", "motivo": motivo}))
            show_tab(k, "fonte.py")
            focus_main(k)
            key("ctrl+e")
            wait_for(lambda: motivo in self.note(), what="the refusal's note")
            self.assertEqual(k.invoke("kl_open_in_editor", {"path": self.files["fonte.py"], "linha": 1,
                                                            "com": "desktop:gedit", "raiz": None}),
                             ("err", {"tipo": "nao_encontrado", "nome": "desktop:gedit"}))
            # The same program picked by hand in the editor chooser.
            antes = set(k.windows(""))
            k.js("""window.__escolha = null;
                    window.__VITRAL__.core.invoke('kl_editor_choose', {}).then(
                      v => { window.__escolha = ['ok', v]; }, e => { window.__escolha = ['err', e]; });""")
            dialogo = wait_for(lambda: [w for w in k.windows("") if w not in antes], what="the chooser")[0]
            type_into_dialog(dialogo, "ctrl+l", vim)
            self.assertEqual(wait_for(lambda: k.js("return window.__escolha"), what="the chooser's answer"),
                             ["err", {"tipo": "editor_invalido", "motivo": motivo}])
            self.assertEqual(self.launches(), [])
            self.assertFalse(os.path.exists(os.path.join(compartilhada, "chamadas.jsonl")))
        finally:
            shutil.rmtree(compartilhada, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
