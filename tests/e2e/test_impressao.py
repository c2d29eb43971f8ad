"""Printing a document to PDF through the host's print command, the way
automation prints (no dialog): paper, orientation and margins from the call's
page setup, only the document on paper, folded blocks whole, the header and
footer on every page, one print of a window at a time."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from collections import Counter
from html import unescape as html_unescape

from harness import Kelvaro, focus_window, show_tab, tab_names, wait_for, write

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


def markdown_longo():
    """A long Markdown file: headings, paragraphs that wrap over several
    lines, lists and code blocks, with a numbered word (md0001, ...) on each
    line it prints. Answers the text and the words."""
    palavras = []

    def palavra():
        palavras.append(f"md{len(palavras) + 1:04d}")
        return palavras[-1]

    partes = ["# Relatorio longo\n"]
    for secao in range(12):
        partes.append(f"## Secao {palavra()}\n")
        for paragrafo in range(6):
            recheio = "alfa beta gama delta epsilon zeta eta teta iota kapa lambda mi ni"
            partes.append(" ".join(f"{palavra()} {recheio}" for _ in range(4)) + "\n")
        partes.append("\n".join(f"- item {palavra()}" for _ in range(4)) + "\n")
        partes.append("```\n" + "\n".join(f"codigo {palavra()} = {i}" for i in range(5)) + "\n```\n")
    return "\n".join(partes), palavras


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


def paginas(caminho):
    """The text of each page."""
    return [texto(caminho, n, n) for n in range(1, pdfinfo(caminho)["paginas"] + 1)]


def palavras_com_caixas(caminho, pagina):
    """(text, xMin, yMin, xMax, yMax) of every word on a page, in points."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", str(pagina), "-l", str(pagina), caminho, "-"],
                          capture_output=True, text=True, check=True).stdout
    return [(html_unescape(m.group(5)), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)))
            for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                                 html)]


def caixa_da_palavra(caminho, palavra, pagina=1):
    """xMin, yMin of the first occurrence of a word on a page, in points."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", str(pagina), "-l", str(pagina), caminho, "-"],
                          capture_output=True, text=True, check=True).stdout
    m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>' + re.escape(palavra) + "</word>", html)
    assert m, f"{palavra} not on page {pagina}"
    return float(m.group(1)), float(m.group(2))


CARIMBO = r"Printed with Kelvaro on \d\d/\d\d/\d{4} \d\d:\d\d:\d\d"
OCUPADA = "this window is still printing; try again once the previous print has finished"


class ImpressaoTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pasta = tempfile.mkdtemp(prefix="kl-print-")
        cls.md = os.path.join(cls.pasta, "relatorio.md")
        write(cls.md, "# Zebracorno\n\nParagrafo com a palavra Ornitorrinco no meio.\n\n"
                      "Reuniao as 06:58:20, office fluffy.\n\n"
                      "```\ncodigo dentro do bloco\nse a -> b != c => d\n```\n\n- item Capivara\n")
        cls.fonte = os.path.join(cls.pasta, "longo.py")
        write(cls.fonte, fonte_longa())
        cls.md_longo = os.path.join(cls.pasta, "relatorio-longo.md")
        texto_md, cls.palavras_md = markdown_longo()
        write(cls.md_longo, texto_md)
        cls.saida = None

        def preparar(k):
            cls.saida = os.path.join(k.home, "saida.pdf")
            k.env[PDF_VAR] = cls.saida
            # The instance's own temporary folder.
            cls.temporaria = k.env["TMPDIR"]

        cls.k = Kelvaro(args=[cls.md, cls.fonte, cls.md_longo], before_start=preparar)
        wait_for(lambda: cls.k.js("return document.querySelectorAll('#tabbar .tab').length") == 3,
                 what="three tabs")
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
        return self.pdf_impresso()

    def pdf_impresso(self):
        """The PDF a print writes, once it is whole, moved aside."""
        wait_for(lambda: os.path.exists(self.saida), timeout=60, what="the PDF")
        type(self).n += 1
        destino = os.path.join(self.k.home, f"impresso-{self.n}.pdf")
        os.rename(self.saida, destino)
        self.assertFalse(os.path.exists(self.saida + ".parcial"))
        # The laid-out pages go with the job's private folder, which the
        # program removes just after it puts the PDF in place.
        wait_for(lambda: os.listdir(self.temporaria) == [], timeout=10, what="the job's folder removed")
        return destino

    def imprimir_pelo_botao(self):
        """The page's own print action, with the print preferences."""
        self.k.js("document.getElementById('printBtn').click()")
        return self.pdf_impresso()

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
        """The page's own print: the header and footer from the print
        preferences."""
        show_tab(self.k, "longo.py")
        self.k.js("localStorage.setItem('kl-print-size', 'A4');")
        caminho = self.imprimir_pelo_botao()
        self.assertAlmostEqual(pdfinfo(caminho)["largura"], 595, delta=1)
        primeira = texto(caminho, 1, 1)
        self.assertIn("longo.py", primeira)
        self.assertIn(self.fonte, primeira)
        self.assertLess(primeira.index(self.fonte), primeira.index("def bloco_000():"))
        self.assertRegex(texto(caminho), r"(Impresso com Kelvaro em|Printed with Kelvaro on) \d\d/\d\d/\d{4}")

    def test_every_page_carries_the_name_path_stamp_and_its_number_in_the_margins(self):
        show_tab(self.k, "longo.py")
        self.k.js("localStorage.setItem('kl-print-size', 'A4');")
        caminho = self.imprimir_pelo_botao()
        textos = paginas(caminho)
        self.assertGreaterEqual(len(textos), 3)
        for n, t in enumerate(textos, 1):
            with self.subTest(pagina=n):
                self.assertRegex(t, r"(?m)^\s*longo\.py\s*$")
                self.assertIn(self.fonte, t)
                self.assertRegex(t, CARIMBO)
                self.assertIn(f"Page {n} of {len(textos)}", t)
        # In the margins: the name and path above the text, the stamp below
        # it on the left, the number below it on the right (A4, 12 mm
        # margins, 20 mm of header and 13 mm of footer).
        topo, base = 32 * PT_POR_MM, 842 - 25 * PT_POR_MM
        x, y = caixa_da_palavra(caminho, "longo.py", 2)
        self.assertAlmostEqual(x, 12 * PT_POR_MM, delta=1)
        self.assertLess(y, topo - 3 * PT_POR_MM)
        self.assertGreater(caixa_da_palavra(caminho, "def", 2)[1], topo - 1)
        x, y = caixa_da_palavra(caminho, "Printed", 2)
        self.assertAlmostEqual(x, 12 * PT_POR_MM, delta=1)
        self.assertGreater(y, base + 2 * PT_POR_MM)
        x, y = caixa_da_palavra(caminho, "Page", 2)
        self.assertGreater(x, 595 / 2)
        self.assertGreater(y, base + 2 * PT_POR_MM)

    def test_every_line_is_on_paper_once_between_the_header_and_the_footer(self):
        """With the default preferences on A4 (12 mm margins, 20 mm of header
        and 13 mm of footer), the body fills the room between them on every
        page but the last: none of its lines lies under the footer or off
        the paper, none is printed twice."""
        topo, base = 32 * PT_POR_MM, 842 - 25 * PT_POR_MM
        linhas_da_fonte = fonte_longa().splitlines()
        casos = [
            ("longo.py", re.compile(r"(?:def bloco|valor)_\d{3}"),
             lambda textos: Counter(l for t in textos for l in re.findall(
                 r"def bloco_\d{3}\(\):|valor_\d{3}_\d = \d", t)),
             linhas_da_fonte),
            ("relatorio-longo.md", re.compile(r"md\d{4}"),
             lambda textos: Counter(p for t in textos for p in re.findall(r"\bmd\d{4}\b", t)),
             self.palavras_md),
        ]
        self.k.js("localStorage.setItem('kl-print-size', 'A4');")
        for aba, do_corpo, contar, esperadas in casos:
            with self.subTest(aba=aba):
                show_tab(self.k, aba)
                caminho = self.imprimir_pelo_botao()
                textos = paginas(caminho)
                self.assertGreater(len(textos), 3)
                vezes = contar(textos)
                self.assertEqual([l for l in esperadas if vezes[l.strip()] != 1], [],
                                 "lines missing from the paper or printed twice")
                self.assertEqual(sum(vezes.values()), len(esperadas))
                # Every row of the body, its line number too, lies between
                # the header's room and the footer's.
                for n in range(1, len(textos) + 1):
                    palavras = palavras_com_caixas(caminho, n)
                    linhas_do_corpo = {round(p[2]) for p in palavras if do_corpo.search(p[0])}
                    fora = [p for p in palavras if round(p[2]) in linhas_do_corpo
                            and (p[2] < topo - 0.5 or p[4] > base + 0.5)]
                    self.assertEqual(fora, [], f"page {n}: body words in the margins")

    def test_each_switch_off_takes_its_box_off_every_page(self):
        show_tab(self.k, "longo.py")
        caixas = {
            "kl-print-name": lambda t: re.search(r"(?m)^\s*longo\.py\s*$", t),
            "kl-print-path": lambda t: self.fonte in t,
            "kl-print-stamp": lambda t: re.search(CARIMBO, t),
            "kl-print-page": lambda t: re.search(r"Page \d+ of \d+", t),
        }
        try:
            for desligada in caixas:
                with self.subTest(desligada=desligada):
                    for chave in caixas:
                        self.definir(chave, "on" if chave != desligada else "off")
                    textos = paginas(self.imprimir_pelo_botao())
                    for n in (1, len(textos)):
                        for chave, presente in caixas.items():
                            self.assertEqual(bool(presente(textos[n - 1])), chave != desligada, (n, chave))
        finally:
            for chave in caixas:
                self.definir(chave, "on")

    def definir(self, chave, valor):
        """Sets a print preference as the panel does, through the page's store."""
        self.k.driver.execute_async_script(
            """const done = arguments[arguments.length - 1];
            __klModulo('preferencias.js').then((p) => { p.gravarPref(arguments[0], arguments[1]); done(true); });""",
            chave, valor)

    def test_a_name_with_quotes_backslashes_and_control_characters_prints_as_text(self):
        show_tab(self.k, "relatorio.md")
        cabecalho = {"nome": 'a"b\\c{n}\x01\x1b\x7f.md', "caminho": '/p/"q"/x\\y\nz.md',
                     "carimbo": "", "pagina": "Page {n} of {total}"}
        t = texto(self.imprimir({"papel": "A4"}, cabecalho), 1, 1)
        self.assertIn('a"b\\c{n}\ufffd\ufffd\ufffd.md', t)
        self.assertIn('/p/"q"/x\\y\ufffdz.md', t)
        self.assertIn("Page 1 of 1", t)
        self.assertIn("Zebracorno", t)

    def test_a_header_line_prints_on_one_line_cut_and_in_the_order_of_its_text(self):
        """A 20 KB path ends in an ellipsis on one line within the header's
        room, its folders giving way before the file's name, as a tab's label
        does; a right-to-left override in a name prints as a mark and leaves
        the rest of the header in order."""
        show_tab(self.k, "longo.py")
        longo = "".join(f"/pasta{i:04d}" for i in range(2200)) + "/fim.md"
        self.assertGreater(len(longo), 20000)
        cabecalho = {"nome": "ab\u202edc.md \u2067x\u2069\u2028y", "caminho": longo,
                     "carimbo": "Printed \u202etsal", "pagina": "Page {n} of {total}"}
        caminho = self.imprimir({"papel": "A4"}, cabecalho)
        textos = paginas(caminho)
        self.assertGreater(len(textos), 10)
        topo = 32 * PT_POR_MM
        for n, t in enumerate(textos, 1):
            with self.subTest(pagina=n):
                self.assertIn("ab\ufffddc.md \ufffdx\ufffd\ufffdy", t)
                self.assertIn("Printed \ufffdtsal", t)
                self.assertIn(f"Page {n} of {len(textos)}", t)
                linha = [l for l in t.splitlines() if "/pasta0000" in l]
                self.assertEqual(len(linha), 1, linha)
                self.assertRegex(linha[0], r"^\s*/pasta0000/pasta0001/\S*\u2026\s?/fim\.md\s*$")
                palavras = palavras_com_caixas(caminho, n)
                cabeca = [p for p in palavras if "pasta0000" in p[0] or "fim.md" in p[0] or "dc.md" in p[0]]
                self.assertTrue(cabeca)
                for p in cabeca:
                    self.assertGreaterEqual(p[2], 0, p)
                    self.assertLessEqual(p[4], topo, p)
                    self.assertLessEqual(p[3], 595 - 12 * PT_POR_MM + 1, p)

    def test_printed_text_copies_as_it_reads(self):
        """The text face's contextual forms (the colon between digits, code
        arrows) and ligatures keep their characters in the PDF."""
        show_tab(self.k, "relatorio.md")
        t = texto(self.imprimir({"papel": "A4"}, {"carimbo": "Printed with Kelvaro on 16/12/2026 06:58:20"}))
        for trecho in ("06:58:20", "office fluffy", "se a -> b != c => d", "on 16/12/2026 06:58:20"):
            self.assertIn(trecho, t)

    def test_a_second_print_while_one_is_under_way_is_refused_and_the_page_lives_on(self):
        show_tab(self.k, "longo.py")
        respostas = self.k.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const core = window.__VITRAL__.core;
            const args = {cabecalho: {nome: 'longo.py'}, pagina: {papel: 'A4'}};
            Promise.allSettled([core.invoke('kl_print', args), core.invoke('kl_print', args)])
              .then(r => done(r.map(x => [x.status, x.status === 'fulfilled' ? x.value : x.reason])));""")
        self.assertEqual(respostas, [["fulfilled", None], ["rejected", OCUPADA]])
        self.assertIn("def bloco_199():", texto(self.pdf_impresso()))
        # The page's own action twice: the second tells why it did not print.
        self.k.js("const b = document.getElementById('printBtn'); b.click(); b.click();")
        wait_for(lambda: OCUPADA in (self.k.js(
            "return [...document.querySelectorAll('.kl-note')].map(n => n.textContent).join(' ')") or ""),
            timeout=20, what="the refusal's note")
        self.assertIn("def bloco_199():", texto(self.pdf_impresso()))
        # The web process lived through both: the page answers and prints.
        self.assertEqual(self.k.js("return document.querySelectorAll('#tabbar .tab').length"), 3)
        self.assertIn("def bloco_000():", texto(self.imprimir({"papel": "A4"})))
        self.assertNotIn("[impressao]", self.k.log())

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

    def test_print_to_file_proposes_the_documents_name_in_its_folder_and_writes_stamped_pages(self):
        destino = os.path.join(self.pasta, "nota.pdf")
        self.addCleanup(lambda: os.path.exists(destino) and os.remove(destino))
        self.addCleanup(self.cancelar)
        wait_for(lambda: "nota.md" in tab_names(self.k), timeout=20, what="the document's tab")
        show_tab(self.k, "nota.md")
        self.assertEqual(self.k.invoke("kl_print", {
            "cabecalho": {"nome": "nota.md", "caminho": self.md, "pagina": "Page {n} of {total}"},
            "pagina": {"papel": "A4"}, "documento": self.md}), ("ok", None))
        dialogo = wait_for(lambda: self.k.windows("^Print$"), timeout=30, what="the print dialog")[0]
        # A second print while the dialog waits is refused; the dialog stays.
        self.assertEqual(self.k.invoke("kl_print", {"cabecalho": {}}), ("err", OCUPADA))
        self.assertTrue(self.k.windows("^Print$"))
        # The file printer is the only one here, first in the list: chosen,
        # Enter prints to the file it proposes. The list fills in a moment
        # after the dialog shows, so the keys go again, slowly, while the
        # dialog stays. GTK writes the file in place: it is read once whole.
        enviado = [-1e9]

        def impresso():
            if os.path.exists(destino) and subprocess.run(
                    ["pdftotext", destino, "-"], capture_output=True, text=True).stdout.count("Page 1 of 1") == 1:
                return True
            janelas = self.k.windows("^Print$")
            if janelas and time.monotonic() - enviado[0] > 5:
                try:
                    focus_window(janelas[0], timeout=2)
                except AssertionError:
                    return False
                for tecla in ("Down", "Return"):
                    subprocess.run(["xdotool", "key", "--window", janelas[0], tecla], capture_output=True)
                enviado[0] = time.monotonic()
            return False
        wait_for(impresso, timeout=60, step=0.2, what="the PDF beside the document")
        wait_for(lambda: not self.k.windows("^Print$"), what="the dialog closed")
        t = texto(destino)
        for trecho in ("nota.md", self.md, "Page 1 of 1", "texto"):
            self.assertIn(trecho, t)
        self.assertEqual(sorted(os.listdir(self.pasta)), ["nota.md", "nota.pdf"])
        self.assertNotIn("[impressao]", self.k.log())


class TemporariosDaImpressaoTest(unittest.TestCase):
    """The laid-out document lies in a folder of its own in the temporary
    folder while the print is under way, and goes however the program ends:
    a quit while the print dialog is open removes it, and the start after a
    kill removes what the killed run left."""

    def setUp(self):
        self.pasta = tempfile.mkdtemp(prefix="kl-print-tmp-")
        self.addCleanup(shutil.rmtree, self.pasta, True)
        self.temporaria = os.path.join(self.pasta, "tmp")
        os.makedirs(self.temporaria)
        self.fonte = os.path.join(self.pasta, "longo.py")
        write(self.fonte, fonte_longa())
        self.k = None
        self.addCleanup(lambda: self.k and self.k.close())

    def iniciar(self, pdf=None):
        def preparar(k):
            k.env["TMPDIR"] = self.temporaria
            if pdf:
                k.env[PDF_VAR] = pdf
            else:
                k.env.pop(PDF_VAR, None)
        self.k = Kelvaro(args=[self.fonte], before_start=preparar)
        wait_for(lambda: "longo.py" in tab_names(self.k), timeout=20, what="the document's tab")
        show_tab(self.k, "longo.py")

    def sobras(self):
        """What the temporary folder holds, its folders' files too."""
        achados = []
        for raiz, pastas, arquivos in os.walk(self.temporaria):
            achados += [os.path.relpath(os.path.join(raiz, n), self.temporaria) for n in pastas + arquivos]
        return sorted(achados)

    def esperar_o_fim(self):
        wait_for(lambda: self.k.pid() is None, timeout=30, what="the program's end")

    def test_a_quit_while_the_print_dialog_is_open_leaves_nothing(self):
        self.iniciar()
        self.assertEqual(self.k.invoke("kl_print", {"cabecalho": {}, "pagina": {"papel": "A4"}}), ("ok", None))
        wait_for(lambda: self.k.windows("^Print$"), timeout=60, what="the print dialog")
        # The whole document waits there while the user decides.
        self.assertRegex(" ".join(self.sobras()), r"kelvaro-impressao-\w{6}/paginas\.pdf")
        os.kill(self.k.pid(), signal.SIGTERM)
        self.esperar_o_fim()
        self.assertEqual(self.sobras(), [])

    def test_the_start_after_a_kill_during_a_print_removes_what_it_left(self):
        destino = os.path.join(self.pasta, "saida.pdf")
        self.iniciar(pdf=destino)
        self.assertEqual(self.k.invoke("kl_print", {"cabecalho": {}, "pagina": {"papel": "A4"}}), ("ok", None))
        wait_for(lambda: any(s.endswith("/paginas.pdf") for s in self.sobras()), timeout=60,
                 what="the print under way")
        os.kill(self.k.pid(), signal.SIGKILL)
        self.esperar_o_fim()
        self.assertTrue(self.sobras(), "the killed print left nothing to clear")
        self.k.close()
        self.iniciar()
        wait_for(lambda: self.sobras() == [], timeout=20, what="the leftovers gone")
        self.assertRegex(self.k.log(), r"\[impressao\] sobra apagada: .*/kelvaro-impressao-\w{6}")
        # Nothing of the print beside its target either.
        self.assertEqual(sorted(os.listdir(self.pasta)), ["longo.py", "tmp"])


if __name__ == "__main__":
    unittest.main()
