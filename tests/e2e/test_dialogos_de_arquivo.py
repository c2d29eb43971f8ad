"""The file dialogs of the real program (Open file, Open folder, Save to…):
cancelled or answered from the keyboard, they give the page its answer and
leave no GTK complaint on the program's standard error; a window shows one at
a time, and the folder dialog opens in a real folder."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import SONDA_LER, SONDA_LIGAR, Kelvaro, focus_window, wait_for

PENDENTE = "pendente"
RECUSA = "This window already shows a file dialog: close it first."

# Sends every call of a list at once and keeps their outcomes in
# window.__rajada, in order (an error by its text: the commands' error values
# differ in shape); answers once all but `pendentes` have come back, or after
# `prazo` ms with what came.
RAJADA = """
const done = arguments[arguments.length - 1];
const [chamadas, pendentes, prazo] = [arguments[0], arguments[1], arguments[2]];
const invoke = window.__VITRAL__.core.invoke;
const r = window.__rajada = chamadas.map(() => null);
let vindas = 0;
const fim = setTimeout(() => done(r), prazo);
chamadas.forEach(([cmd, args], i) => invoke(cmd, args).then((v) => ['ok', v], (e) => ['err', typeof e === 'string' ? e : e && e.msg]).then((x) => {
  r[i] = x;
  if (++vindas === chamadas.length - pendentes) { clearTimeout(fim); done(r); }
}));
"""


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def xdotool_key(janela, tecla):
    focus_window(janela)
    xdotool("key", "--window", janela, tecla)


class Dialogos:
    """Finds, drives and closes the program's dialogs."""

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

    def dialogos_novos(self, antes, n, what):
        return wait_for(lambda: (lambda novos: novos if len(novos) >= n else None)(self.janelas() - antes),
                        timeout=30, what=what)

    def fechar(self, dialogo, ainda_aberto):
        """Escape on `dialogo` until `ainda_aberto()` is false (a first press
        may land before the dialog takes keys)."""
        for _ in range(10):
            xdotool_key(dialogo, "Escape")
            try:
                wait_for(lambda: not ainda_aberto(), timeout=3, what="the dialog's answer")
                return
            except AssertionError:
                continue
        raise AssertionError("the dialog never closed")


class FileDialogsTest(Dialogos, unittest.TestCase):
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

    def test_one_dialog_per_window_the_rest_refused_at_once_and_the_main_thread_free(self):
        k, d = self.k, self.k.driver
        principal = d.current_window_handle
        d.switch_to.new_window("window")
        sonda = d.current_window_handle
        wait_for(lambda: k.js("return window.__klBoot && window.__klBoot.fim"), timeout=30, what="the probe's page")
        d.switch_to.window(principal)
        # Every command that opens a file dialog, eight times over.
        salvar = {"texto": "abc\n", "nome_sugerido": "nota.txt", "encoding": "UTF-8", "bom": False, "eol": "lf"}
        patch = {"path": self.arquivo, "sugestoes": [[1, 1, "outra nota", ["uma nota"]]],
                 "nome_sugerido": "nota.txt.patch"}
        tipos = [("kl_pick_files", {"blocked": []}), ("kl_pick_folder", {"inicial": None}),
                 ("kl_write_file_as", salvar), ("kl_marks_patch_save", patch), ("kl_editor_choose", {})]
        chamadas = [tipos[i % len(tipos)] for i in range(40)]
        # A held thread is held on every try; a busy machine can starve
        # either process once.
        for _ in range(2):
            d.switch_to.window(sonda)
            k.js(SONDA_LIGAR)
            d.switch_to.window(principal)
            antes = self.janelas()
            r = d.execute_async_script(RAJADA, chamadas, 1, 20000)
            self.assertEqual(sorted(map(str, r)), sorted([str(["err", RECUSA])] * 39 + ["None"]), r)
            dialogo = self.dialogos_novos(antes, 1, "the one dialog")
            self.assertEqual(len(dialogo), 1)
            d.switch_to.window(sonda)
            medida = k.js(SONDA_LER)

            # Another window has a dialog of its own meanwhile.
            k.js("""window.__dialogo = arguments[0];
                    window.__VITRAL__.core.invoke('kl_pick_files', { blocked: [] }).then(
                      v => { window.__dialogo = ['ok', v]; }, e => { window.__dialogo = ['err', e]; });""", PENDENTE)
            outro = self.dialogos_novos(antes | dialogo, 1, "the other window's dialog")
            self.assertEqual(len(self.janelas() - antes), 2)
            self.fechar(outro.pop(), lambda: k.js("return window.__dialogo") == PENDENTE)
            self.assertEqual(k.js("return window.__dialogo"), ["ok", []])

            # The one dialog answers its call, as cancelled.
            d.switch_to.window(principal)
            self.fechar(dialogo.pop(), lambda: k.js("return window.__rajada.includes(null)"))
            r = k.js("return window.__rajada")
            self.assertEqual(len([x for x in r if x[0] == "ok"]), 1, r)
            self.assertGreater(medida["n"], 0)
            if medida["pior"] < 1000:
                break
        self.assertLess(medida["pior"], 1000)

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


class FolderDialogStartTest(Dialogos, unittest.TestCase):
    """The folder dialog opens in a real folder: the one asked for when the
    program may read it, else the home folder; never on GTK's recent places,
    where a typed path does nothing."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-pasta-inicial-")
        self.raiz = os.path.join(self.work, "raiz")
        self.casa = os.path.join(self.work, "casa")
        self.fora = os.path.join(self.work, "fora")
        # Empty folders: Return in the dialog then chooses the folder shown.
        for p in (os.path.join(self.raiz, "vazia"), self.casa, self.fora, os.path.join(self.work, "alvo")):
            os.makedirs(p)

        def em_casa(k):
            k.env["HOME"] = self.casa

        self.k = Kelvaro(args=[self.raiz], before_start=em_casa)
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.addCleanup(self.k.close)

    def test_the_folder_dialog_starts_in_a_real_folder_and_takes_a_typed_path(self):
        vazia, alvo = os.path.join(self.raiz, "vazia"), os.path.join(self.work, "alvo")
        casos = [
            ("no starting folder: the home folder", None, [], self.casa),
            ("a folder the program reads", vazia, [], vazia),
            ("a folder outside the fence: the home folder", self.fora, [], self.casa),
            ("a missing folder: the home folder", os.path.join(self.raiz, "falta"), [], self.casa),
            ("a typed path", None, ["slash", alvo[1:]], alvo),
        ]
        for nome, inicial, teclas, esperado in casos:
            with self.subTest(nome):
                self.assertEqual(self.usar("kl_pick_folder", {"inicial": inicial}, teclas, "Return"), ["ok", esperado])
        queixas = [linha for linha in self.k.log().splitlines() if "CRITICAL" in linha]
        self.assertEqual(queixas, [])


if __name__ == "__main__":
    unittest.main()
