"""Files to tabs in the real program: the command line, a second start, the
open dialog, changes on disk, never-read formats, links inside documents and
a preference that travels between windows."""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import BINARY, Kelvaro, holds, isolated_env, type_into_dialog, wait_for

SOURCE = "#include <cstdio>\n\nint main() {\n  std::puts(\"oi\");\n  return 0;\n}\n"
MARKDOWN = ("# Título\n\nVeja o [vizinho](vizinho.md) e o [site](https://example.com/pagina).\n\n"
            "## Seção\n\nTexto.\n")


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def fake_browser(env):
    """A desktop entry that takes https addresses and only writes them down:
    the request is seen and no browser starts."""
    apps = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    seen = os.path.join(env["XDG_DATA_HOME"], "browser-requests.txt")
    script = os.path.join(env["XDG_DATA_HOME"], "fake-browser.sh")
    write(script, f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{seen}"\n')
    os.chmod(script, 0o755)
    write(os.path.join(apps, "fake-browser.desktop"),
          "[Desktop Entry]\nType=Application\nName=Fake Browser\n"
          f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n")
    write(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"),
          "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
          "x-scheme-handler/http=fake-browser.desktop\n")


# The change poll runs ten times as often: "nothing reads it" can watch many
# polls and still end quickly.
ESCALA = 0.1
SONDAGEM_S = harness.RELOAD_POLL_S * ESCALA


class TabsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-abas-")
        self.addCleanup(shutil.rmtree, self.work, True)
        write(os.path.join(self.work, "a.md"), MARKDOWN)
        write(os.path.join(self.work, "vizinho.md"), "# Vizinho\n\nAqui.\n")
        write(os.path.join(self.work, "b.cpp"), SOURCE)
        write(os.path.join(self.work, "longo.txt"), "".join(f"linha {i}\n" for i in range(1, 401)))
        write(os.path.join(self.work, "some.txt"), "vou sumir\n")
        write(os.path.join(self.work, "escolhido.json"), '{"escolhido": true}\n')
        # Over the read ceiling: a read would fail loudly instead.
        with open(os.path.join(self.work, "foto.png"), "wb") as f:
            f.truncate(30 * 1024 * 1024)
        def prepare(k):
            env = k.env
            fake_browser(env)
            # The work folder was opened before: its files read through the
            # fence whichever road brings them.
            data = os.path.join(env["XDG_DATA_HOME"], "app.kelvaro.viewer")
            os.makedirs(data, mode=0o700, exist_ok=True)
            write(os.path.join(data, "roots-allow.json"), json.dumps(
                {"versao": 2, "arquivos": [], "pastas": [{"caminho": self.work, "bookmark": None}]}))

        self.k = Kelvaro(args=["a.md", "b.cpp"], cwd=self.work, lang="pt", before_start=prepare,
                         timer_scale=ESCALA)
        self.addCleanup(self.k.close)
        self.seen = os.path.join(self.k.env["XDG_DATA_HOME"], "browser-requests.txt")
        wait_for(lambda: self.tab_names() == ["a.md", "b.cpp"], what="the two tabs of the command line")

    def tab_names(self):
        return self.k.js("return [...document.querySelectorAll('#tabbar .tab-name')].map(e => e.textContent)")

    def active(self):
        return self.k.js("const t = document.querySelector('#tabbar .tab.is-active .tab-name');"
                         "return t && t.textContent")

    def show(self, name):
        self.k.js("""
            const t = [...document.querySelectorAll('#tabbar .tab')]
              .find(e => e.querySelector('.tab-name').textContent === arguments[0]);
            t.click();""", name)
        wait_for(lambda: self.active() == name, what=f"{name} active")

    def send(self, *names):
        status, err = self.k.invoke("kl_send_to_window",
                                    {"label": "main", "paths": [os.path.join(self.work, n) for n in names]})
        self.assertEqual(status, "ok", err)

    def note(self):
        return self.k.js("return document.getElementById('klNote').textContent")

    def test_command_line_files_open_as_rendered_tabs(self):
        self.assertEqual(self.active(), "b.cpp")
        linhas = self.k.js("return [...document.querySelectorAll('#shell .code-line')].map(e => e.dataset.ln)")
        self.assertEqual(linhas, ["1", "2", "3", "4", "5", "6"])
        self.assertEqual(self.k.js("return document.title"), "b.cpp — Kelvaro")
        self.show("a.md")
        self.assertEqual(self.k.js("return document.querySelector('#shell .render.md h1').textContent"), "Título")
        self.assertIsNotNone(self.k.js("return document.querySelector('#shell .doc-meta')"))

    def test_links_open_a_sibling_tab_and_hand_web_addresses_to_the_browser(self):
        self.show("a.md")
        self.k.js("document.querySelector('#shell a[href=\"vizinho.md\"]').click()")
        wait_for(lambda: self.active() == "vizinho.md", what="the linked file in a new tab")
        self.assertEqual(self.k.js("return location.href"), "kl://localhost/index.html")
        self.show("a.md")
        self.k.js("document.querySelector('#shell a[href^=\"https:\"]').click()")
        wait_for(lambda: os.path.exists(self.seen), what="the browser request")
        wait_for(lambda: open(self.seen).read() == "https://example.com/pagina\n", what="the address")
        self.assertIn("[saida] navegador: https://example.com/pagina", self.k.log())
        self.assertEqual(self.active(), "a.md")
        self.assertEqual(self.k.js("return location.href"), "kl://localhost/index.html")

    def test_a_png_shows_the_not_viewable_screen_without_a_read(self):
        self.send("foto.png")
        wait_for(lambda: self.k.js("return !!document.querySelector('#shell #openSystemBtn')"),
                 what="the not-viewable screen")
        texto = self.k.js("return document.querySelector('#shell .state').textContent")
        self.assertIn("foto.png é uma imagem PNG.", texto)
        self.assertNotIn("grande demais", texto)
        self.assertIsNone(self.active())
        # The tab bar stays, with the first tab reachable by the keyboard.
        self.assertEqual(self.k.js("return document.querySelector('#tabbar .tab[tabindex=\"0\"] .tab-name').textContent"),
                         "a.md")

    def test_an_edit_on_disk_appears_and_the_reader_keeps_the_line(self):
        self.send("longo.txt")
        wait_for(lambda: self.active() == "longo.txt", what="longo.txt")
        leitura = """
            const sc = document.getElementById('scroller');
            const barra = document.querySelector('#shell > .doc-meta');
            const borda = Math.max(sc.getBoundingClientRect().top, barra ? barra.getBoundingClientRect().bottom : -1e9);
            const l = [...document.querySelectorAll('#shell .code-line')]
              .find(e => e.getBoundingClientRect().bottom > borda + 1);
            return [l.textContent.trim(), Math.round(l.getBoundingClientRect().top - borda)];"""
        self.k.js("""
            const sc = document.getElementById('scroller');
            const l = document.querySelector('#shell .code-line[data-ln="150"]');
            sc.scrollTo({top: sc.scrollTop + l.getBoundingClientRect().top - sc.getBoundingClientRect().top - 60,
                         behavior: 'instant'});""")
        antes = self.k.js(leitura)
        self.assertTrue(antes[0].startswith("linha 1"), antes)
        with open(os.path.join(self.work, "longo.txt"), "r+", encoding="utf-8") as f:
            resto = f.read()
            f.seek(0)
            f.write("".join(f"nova {i}\n" for i in range(25)) + resto)
        wait_for(lambda: self.k.js("return !!document.querySelector('#shell .code-line[data-ln=\"425\"]')"),
                 timeout=3.0, what="the new text within 3 s (twenty polls)")
        depois = self.k.js(leitura)
        self.assertEqual(depois[0], antes[0])
        self.assertLessEqual(abs(depois[1] - antes[1]), 1, (antes, depois))

    def test_a_deleted_file_is_reported_once_and_left_alone(self):
        self.send("some.txt")
        wait_for(lambda: self.active() == "some.txt", what="some.txt")
        self.k.js("""
            window.__notas = [];
            new MutationObserver(() => window.__notas.push(document.getElementById('klNote').textContent))
              .observe(document.getElementById('klNote'), {childList: true, characterData: true, subtree: true});""")
        caminho = os.path.join(self.work, "some.txt")
        os.remove(caminho)
        esperado = "some.txt não está mais lá: foi movido, renomeado ou apagado."
        wait_for(lambda: self.note() == esperado, what="the note")
        # The file comes back while the poll is stopped: nothing reads it,
        # for twenty periods of the poll.
        write(caminho, "voltei\n")
        holds(lambda: "voltei" not in self.k.js("return document.getElementById('shell').textContent")
              and [n for n in self.k.js("return window.__notas") if n] == [esperado],
              20 * SONDAGEM_S, what="the stopped poll")
        notas = [n for n in self.k.js("return window.__notas") if n]
        self.assertEqual(notas, [esperado])
        self.assertNotIn("voltei", self.k.js("return document.getElementById('shell').textContent"))
        # The tab's reload button reads it again.
        self.k.js("document.querySelector('#tabbar .tab.is-active .tab-reload').click()")
        wait_for(lambda: "voltei" in self.k.js("return document.getElementById('shell').textContent"),
                 what="the forced reload")

    def test_the_open_dialog_driven_by_the_keyboard(self):
        antes = set(self.k.windows(""))
        self.k.js("document.getElementById('btnOpen').click()")
        dialogo = wait_for(lambda: [w for w in self.k.windows("") if w not in antes], what="the file dialog")[0]
        type_into_dialog(dialogo, "ctrl+l", os.path.join(self.work, "escolhido.json"))
        wait_for(lambda: self.active() == "escolhido.json", what="the chosen file's tab")

    def test_a_preference_switched_in_main_reaches_w2(self):
        d = self.k.driver
        main = d.current_window_handle
        self.assertEqual(self.k.js("return document.getElementById('zoomValue').value"), "100%")
        d.switch_to.new_window("window")
        segunda = d.current_window_handle
        wait_for(lambda: self.k.js("return window.__klBoot && window.__klBoot.fim"), what="w2's page")
        self.assertEqual(self.k.js("return window.__VITRAL_INTERNALS__.metadata.currentWindow.label"), "w2")
        d.switch_to.window(main)
        self.k.js("document.getElementById('zoomIn').click(); document.getElementById('zoomIn').click()")
        self.assertEqual(self.k.js("return document.getElementById('zoomValue').value"), "120%")
        d.switch_to.window(segunda)
        wait_for(lambda: self.k.js("return document.getElementById('zoomValue').value") == "120%",
                 what="the zoom in w2")
        self.assertEqual(self.k.js("return document.getElementById('shell').style.zoom"), "1.2")
        d.close()
        d.switch_to.window(main)


def windows_of(pid, name):
    """Visible windows of one process: another test's program may still be
    on the display."""
    out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name],
                         capture_output=True, text=True)
    return out.stdout.split()


class SecondStartTest(unittest.TestCase):
    """Without automation, so that the single instance is on."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="kl-e2e-")
        self.env = isolated_env(self.home)
        self.work = os.path.join(self.home, "work")
        os.makedirs(self.work)
        write(os.path.join(self.work, "a.md"), MARKDOWN)
        write(os.path.join(self.work, "b.cpp"), SOURCE)
        write(os.path.join(self.work, "c.json"), '{"c": [1, 2, 3]}\n')
        self.procs = []
        self.log = open(os.path.join(self.home, "stderr.log"), "w+b")

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, *args):
        p = subprocess.Popen([BINARY, *args], stdout=self.log, stderr=self.log, env=self.env, cwd=self.work)
        self.procs.append(p)
        return p

    def test_a_second_start_adds_its_file_as_a_tab_of_the_running_window(self):
        p = self.start("a.md", "b.cpp")
        primeira = wait_for(lambda: windows_of(p.pid, "^b\\.cpp .+ Kelvaro$"), timeout=20, what="the first window")
        self.assertEqual(self.start("c.json").wait(timeout=10), 0)
        wait_for(lambda: windows_of(p.pid, "^c\\.json .+ Kelvaro$") == primeira, what="c.json in the same window")
        # No window of its own: every program this test started has only the first one.
        self.assertEqual([w for q in self.procs for w in windows_of(q.pid, "Kelvaro")], primeira)


class BurstOfSwitchesTest(unittest.TestCase):
    """A held or hammered Alt+Right while the page is busy: the presses queue
    up behind it, and once it answers only the tab the last press names is
    put on screen, none of those passed over."""

    NOMES = ["a.md", "b.cpp", "c.txt", "d.json", "e.py", "f.css", "g.txt"]
    PRESSOES = 30

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-rajada-")
        for i, nome in enumerate(cls.NOMES):
            write(os.path.join(cls.work, nome), "".join(f"linha {n} de {nome}\n" for n in range(1, 60 + 40 * i)))
        cls.k = Kelvaro(args=cls.NOMES, cwd=cls.work)
        wait_for(lambda: cls.k.js("return document.querySelectorAll('#tabbar .tab').length") == len(cls.NOMES),
                 timeout=60, what="every tab")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_a_burst_queued_behind_a_busy_page_shows_only_its_last_tab(self):
        k = self.k
        harness.show_tab(k, "a.md")
        # What the page puts on screen from here on, and the presses it hears.
        k.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            __klModulo('estado.js').then((estado) => {
              window.__mostrados = [];
              window.__teclas = 0;
              window.addEventListener('keydown', (e) => {
                if (e.altKey && e.key === 'ArrowRight') window.__teclas++;
              }, true);
              estado.ouvir('documentoNaTela', ({ doc }) => window.__mostrados.push(doc && doc.name));
              done();
            });""")
        harness.focus_main(k)
        # The page stops answering (as while it lays a long document out) and
        # the presses queue up in the meantime.
        pid = harness.freeze_page(k)
        try:
            subprocess.run(["xdotool", "key", "--delay", "30"] + ["alt+Right"] * self.PRESSOES, check=True)
            time.sleep(1)
        finally:
            os.kill(pid, signal.SIGCONT)
        esperada = self.NOMES[self.PRESSOES % len(self.NOMES)]
        wait_for(lambda: k.js("return window.__teclas") == self.PRESSOES, timeout=30, what="every press heard")
        wait_for(lambda: harness.active_tab(k) == esperada, timeout=30, what=f"{esperada} on screen")
        # Nothing else comes after it.
        holds(lambda: harness.active_tab(k) == esperada, 1, what=f"{esperada} on screen")
        self.assertEqual(k.js("return window.__mostrados"), [esperada])
        self.assertIn(f"linha 1 de {esperada}", k.js("return document.querySelector('#shell .render').textContent"))


if __name__ == "__main__":
    unittest.main()
