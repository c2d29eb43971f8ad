"""The file dialogs of the real program (Open file, Open folder, Save to…):
cancelled or answered from the keyboard, they give the page its answer and
leave no GTK complaint on the program's standard error."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Kelvaro, focus_window, wait_for

PENDENTE = "pendente"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


class FileDialogsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-dialogos-")
        self.arquivo = os.path.join(self.work, "nota.txt")
        with open(self.arquivo, "w") as f:
            f.write("uma nota\n")

        def editar_habilitado(k):
            os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
            with open(os.path.join(k.data_dir, "prefs.json"), "w") as f:
                json.dump({"editar_habilitado": True}, f)

        self.k = Kelvaro(args=[self.arquivo], before_start=editar_habilitado)
        wait_for(lambda: self.k.js("return document.querySelectorAll('#tabbar .tab').length") == 1, timeout=15,
                 what="the tab")

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def janelas(self):
        pid = self.k.pid()
        return set(xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--class", ".").split()) if pid else set()

    def resposta(self):
        return self.k.js("return window.__dialogo")

    def usar(self, comando, args, teclas, fim):
        """Calls `comando` from the page, presses `teclas` in the dialog it
        opens (a path is typed), then `fim` until the dialog answers; answers
        the command's answer."""
        k = self.k
        antes = self.janelas()
        k.js("""
            window.__dialogo = arguments[2];
            window.__VITRAL__.core.invoke(arguments[0], arguments[1]).then(
              v => { window.__dialogo = ['ok', v]; }, e => { window.__dialogo = ['err', e]; });""",
             comando, args, PENDENTE)
        dialogo = wait_for(lambda: self.janelas() - antes, timeout=15, what=f"the dialog of {comando}").pop()
        focus_window(dialogo)
        for tecla in teclas:
            xdotool(*(("type", "--delay", "40", tecla) if "/" in tecla else ("key", tecla)))
        # The first press may only close the field's completions.
        for _ in range(5):
            xdotool("key", fim)
            try:
                wait_for(lambda: self.resposta() != PENDENTE, timeout=3, what=f"the answer of {comando}")
                break
            except AssertionError:
                continue
        return self.resposta()

    def test_each_dialog_answers_and_leaves_no_gtk_complaint(self):
        # A slash opens the chooser's location field, as typing a path does;
        # its key comes back up at once, as a quick typist's does.
        inicio = "slash"
        salvar = {"texto": "abc\n", "nome_sugerido": "nota.txt", "encoding": "UTF-8", "bom": False, "eol": "lf"}
        casos = [
            ("Open file, cancelled", "kl_pick_files", {"blocked": ["pdf"]}, [inicio], "Escape", ["ok", []]),
            ("Open folder, cancelled", "kl_pick_folder", {"inicial": None}, [inicio], "Escape", ["ok", None]),
            ("Save to, cancelled", "kl_write_file_as", salvar, [inicio], "Escape", ["ok", None]),
            ("Open file, chosen", "kl_pick_files", {"blocked": ["pdf"]}, ["slash", self.arquivo[1:]], "Return",
             ["ok", [self.arquivo]]),
        ]
        for nome, comando, args, teclas, fim, esperado in casos:
            with self.subTest(nome):
                self.assertEqual(self.usar(comando, args, teclas, fim), esperado)
        queixas = [linha for linha in self.k.log().splitlines() if "CRITICAL" in linha]
        self.assertEqual(queixas, [])


if __name__ == "__main__":
    unittest.main()
