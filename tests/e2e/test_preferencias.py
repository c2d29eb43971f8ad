"""The preferences window, the manual asked from it, and start at login, as
the real program does them."""
import json
import os
import subprocess
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import Kelvaro, focus_window, key, through_the_menu, wait_for, tab_names


def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def size_of(win):
    out = xdo("getwindowgeometry", win)
    largura, altura = out.split("Geometry: ")[1].split()[0].split("x")
    return int(largura), int(altura)


def stacking():
    """The display's top-level windows, top first, as decimal ids."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    return [str(int(linha.split()[0], 16)) for linha in out.splitlines() if linha.strip().startswith("0x")]


def above(a, b):
    ordem = stacking()
    return a in ordem and b in ordem and ordem.index(a) < ordem.index(b)


class PreferencesWindowTest(unittest.TestCase):
    def setUp(self):
        self.k = Kelvaro(lang="en")
        self.addCleanup(self.k.close)
        self.main = wait_for(lambda: self.k.windows("^Kelvaro$"), what="the main window")[0]

    def settings_windows(self):
        return self.k.windows("^Settings$")

    def assert_one_window_without_menu_bar(self):
        wins = wait_for(self.settings_windows, what="the preferences window")
        self.assertEqual(len(wins), 1)
        self.assertEqual(size_of(wins[0]), (760, 560))
        # F10 opens a menu bar's first menu, a window of its own.
        antes = set(self.k.windows("."))
        focus_window(wins[0])
        xdo("key", "F10")
        self.k.invoke("kl_version", {})
        novas = set(self.k.windows(".")) - antes
        self.assertEqual(novas, set(), "a menu opened in the preferences window")
        return wins[0]

    def test_one_window_without_a_menu_bar_brought_forward_by_a_second_request(self):
        self.assertEqual(self.k.invoke("kl_open_prefs_window", {}), ("ok", None))
        prefs = self.assert_one_window_without_menu_bar()

        # No window manager here: raising is what shows the window coming
        # forward (focus requests carry times the server may refuse).
        xdo("windowraise", self.main)
        wait_for(lambda: above(self.main, prefs), what="the main window over the preferences")
        self.assertEqual(self.k.invoke("kl_open_prefs_window", {"cat": "arquivos"}), ("ok", None))
        wait_for(lambda: above(prefs, self.main), what="the same window brought forward")
        self.assertEqual(self.settings_windows(), [prefs])
        self.assertNotIn("[prefs] não deu para abrir a janela", self.k.log())

    def test_settings_on_the_native_menu_opens_it(self):
        # Up from the File menu's top goes round to its last items: Exit, then
        # Settings.
        through_the_menu(self.k, self.main, "Up", "Up", "Return")
        self.assert_one_window_without_menu_bar()

    def test_the_manual_asked_for_opens_in_a_document_window(self):
        self.assertEqual(self.k.invoke("kl_open_manual", {}), ("ok", None))
        wait_for(lambda: any("Manual" in n for n in tab_names(self.k)), what="the manual's tab")

    def test_start_at_login_writes_and_removes_the_autostart_entry(self):
        entrada = os.path.join(self.k.env["XDG_CONFIG_HOME"], "autostart", "app.kelvaro.viewer.desktop")
        programa = os.path.realpath(f"/proc/{self.k.pid()}/exe")
        self.assertEqual(self.k.invoke("kl_set_login", {"valor": True}), ("ok", None))
        with open(entrada, encoding="utf-8") as f:
            texto = f.read()
        self.assertIn("\nType=Application\n", texto)
        self.assertIn(f'\nExec="{programa}" --kl-login\n', texto)
        status, view = self.k.invoke("kl_get_system_prefs", {})
        self.assertEqual((status, view["login"]), ("ok", True))

        self.assertEqual(self.k.invoke("kl_set_login", {"valor": False}), ("ok", None))
        self.assertFalse(os.path.exists(entrada))
        self.assertFalse(self.k.invoke("kl_get_system_prefs", {})[1]["login"])


# _MOTIF_WM_HINTS: which of its fields are set, then the functions and the
# decorations. In each, with the first bit ("all") set the others name what
# is left out; without it they name what is offered.
MWM_FUNCOES, MWM_DECORACOES = 1, 2
FUNCOES = {"resize": 2, "move": 4, "minimise": 8, "maximise": 16, "close": 32}
DECORACOES = {"border": 2, "resize handle": 4, "title": 8, "menu": 16, "minimise": 32, "maximise": 64}


def motif_hints(win):
    out = xdo_xprop(win, "_MOTIF_WM_HINTS")
    if "=" not in out:
        return None
    return [int(v, 16) for v in out.split("=", 1)[1].split(",")]


def xdo_xprop(win, prop):
    return subprocess.run(["xprop", "-id", str(win), prop], capture_output=True, text=True).stdout


def oferecidas(valor, nomes):
    todas = valor & 1
    return {n for n, bit in nomes.items() if bool(valor & bit) != bool(todas)}


class PreferencesWindowManagerTest(unittest.TestCase):
    """What the preferences window asks of the window manager, and the keys
    that close it, pressed for real on the window the host opened."""

    def setUp(self):
        self.k = Kelvaro(lang="en")
        self.addCleanup(self.k.close)
        self.main = wait_for(lambda: self.k.windows("^Kelvaro$"), what="the main window")[0]

    def open_prefs(self):
        """Opens the preferences window and waits until its page has booted,
        so that its keys reach the page."""
        antes = self.k.log().count("boot ok")
        self.assertEqual(self.k.invoke("kl_open_prefs_window", {}), ("ok", None))
        win = wait_for(lambda: self.k.windows("^Settings$"), what="the preferences window")[0]
        wait_for(lambda: self.k.log().count("boot ok") > antes, timeout=20, what="the preferences page booted")
        return win

    def test_no_minimise_function_nor_button_but_resizable_and_closable(self):
        win = self.open_prefs()
        hints = motif_hints(win)
        self.assertIsNotNone(hints, "no _MOTIF_WM_HINTS on the preferences window")
        flags, funcoes, decoracoes = hints[:3]
        self.assertTrue(flags & MWM_FUNCOES and flags & MWM_DECORACOES, hints)
        self.assertEqual(oferecidas(funcoes, FUNCOES), {"resize", "move", "maximise", "close"})
        self.assertEqual(oferecidas(decoracoes, DECORACOES),
                         {"border", "resize handle", "title", "menu", "maximise"})
        # The document windows keep everything.
        self.assertIsNone(motif_hints(self.main))

    def test_escape_and_ctrl_w_close_it(self):
        for tecla in ("Escape", "ctrl+w"):
            with self.subTest(tecla):
                win = self.open_prefs()
                focus_window(win)
                key(tecla)
                wait_for(lambda: not self.k.windows("^Settings$"), timeout=5, what=f"the window closed by {tecla}")
        self.assertEqual(self.k.windows("^Kelvaro$"), [self.main])
        self.assertNotIn("[prefs]", self.k.log())


def faixas_da_coluna(win):
    """The rows of ink down the left fifth of the window (the category
    column), as (top, bottom) pixel rows, from a capture of the screen where
    the window is (a capture of the window alone comes out black)."""
    geo = dict(linha.split("=") for linha in xdo("getwindowgeometry", "--shell", win).split())
    corte = f"{geo['WIDTH']}x{geo['HEIGHT']}+{geo['X']}+{geo['Y']}"
    ppm = subprocess.run(["import", "-window", "root", "-crop", corte, "-depth", "8", "ppm:-"],
                         capture_output=True).stdout
    # "P6", width, height and 255, each followed by one blank, then the pixels.
    partes = ppm.split(b"\n", 3)
    if len(partes) < 4 or partes[0] != b"P6" or partes[2] != b"255":
        return None
    largura, altura = map(int, partes[1].split())
    dados = partes[3]
    if len(dados) < largura * altura * 3:
        return None
    coluna = largura // 5
    linhas = [dados[y * largura * 3:(y * largura + coluna) * 3] for y in range(altura)]
    fundo = max(set(linhas[altura // 2][i:i + 3] for i in range(0, coluna * 3, 3)),
                key=lambda c: linhas[altura // 2].count(c))

    def tinta(linha):
        return any(sum(abs(linha[i + c] - fundo[c]) for c in range(3)) > 60 for i in range(0, len(linha), 3))

    faixas, inicio = [], None
    for y, linha in enumerate(linhas):
        if tinta(linha):
            inicio = y if inicio is None else inicio
        elif inicio is not None:
            faixas.append((inicio, y))
            inicio = None
    if inicio is not None:
        faixas.append((inicio, altura))
    return faixas


class PreferenceCategoriesTest(unittest.TestCase):
    """The category column stays where it first showed. The updates state
    takes its time here: the package database answers in 6 s, as a large
    one does on a cold disk."""

    def test_every_category_is_in_place_from_the_first_frame(self):
        def devagar(k):
            pasta = os.path.join(k.home, "bin")
            os.makedirs(pasta)
            falso = os.path.join(pasta, "dpkg-query")
            with open(falso, "w") as f:
                f.write("#!/bin/sh\nsleep 6\nexit 1\n")
            os.chmod(falso, 0o755)
            k.env["PATH"] = pasta + os.pathsep + k.env.get("PATH", "")

        k = Kelvaro(lang="en", before_start=devagar)
        self.addCleanup(k.close)
        wait_for(lambda: k.windows("^Kelvaro$"), what="the main window")
        self.assertEqual(k.invoke("kl_open_prefs_window", {}), ("ok", None))
        win = wait_for(lambda: k.windows("^Settings$"), what="the preferences window")[0]
        # No window manager keeps it above the main window, which it overlaps.
        xdo("windowraise", win)
        # Away from the column: no pointer over a category.
        xdo("mousemove", 1500, 850)

        def primeiro_quadro():
            antes = faixas_da_coluna(win)
            time.sleep(0.3)
            agora = faixas_da_coluna(win)
            return agora if agora and len(agora) >= 6 and agora == antes else None

        primeiras = wait_for(primeiro_quadro, timeout=30, step=0.1, what="the category column drawn")
        inicio = time.monotonic()
        time.sleep(12)
        depois = faixas_da_coluna(win)
        self.assertGreaterEqual(time.monotonic() - inicio, 12)
        # Eight categories: Updates among them from the start.
        self.assertEqual(len(primeiras), 8, primeiras)
        self.assertEqual(len(depois), len(primeiras), (primeiras, depois))
        for (a0, a1), (b0, b1) in zip(primeiras, depois):
            # A moved row moves by a whole row (~30 px); a late font only
            # redraws its letters in place.
            self.assertLessEqual(abs((a0 + a1) - (b0 + b1)) / 2, 6, (primeiras, depois))


class LoginLaunchTest(unittest.TestCase):
    def test_a_login_launch_with_the_preference_on_asks_to_start_minimised(self):
        def prepare(k):
            os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
            with open(os.path.join(k.data_dir, "prefs.json"), "w", encoding="utf-8") as f:
                json.dump({"abrir_minimizado_no_login": True}, f)

        k = Kelvaro(args=["--kl-login"], lang="en", before_start=prepare)
        self.addCleanup(k.close)
        self.assertIn("[prefs] aberto no login: minimizando 1 janela(s)", k.log())
        # No window manager runs here to act on it; the request is what the
        # window carries: it asked to start iconic.
        win = wait_for(lambda: k.windows("^Kelvaro$"), what="the main window")[0]
        hints = subprocess.run(["xprop", "-id", win, "WM_HINTS"], capture_output=True, text=True).stdout
        self.assertIn("Initial state is Iconic", hints)


class PreferencesFromTheDocumentWindowTest(unittest.TestCase):
    def setUp(self):
        self.k = Kelvaro(lang="en")
        self.addCleanup(self.k.close)
        self.main = wait_for(lambda: self.k.windows("^Kelvaro$"), what="the main window")[0]

    def test_the_gear_and_ctrl_comma_open_one_preferences_window(self):
        self.k.js("document.getElementById('settingsBtn').click()")
        wins = wait_for(lambda: self.k.windows("^Settings$"), what="the preferences window")
        self.assertEqual(len(wins), 1)
        focus_window(self.main)
        xdo("key", "ctrl+comma")
        self.k.invoke("kl_version", {})
        self.assertEqual(self.k.windows("^Settings$"), wins)
        self.assertNotIn("[menu] settings", self.k.log())


class PreferencesPageTest(unittest.TestCase):
    """The rows of the preferences page, driven in a window the driver opens
    on the same page in preferences mode (the window the host opens for
    them is not one the driver can reach)."""

    def setUp(self):
        self.k = Kelvaro(lang="en")
        self.addCleanup(self.k.close)
        d = self.k.driver
        self.main = d.current_window_handle
        endereco = d.current_url.split("?")[0]
        d.switch_to.new_window("window")
        self.prefs = d.current_window_handle
        d.get(endereco + "?prefs=1")
        wait_for(lambda: self.k.js("return !!(window.__klBoot && window.__klBoot.fim)"), what="the preferences page")
        wait_for(lambda: self.k.js("return !document.getElementById('settingsPanel').hidden"), what="the panel")

    def na_janela(self, handle):
        self.k.driver.switch_to.window(handle)

    def test_a_page_row_reaches_the_document_window(self):
        antes = self.k.js("return document.getElementById('setWrap').getAttribute('aria-checked')")
        self.k.js("document.getElementById('setWrap').click()")
        self.na_janela(self.main)
        esperado = antes != "true"
        wait_for(lambda: self.k.js("return document.body.classList.contains('wrap')") == esperado,
                 what="wrap in the document window")

    def test_start_at_login_writes_the_autostart_entry(self):
        entrada = os.path.join(self.k.env["XDG_CONFIG_HOME"], "autostart", "app.kelvaro.viewer.desktop")
        self.k.js("document.getElementById('setLogin').click()")
        wait_for(lambda: os.path.exists(entrada), what="the autostart entry")
        self.assertIn("--kl-login", open(entrada, encoding="utf-8").read())
        self.assertEqual(self.k.js("return document.getElementById('setLogin').getAttribute('aria-checked')"), "true")

    def test_a_shortcut_is_captured_after_a_real_click_on_edit(self):
        d = self.k.driver
        d.find_element(By.CSS_SELECTOR, '.prefs-cat[data-cat="atalhos"]').click()
        wait_for(lambda: self.k.js("return !document.getElementById('prefsAtalhos').hidden"), what="the shortcuts")
        linha = 'li[data-id="wrap"]'
        teclas = f"return [...document.querySelectorAll('#shortcutsList {linha} .sc-keys kbd')].map(k => k.textContent)"
        capturando = "return !!document.querySelector('#shortcutsList .sc-capturing')"
        self.assertEqual(self.k.js(teclas), ["Ctrl", "Shift", "B"])

        # Escape, then a combination, each after a click of the mouse on the
        # row's Edit button; the keys go to whatever the page has focused.
        for nome, esperado in (("Escape", ["Ctrl", "Shift", "B"]), ("Ctrl+Alt+Y", ["Ctrl", "Alt", "Y"])):
            d.find_element(By.CSS_SELECTOR, f"#shortcutsList {linha} .sc-edit").click()
            wait_for(lambda: self.k.js(capturando), what="the capture")
            self.assertEqual(self.k.js(f"return document.querySelector('#shortcutsList {linha} .sc-keys').textContent"),
                             "Press the key combination…")
            acoes = ActionChains(d)
            if nome == "Escape":
                acoes.send_keys(Keys.ESCAPE)
            else:
                acoes.key_down(Keys.CONTROL).key_down(Keys.ALT).send_keys("y").key_up(Keys.ALT).key_up(Keys.CONTROL)
            acoes.perform()
            wait_for(lambda: not self.k.js(capturando), what=f"the capture ended by {nome}")
            self.assertEqual(self.k.js(teclas), esperado)
        self.assertEqual(json.loads(self.k.js("return localStorage.getItem('kl:shortcuts')")), {"wrap": "⌘⌥Y"})

    def test_escape_ends_a_capture_before_it_closes_the_window(self):
        d = self.k.driver
        d.find_element(By.CSS_SELECTOR, '.prefs-cat[data-cat="atalhos"]').click()
        d.find_element(By.CSS_SELECTOR, '#shortcutsList li[data-id="wrap"] .sc-edit').click()
        capturando = "return !!document.querySelector('#shortcutsList .sc-capturing')"
        wait_for(lambda: self.k.js(capturando), what="the capture")
        win = wait_for(lambda: self.k.windows("^Settings$"), what="the window of the preferences page")[0]
        focus_window(win)
        key("Escape")
        wait_for(lambda: not self.k.js(capturando), what="the capture ended by Escape")
        self.assertEqual(self.k.windows("^Settings$"), [win])
        self.assertIsNone(self.k.js("return localStorage.getItem('kl:shortcuts')"))
        key("Escape")
        wait_for(lambda: not self.k.windows("^Settings$"), timeout=5, what="the window closed by the next Escape")

    def test_a_shortcut_changed_here_works_at_once_in_the_document_window(self):
        d = self.k.driver
        d.find_element(By.CSS_SELECTOR, '.prefs-cat[data-cat="atalhos"]').click()
        d.find_element(By.CSS_SELECTOR, '#shortcutsList li[data-id="wrap"] .sc-edit').click()
        wait_for(lambda: self.k.js("return !!document.querySelector('#shortcutsList .sc-capturing')"), what="the capture")
        ActionChains(d).key_down(Keys.CONTROL).key_down(Keys.ALT).send_keys("y").key_up(Keys.ALT).key_up(Keys.CONTROL).perform()
        wait_for(lambda: not self.k.js("return !!document.querySelector('#shortcutsList .sc-capturing')"),
                 what="the capture ended")

        self.na_janela(self.main)
        tecla = """
            const [key, code, shiftKey, altKey] = arguments;
            const ev = new KeyboardEvent('keydown', { key, code, ctrlKey: true, shiftKey, altKey, bubbles: true, cancelable: true });
            window.dispatchEvent(ev);
            return [ev.defaultPrevented, document.body.classList.contains('wrap')];
        """
        antes = self.k.js("return document.body.classList.contains('wrap')")
        wait_for(lambda: self.k.js(tecla, "y", "KeyY", False, True) == [True, not antes],
                 what="the new combination in the document window")
        # The combination it replaced is free again.
        self.assertEqual(self.k.js(tecla, "B", "KeyB", True, False), [False, not antes])

    def test_a_refused_host_switch_goes_back_on_screen(self):
        # The autostart folder is a file: the entry cannot be written.
        pasta = os.path.join(self.k.env["XDG_CONFIG_HOME"], "autostart")
        os.makedirs(os.path.dirname(pasta), exist_ok=True)
        with open(pasta, "w") as f:
            f.write("not a folder\n")
        botao = "document.getElementById('setLogin')"
        self.assertEqual(self.k.js(f"return {botao}.getAttribute('aria-checked')"), "false")
        self.k.js(f"{botao}.click()")
        wait_for(lambda: "The system refused" in (self.k.js(
            "const n = document.getElementById('klNote'); return n ? n.textContent : ''") or ""),
            what="the refusal note")
        self.assertEqual(self.k.js(f"return {botao}.getAttribute('aria-checked')"), "false")
        self.assertTrue(os.path.isfile(pasta))


if __name__ == "__main__":
    unittest.main()
