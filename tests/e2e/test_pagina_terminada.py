"""A window's page that dies, never loads or is slow, in the real program: its
web process killed while a tab has an unsaved edit, a page whose load hangs,
and one starved of the processor. The window comes back with what it showed
and offers the draft on its own tab; a quit or a close, asked about or not,
does not wait on the dead page; a page that never loads is loaded again,
then gives way to a message and a log line, never a blank window; a slow
page is left to boot."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from harness import (Kelvaro, allow_editing, close_from_the_menu, focus_window, holds, key, tab_names, wait_for,
                     write)


def mod(k, script, *args):
    """Runs `script` with the page's edit module as `e` and its state as `t`;
    `done` answers."""
    return k.driver.execute_async_script(
        """
        const done = arguments[arguments.length - 1];
        const args = arguments;
        Promise.all([__klModulo('edicao.js'), __klModulo('estado.js')])
          .then(([e, t]) => { %s })
          .catch((err) => done({ erro: String(err) }));
        """ % script, *args)


def web_processes(k):
    return subprocess.run(["pgrep", "-P", str(k.pid()), "-f", "WebKitWebProcess"],
                          capture_output=True, text=True).stdout.split()


def kill_the_page(k):
    pids = web_processes(k)
    assert len(pids) == 1, pids
    os.kill(int(pids[0]), signal.SIGKILL)


def drafts(k):
    pasta = os.path.join(k.data_dir, "rascunhos")
    return os.listdir(pasta) if os.path.isdir(pasta) else []


class DeadPageTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-webproc-")
        self.pasta = os.path.join(self.work, "projeto")
        self.notas = os.path.join(self.pasta, "notas.txt")
        self.leia = os.path.join(self.pasta, "leia.md")
        write(self.notas, "linha do disco\n")
        write(self.leia, "# Leia\n")
        self.k = None

    def tearDown(self):
        if self.k:
            # A driver whose session ended with the page leaves the program.
            pid = self.k.pid()
            self.k.close()
            if pid:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        shutil.rmtree(self.work, ignore_errors=True)

    def start_editing(self, *args, nome="notas.txt"):
        """The program on `args`, the tab `nome` in edit mode with a typed
        line the host knows is unsaved."""
        self.k = k = Kelvaro(args=list(args), cwd=self.work)
        wait_for(lambda: nome in (tab_names(k) or []), timeout=20, what="the tab")
        k.js("""const t = [...document.querySelectorAll('#tabbar .tab')]
                  .find(e => e.querySelector('.tab-name').textContent === arguments[0]);
                t.click();""", nome)
        wait_for(lambda: mod(k, "done(t.edicaoDisponivel())"), what="edit mode available")
        wait_for(lambda: k.js("const b = document.getElementById('editBtn'); return !!b && !b.hidden"),
                 what="Edit button")
        k.js("document.getElementById('editBtn').click()")
        allow_editing(k)
        wait_for(lambda: k.js("return !!document.querySelector('#shell .cm-editor .cm-content')"),
                 timeout=15, what="editor")
        mod(k, """const v = t.activeTab.editor.view;
                  v.dispatch({ changes: { from: v.state.doc.length, insert: 'linha nova\\n' },
                               userEvent: 'input.type' });
                  done(true);""")
        wait_for(lambda: k.js("return !!document.querySelector('#tabbar .tab.is-active .tab-dirty')"),
                 what="dirty marker")
        return k

    def test_the_window_comes_back_with_its_tabs_and_offers_the_draft(self):
        k = self.start_editing(self.pasta, self.notas, self.leia)
        # The draft comes 5 s after the last key.
        wait_for(lambda: drafts(k), timeout=30, what="the draft written")
        self.assertEqual(k.log().count("open-with drenado: 3"), 1)
        kill_the_page(k)
        # The driver ends its session with the page it drove: from here the
        # program's log and its windows tell what the new page did.
        wait_for(lambda: "[janela] a página de main terminou:" in k.log(), timeout=20, what="the end logged")
        wait_for(lambda: "[janela] página de main carregada de novo; 3 caminho(s) a reabrir" in k.log(),
                 what="the page loaded again with the folder and the two files")
        wait_for(lambda: k.log().count("boot ok") >= 2, timeout=30, what="the page booted again")
        wait_for(lambda: k.log().count("open-with drenado: 3") == 2, timeout=30, what="the folder and tabs reopened")
        wait_for(lambda: "página carregada de novo: aviso mostrado" in k.log(), timeout=30, what="the note")
        wait_for(lambda: "rascunho oferecido" in k.log(), timeout=30, what="the draft offered")
        self.assertNotIn("rascunho oferecido (descartado)", k.log())
        # The window shows a reopened document again, not a blank page.
        wait_for(lambda: k.windows("(notas.txt|leia.md).*Kelvaro"), timeout=20, what="a document's title")

    def test_the_draft_is_offered_on_its_own_tab_which_is_on_screen_again(self):
        nomes = ["um.txt", "dois.txt", "tres.txt", "quatro.txt"]
        caminhos = [os.path.join(self.pasta, n) for n in nomes]
        for c in caminhos:
            write(c, os.path.basename(c) + "\n")
        k = self.start_editing(*caminhos, nome="dois.txt")
        wait_for(lambda: drafts(k), timeout=30, what="the draft written")
        kill_the_page(k)
        wait_for(lambda: k.log().count("open-with drenado: 4") == 2, timeout=60, what="the four tabs reopened")
        # Shown once the tabs are back, and only over the edited file, which
        # is on screen again.
        oferta = "rascunho oferecido na aba de dois.txt"
        try:
            wait_for(lambda: oferta in k.log(), timeout=30, what="the draft offered")
        except AssertionError as e:
            raise AssertionError(f"{e}; the program's log ends:\n{k.log()[-4000:]}") from None
        self.assertEqual(k.log().count("rascunho oferecido"), 1, k.log())
        win = wait_for(lambda: k.windows("^dois.txt — Kelvaro$"), what="dois.txt on screen")[0]
        # Another tab takes the screen and the question goes with its tab; it
        # comes back with it.
        focus_window(win)
        key("alt+Right")
        wait_for(lambda: k.windows("^tres.txt — Kelvaro$"), what="tres.txt on screen")
        focus_window(win)
        key("alt+Left")
        wait_for(lambda: k.windows("^dois.txt — Kelvaro$"), what="dois.txt on screen again")
        wait_for(lambda: k.log().count(oferta) == 2, what="the draft offered again on its tab")
        self.assertEqual(k.log().count("rascunho oferecido"), 2, k.log())

    def test_a_quit_or_close_does_not_wait_on_the_dead_page(self):
        for how in ("quit", "close"):
            with self.subTest(how=how):
                k = self.start_editing(self.notas)
                kill_the_page(k)
                if how == "quit":
                    os.kill(k.pid(), signal.SIGTERM)
                else:
                    close_from_the_menu(k)
                # Before, the request went to the dead page and, 3 s later,
                # the host asked about unsaved changes that were gone.
                end = time.monotonic() + 30
                while k.pid() is not None:
                    self.assertFalse(k.windows("Unsaved changes"), "asked about a dead page's tabs")
                    self.assertLess(time.monotonic(), end, "the program is still running")
                    time.sleep(0.05)
                self.assertIn("[janela] a página de main terminou:", k.log())
                k.close()
                self.k = None


    def test_a_close_or_quit_the_page_was_asking_about_goes_on_after_its_death(self):
        # The close: the page's own question is on screen when it dies.
        k = self.start_editing(self.notas)
        close_from_the_menu(k)
        wait_for(lambda: k.js("return !!document.getElementById('editCloseDialog')"), what="the page's question")
        # Acknowledged: the host's watchdog stood down.
        wait_for(lambda: "[escrita] main: pedido 1 resolvido antes do prazo" in k.log(), what="the watchdog")
        kill_the_page(k)
        end = time.monotonic() + 30
        while k.pid() is not None:
            self.assertFalse(k.windows("Unsaved changes"), "asked about a dead page's tabs")
            self.assertLess(time.monotonic(), end, "the window stayed")
            time.sleep(0.05)
        self.assertIn("[janela] main: o pedido de fechar segue sem a página", k.log())
        self.assertEqual(len(drafts(k)), 1, "the draft kept")
        k.close()
        self.k = None

        # The quit, with an unsaved tab in a second window: the one being
        # asked dies, and the quit goes on to the other, whose page is there.
        k = self.start_editing(self.notas)
        pagina_da_main = web_processes(k)[0]
        d = k.driver
        main = d.current_window_handle
        d.switch_to.new_window("window")
        wait_for(lambda: k.js("return window.__klBoot && window.__klBoot.fim"), timeout=20, what="w2's page")
        self.assertEqual(k.invoke("kl_set_dirty", {"path": self.leia, "valor": True}), ("ok", None))
        d.switch_to.window(main)
        focus_window(wait_for(lambda: k.windows("notas.txt.*Kelvaro"), what="main's window")[0])
        os.kill(k.pid(), signal.SIGTERM)
        wait_for(lambda: "perguntando a main" in k.log(), what="the quit asked of main")
        wait_for(lambda: k.js("return !!document.getElementById('editQuitDialog')"), what="main's question")
        wait_for(lambda: "[escrita] main: pedido 1 resolvido antes do prazo" in k.log(), what="the watchdog")
        os.kill(int(pagina_da_main), signal.SIGKILL)
        wait_for(lambda: "[janela] main: o pedido de sair segue sem a página" in k.log(), timeout=20,
                 what="the quit going on")
        wait_for(lambda: "[escrita] sair: 1 aba(s) suja(s), perguntando a w2" in k.log(), what="w2 asked")
        self.assertEqual(k.log().count("perguntando a main"), 1, "main asked again while loading")
        # w2's page acknowledges: no native question.
        holds(lambda: not k.windows("Unsaved changes") and k.pid() is not None, 5, what="w2's own question")


class PageThatNeverLoadsTest(unittest.TestCase):
    def start(self, hanging_loads):
        def hang(k):
            k.env["KELVARO_HANGING_PAGE_LOADS"] = str(hanging_loads)
        return Kelvaro(page_load="none", before_start=hang, boot=False)

    def test_a_page_that_never_loads_is_loaded_again(self):
        k = self.start(1)
        try:
            wait_for(lambda: "boot ok" in k.log(), timeout=60, what="the boot report")
            log = k.log()
            again = "[boot] a página de main não deu sinal em 10s — carregando de novo"
            self.assertIn(again, log)
            self.assertLess(log.index(again), log.index("boot ok"))
            wait_for(lambda: k.windows("Kelvaro"), what="the window shown")
        finally:
            k.close()

    def test_a_page_starved_of_the_processor_boots_without_a_reload(self):
        # The program and every process it starts share one processor with
        # five busy loops: the page takes many times its usual start, its
        # process answering the engine all along. Each loop is a session of
        # its own, so the scheduler's grouping by session gives each one the
        # share a busy program would have.
        cpu = max(os.sched_getaffinity(0))
        loops = [subprocess.Popen(["taskset", "-c", str(cpu), sys.executable, "-c", "while True: pass"],
                                  start_new_session=True)
                 for _ in range(5)]
        k = None
        try:
            k = Kelvaro(cpu=cpu, boot=False)
            wait_for(lambda: "boot ok" in k.log(), timeout=240, step=0.5, what="the boot report")
            log = k.log()
            self.assertNotIn("carregando de novo", log)
            self.assertNotIn("mostrando o erro na janela", log)
            self.assertEqual(log.count("boot ok"), 1)
        finally:
            for p in loops:
                p.kill()
                p.wait()
            if k:
                k.close()

    def test_a_page_that_does_not_load_twice_gives_way_to_a_message(self):
        k = self.start(2)
        try:
            wait_for(lambda: "mostrando o erro na janela" in k.log(), timeout=60, what="the error")
            log = k.log()
            self.assertIn("[boot] a página de main não deu sinal em 10s — carregando de novo", log)
            self.assertIn("[boot] a página de main não deu sinal nem carregada de novo (mais 15s)", log)
            self.assertNotIn("boot ok", log)
            self.assertTrue(k.windows("Kelvaro"))
        finally:
            k.close()


if __name__ == "__main__":
    unittest.main()
