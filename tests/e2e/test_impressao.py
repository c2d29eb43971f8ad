"""Printing a document to PDF through the host's print command, the way
automation prints (no dialog): paper, orientation and margins from the call's
page setup, only the document on paper, folded blocks whole."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Kelvaro, focus_window, show_tab, wait_for, write

PDF_VAR = "KELVARO_PRINT_TO"
PT_POR_MM = 72 / 25.4


def fonte_longa():
    """2,000 lines in blocks of ten: a header line and nine indented ones, so
    every block folds."""
    linhas = []
    for b in range(200):
        linhas.append(f"def bloco_{b:03d}():")
        linhas.extend(f"    valor_{b:03d}_{i} = {i}" for i in range(1, 10))
    return "\n".join(linhas) + "\n"


def pdfinfo(caminho):
    out = subprocess.run(["pdfinfo", caminho], capture_output=True, text=True, check=True).stdout
    campos = dict(l.split(":", 1) for l in out.splitlines() if ":" in l)
    m = re.match(r"\s*([\d.]+) x ([\d.]+) pts", campos["Page size"])
    return {"largura": float(m.group(1)), "altura": float(m.group(2)), "paginas": int(campos["Pages"]),
            "tamanho": campos["Page size"].strip()}


def texto(caminho, primeira=None, ultima=None):
    args = ["pdftotext", "-layout"]
    if primeira:
        args += ["-f", str(primeira)]
    if ultima:
        args += ["-l", str(ultima)]
    return subprocess.run(args + [caminho, "-"], capture_output=True, text=True, check=True).stdout


def caixa_da_palavra(caminho, palavra):
    """xMin, yMin of the first occurrence of a word on page 1, in points."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", caminho, "-"],
                          capture_output=True, text=True, check=True).stdout
    m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>' + re.escape(palavra) + "</word>", html)
    assert m, f"{palavra} not on page 1"
    return float(m.group(1)), float(m.group(2))


class ImpressaoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pasta = tempfile.mkdtemp(prefix="kl-print-")
        cls.md = os.path.join(cls.pasta, "relatorio.md")
        write(cls.md, "# Zebracorno\n\nParagrafo com a palavra Ornitorrinco no meio.\n\n"
                      "```\ncodigo dentro do bloco\n```\n\n- item Capivara\n")
        cls.fonte = os.path.join(cls.pasta, "longo.py")
        write(cls.fonte, fonte_longa())
        cls.saida = None

        def preparar(k):
            cls.saida = os.path.join(k.home, "saida.pdf")
            k.env[PDF_VAR] = cls.saida

        cls.k = Kelvaro(args=[cls.md, cls.fonte], before_start=preparar)
        wait_for(lambda: cls.k.js("return document.querySelectorAll('#tabbar .tab').length") == 2,
                 what="two tabs")
        cls.n = 0

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.pasta, ignore_errors=True)

    def imprimir(self, pagina=None, cabecalho=None):
        """Prints the window's page and answers the PDF, moved aside so the
        next print writes a fresh one."""
        args = {"cabecalho": cabecalho if cabecalho is not None else {}}
        if pagina is not None:
            args["pagina"] = pagina
        self.assertEqual(self.k.invoke("kl_print", args), ("ok", None))
        wait_for(lambda: os.path.exists(self.saida), timeout=60, what="the PDF")
        type(self).n += 1
        destino = os.path.join(self.k.home, f"impresso-{self.n}.pdf")
        os.rename(self.saida, destino)
        self.assertFalse(os.path.exists(self.saida + ".parcial"))
        return destino

    def test_paper_and_orientation_follow_the_page_setup(self):
        show_tab(self.k, "relatorio.md")
        casos = [
            ({"papel": "A4", "orientacao": "portrait"}, (595, 842)),
            ({"papel": "A4", "orientacao": "landscape"}, (842, 595)),
            ({"papel": "letter", "orientacao": "auto"}, (612, 792)),
            ({"papel": "letter", "orientacao": "landscape"}, (792, 612)),
        ]
        for pagina, (largura, altura) in casos:
            with self.subTest(pagina=pagina):
                info = pdfinfo(self.imprimir(pagina))
                self.assertAlmostEqual(info["largura"], largura, delta=1, msg=info["tamanho"])
                self.assertAlmostEqual(info["altura"], altura, delta=1, msg=info["tamanho"])

    def test_only_the_document_reaches_the_paper(self):
        show_tab(self.k, "relatorio.md")
        t = texto(self.imprimir({"papel": "A4"}))
        for palavra in ("Zebracorno", "Ornitorrinco", "codigo dentro do bloco", "Capivara"):
            self.assertIn(palavra, t)
        # The other tab's name is in the tab bar only; the header's buttons
        # and the find bar carry their own words.
        for fora in ("longo.py", "Open file", "Open folder", "Kelvaro"):
            self.assertNotIn(fora, t)

    def test_a_long_source_file_prints_whole_with_its_folded_blocks(self):
        show_tab(self.k, "longo.py")
        dobrou = self.k.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            __klModulo('folding.js').then(m => {
              m.toggleFold(document.querySelector('.code-line[data-ln="11"]'));
              done(document.querySelector('.code-line[data-ln="15"]').classList.contains('fold-hidden'));
            });""")
        self.assertTrue(dobrou, "block 1 folded on screen")
        caminho = self.imprimir({"papel": "A4", "orientacao": "portrait", "margem": 12})
        t = texto(caminho)
        self.assertGreater(pdfinfo(caminho)["paginas"], 10)
        for linha in ("def bloco_000():", "valor_001_4 = 4", "def bloco_199():", "valor_199_9 = 9"):
            self.assertIn(linha, t)
        self.assertNotIn("relatorio.md", t)
        self.assertIn("valor_000_1 = 1", texto(caminho, 1, 1))

    def test_the_margin_moves_the_text_on_the_page(self):
        show_tab(self.k, "relatorio.md")
        estreita = caixa_da_palavra(self.imprimir({"papel": "A4", "margem": 5}), "Zebracorno")
        larga = caixa_da_palavra(self.imprimir({"papel": "A4", "margem": 40}), "Zebracorno")
        esperado = 35 * PT_POR_MM
        self.assertAlmostEqual(estreita[0], 5 * PT_POR_MM, delta=1, msg=estreita)
        self.assertAlmostEqual(larga[0], 40 * PT_POR_MM, delta=1, msg=larga)
        self.assertGreater(larga[1] - estreita[1], 30 * PT_POR_MM, msg=(estreita, larga))

    def test_the_print_button_writes_the_paper_header_on_page_one_above_the_document(self):
        """The page's own print: the button fills the paper header and footer
        from the print preferences, then asks the host."""
        show_tab(self.k, "longo.py")
        self.k.js("localStorage.setItem('kl-print-size', 'A4');")
        self.k.js("document.getElementById('printBtn').click()")
        wait_for(lambda: os.path.exists(self.saida), timeout=60, what="the PDF")
        type(self).n += 1
        caminho = os.path.join(self.k.home, f"impresso-{self.n}.pdf")
        os.rename(self.saida, caminho)
        self.assertAlmostEqual(pdfinfo(caminho)["largura"], 595, delta=1)
        primeira = texto(caminho, 1, 1)
        self.assertIn("longo.py", primeira)
        self.assertIn(self.fonte, primeira)
        self.assertLess(primeira.index(self.fonte), primeira.index("def bloco_000():"))
        self.assertRegex(texto(caminho), r"(Impresso com Kelvaro em|Printed with Kelvaro on) \d\d/\d\d/\d{4}")

    def test_malformed_calls_are_refused(self):
        self.assertEqual(
            self.k.invoke("kl_print", {"cabecalho": {"nome": None}}),
            ("err", "invalid args `cabecalho` for command `kl_print`: invalid type: null, expected a string"))
        self.assertEqual(
            self.k.invoke("kl_print", {"cabecalho": {}, "pagina": {"papel": "A3"}}),
            ("err", "invalid args `pagina` for command `kl_print`: unknown variant string \"A3\", "
                    "expected one of `auto`, `A4`, `letter`"))


class DialogoDeImpressaoTest(unittest.TestCase):
    """Without a file target the user gets the print dialog over the window
    that asked."""

    @classmethod
    def setUpClass(cls):
        cls.pasta = tempfile.mkdtemp(prefix="kl-print-")
        cls.md = os.path.join(cls.pasta, "nota.md")
        write(cls.md, "# Nota\n\ntexto\n")
        cls.k = Kelvaro(args=[cls.md])

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.pasta, ignore_errors=True)

    def cancelar(self):
        """Escape on the print dialog. GTK may replace the dialog's window
        while it fills in the printers, so a window found a moment ago can be
        gone: Escape goes to whichever one is there, until none is. Each
        window gets one Escape, again only after a long wait: one more,
        arriving once the dialog has closed, can still close the next."""
        enviados = {}

        def tentar():
            janelas = self.k.windows("^Print$")
            if not janelas:
                return True
            janela = janelas[0]
            if time.monotonic() - enviados.get(janela, -1e9) < 5:
                return False
            try:
                focus_window(janela, timeout=2)
            except AssertionError:
                return False
            subprocess.run(["xdotool", "key", "--window", janela, "Escape"], capture_output=True)
            enviados[janela] = time.monotonic()
            return False
        wait_for(tentar, timeout=30, step=0.2, what="Escape reaching the print dialog")

    def test_the_dialog_opens_over_the_window_and_cancel_leaves_it_as_it_was(self):
        principal = wait_for(lambda: self.k.windows("nota.md"), what="the document window")[0]
        antes = self.k.js("return document.getElementById('shell').innerHTML")
        self.assertEqual(self.k.invoke("kl_print", {"cabecalho": {}, "pagina": {"papel": "A4"}}), ("ok", None))
        dialogo = wait_for(lambda: self.k.windows("^Print$"), timeout=20, what="the print dialog")[0]
        pai = subprocess.run(["xprop", "-id", dialogo, "WM_TRANSIENT_FOR"], capture_output=True, text=True).stdout
        self.assertEqual(int(pai.split("#")[1], 16), int(principal), pai)
        # The page keeps answering while the dialog waits.
        self.assertEqual(self.k.invoke("kl_version", {})[0], "ok")
        self.cancelar()
        wait_for(lambda: not self.k.windows("^Print$"), what="the dialog closed")
        self.assertEqual(self.k.windows("nota.md"), [principal])
        self.assertEqual(self.k.js("return document.getElementById('shell').innerHTML"), antes)
        self.assertNotIn("[impressao]", self.k.log())
        # And it opens again.
        self.assertEqual(self.k.invoke("kl_print", {"cabecalho": {}}), ("ok", None))
        dialogo = wait_for(lambda: self.k.windows("^Print$"), timeout=20, what="the print dialog again")[0]
        self.cancelar()
        wait_for(lambda: not self.k.windows("^Print$"), what="the dialog closed again")


if __name__ == "__main__":
    unittest.main()
