"""The theme "System" follows the desktop: a dark GTK theme, GTK's dark
preference or a theme named as a dark one give the page its dark theme, and
a change of the desktop's colour scheme while the program runs reaches the
page at once. The web engine itself reports "light" in all these cases."""
import os
import subprocess
import sys
import unittest

from harness import Kelvaro, wait_for, write

HERE = os.path.dirname(os.path.abspath(__file__))

TEMA = "return document.documentElement.getAttribute('data-theme')"
PREF = "return localStorage.getItem('kl-theme')"


def settings_ini(linhas):
    def preparar(k):
        write(os.path.join(k.env["XDG_CONFIG_HOME"], "gtk-3.0", "settings.ini"), "[Settings]\n" + linhas + "\n")
    return preparar


def variavel(nome, valor):
    def preparar(k):
        k.env[nome] = valor
    return preparar


class DarkDesktopTest(unittest.TestCase):
    def test_the_system_theme_is_dark_under_a_dark_desktop(self):
        casos = (
            ("GTK_THEME=Adwaita:dark", variavel("GTK_THEME", "Adwaita:dark")),
            ("gtk-application-prefer-dark-theme=1", settings_ini("gtk-application-prefer-dark-theme=1")),
            ("a theme named Adwaita-dark", settings_ini("gtk-theme-name=Adwaita-dark")),
        )
        for nome, preparar in casos:
            with self.subTest(nome):
                k = Kelvaro(lang="en", before_start=preparar)
                try:
                    self.assertIn(k.js(PREF), (None, "sistema"))
                    wait_for(lambda: k.js(TEMA) == "dark", timeout=10, what=f"the dark theme under {nome}")
                    # The engine still says light: the page took the host's word.
                    self.assertTrue(k.js("return matchMedia('(prefers-color-scheme: light)').matches"))
                finally:
                    k.close()

    def test_a_plain_desktop_stays_light(self):
        k = Kelvaro(lang="en", before_start=settings_ini("gtk-theme-name=Adwaita"))
        self.addCleanup(k.close)
        k.invoke("kl_version")
        self.assertEqual(k.js(TEMA), "light")


class PortalChangeTest(unittest.TestCase):
    """A portal of the test's own on the session bus: the desktop's colour
    scheme changes while the program runs."""

    def setUp(self):
        self.portal = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "portal_de_aparencia.py"), "0"],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.fechar_portal)
        self.assertEqual(self.portal.stdout.readline().strip(), "ready")
        self.k = Kelvaro(lang="en")
        self.addCleanup(self.k.close)

    def fechar_portal(self):
        self.portal.stdin.close()
        try:
            self.portal.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.portal.kill()
            self.portal.wait()

    def mudar(self, numero):
        self.portal.stdin.write(f"{numero}\n")
        self.portal.stdin.flush()
        self.assertEqual(self.portal.stdout.readline().split(), ["changed", str(numero)])

    def test_the_page_follows_the_desktops_colour_scheme_while_running(self):
        k = self.k
        self.assertEqual(k.js(TEMA), "light")
        self.mudar(1)
        wait_for(lambda: k.js(TEMA) == "dark", timeout=5, what="the page turning dark")
        self.mudar(0)
        wait_for(lambda: k.js(TEMA) == "light", timeout=5, what="the page turning light again")
        # A theme chosen by hand is left alone.
        k.driver.execute_async_script(
            "const done = arguments[0]; __klModulo('tema.js').then((m) => { m.setTheme('light'); done(true); });")
        wait_for(lambda: k.js(PREF) == "light", what="the light theme chosen")
        self.mudar(1)
        k.invoke("kl_version")
        self.assertEqual(k.js(TEMA), "light")


if __name__ == "__main__":
    unittest.main()
