"""The reader's line stays at the top of the view when the document column
changes width or wrap changes, in the real layout: a mark whose panel opens
beside the text, wrap turned off and on."""
import json
import os
import shutil
import tempfile
import unittest

from harness import Kelvaro, wait_for

# Every third line long enough to wrap in a column narrower than the window,
# the others short: seventeen lines still fit in the narrower view.
LINHAS = [f"linha {i}: " + " ".join(f"palavra{j}" for j in range(11 if i % 3 == 0 else 2)) for i in range(1, 241)]
TEXTO = "\n".join(LINHAS) + "\n"

# The first line of the document at least partly below the reading edge (the
# bottom of the document's sticky bar, or the top of the view), the lines
# whose box lies wholly inside the view, and the view's scroll position.
MEDIR = """
    const quadro = document.getElementById('scroller');
    const barra = document.querySelector('#shell > .doc-meta');
    const q = quadro.getBoundingClientRect();
    const borda = Math.max(q.top, barra ? barra.getBoundingClientRect().bottom : -Infinity);
    const linhas = [...document.querySelectorAll('.render pre.numbered > code > .code-line')];
    const primeira = linhas.find((l) => l.getBoundingClientRect().bottom > borda + 1);
    const inteiras = linhas.filter((l) => {
      const r = l.getBoundingClientRect();
      return r.height > 0 && r.top >= borda - 1 && r.bottom <= q.bottom + 1;
    }).map((l) => Number(l.dataset.ln));
    return { primeira: Number(primeira.dataset.ln), inteiras, topo: quadro.scrollTop };
"""

# Puts line n at the reading edge; the sticky bar settles in the first
# pixels, hence more than one pass.
ROLAR_ATE = """
    const quadro = document.getElementById('scroller');
    const linha = document.querySelector(`.code-line[data-ln="${arguments[0]}"]`);
    for (let i = 0; i < 3; i++) {
      const barra = document.querySelector('#shell > .doc-meta');
      const borda = Math.max(quadro.getBoundingClientRect().top, barra ? barra.getBoundingClientRect().bottom : -Infinity);
      quadro.scrollTo({ top: quadro.scrollTop + linha.getBoundingClientRect().top - borda + 2, behavior: 'instant' });
    }
"""

# Two frames: the layout, the resize observers and the paint have all run.
DOIS_QUADROS = """
    const pronto = arguments[arguments.length - 1];
    requestAnimationFrame(() => requestAnimationFrame(() => pronto(true)));
"""


class ReaderLineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-leitor-")
        cls.arquivo = os.path.join(cls.work, "longas.py")
        with open(cls.arquivo, "w", encoding="utf-8") as f:
            f.write(TEXTO)

        def prepare(k):
            os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
            with open(os.path.join(k.data_dir, "roots-allow.json"), "w", encoding="utf-8") as f:
                json.dump({"versao": 2, "arquivos": [], "pastas": [{"caminho": cls.work, "bookmark": None}]}, f)

        cls.k = Kelvaro(args=["longas.py"], cwd=cls.work, lang="en", before_start=prepare)
        wait_for(lambda: cls.k.js("return !!document.querySelector('.code-line[data-ln=\"240\"]')"),
                 timeout=30, what="the file")
        cls.k.js("return Promise.all([__klModulo('marcas-popover.js'), __klModulo('preferencias.js')])"
                 ".then(([marcas, preferencias]) => { window.__klTestes = { marcas, preferencias }; })")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def medir(self):
        self.k.driver.execute_async_script(DOIS_QUADROS)
        return self.k.js(MEDIR)

    def ler_a_partir_de(self, n):
        self.k.js(ROLAR_ATE, n)
        antes = self.medir()
        self.assertEqual(antes["primeira"], n)
        return antes

    def test_1_a_new_mark_opens_its_panel_without_moving_the_view(self):
        self.assertFalse(self.k.js("return document.body.classList.contains('outline-on')"))
        largura = self.k.js("return document.getElementById('shell').offsetWidth")
        self.ler_a_partir_de(87)
        self.k.js("""
            window.__klTestes.marcas.abrirMarcacao({ ini: 97, fim: 103 });
            const nota = document.getElementById('marcaNota');
            nota.value = 'rever';
            nota.dispatchEvent(new Event('input', { bubbles: true }));
            document.querySelector('.popover-marca .btn-salvar').click();""")
        wait_for(lambda: self.k.js("return document.body.classList.contains('outline-on')"), what="the marks panel")
        self.assertLess(self.k.js("return document.getElementById('shell').offsetWidth"), largura,
                        "the panel takes width from the text")
        depois = self.medir()
        self.assertEqual(depois["primeira"], 87)
        self.assertTrue(set(range(97, 104)) <= set(depois["inteiras"]), depois["inteiras"])

    def test_2_wrap_off_and_on_keeps_the_line(self):
        self.addCleanup(self.k.js, "window.__klTestes.preferencias.setWrap(true)")
        antes = self.ler_a_partir_de(84)
        for ligar in (False, True):
            self.k.js("window.__klTestes.preferencias.setWrap(arguments[0])", ligar)
            self.assertEqual(self.k.js("return document.body.classList.contains('wrap')"), ligar)
            depois = self.medir()
            self.assertEqual(depois["primeira"], 84, f"wrap {'on' if ligar else 'off'}")
            if not ligar:
                # Unwrapped, the lines above are shorter: the view had to move.
                self.assertLess(depois["topo"], antes["topo"] - 100)


if __name__ == "__main__":
    unittest.main()
