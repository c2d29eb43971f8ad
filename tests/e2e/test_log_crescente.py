"""A large log that grows while it is read: lines written to the file from
outside reach the open tab, and the reader's line stays where it was on
screen, both a few screens above the end and at the very end."""
import os
import re
import shutil
import tempfile
import unittest

from harness import Kelvaro, wait_for

LINHAS = 60000

# The logical line at the reading edge (the scroller's top, or the bottom of
# the sticky document bar) and the distance of its first row from that edge.
POSICAO = r"""
const s = document.getElementById('scroller');
const code = document.querySelector('#shell .render.plain pre > code');
if (!s || !code) return null;
const barra = document.querySelector('#shell > .doc-meta');
const borda = Math.max(s.getBoundingClientRect().top, barra ? barra.getBoundingClientRect().bottom : -Infinity);
const c = document.caretRangeFromPoint(code.getBoundingClientRect().left + 4, borda + 2);
if (!c || c.startContainer.nodeType !== Node.TEXT_NODE) return null;
const no = c.startContainer;
const bloco = no.parentElement.closest('.plain-block');
if (!bloco) return null;
const quebras = (t) => { let n = 0; for (let i = t.indexOf('\n'); i >= 0; i = t.indexOf('\n', i + 1)) n++; return n; };
let linha = 1;
for (let b = code.firstElementChild; b && b !== bloco; b = b.nextElementSibling) linha += quebras(b.textContent);
const antes = no.data.slice(0, c.startOffset);
linha += quebras(antes);
const inicio = antes.lastIndexOf('\n') + 1;
const r = document.createRange();
r.setStart(no, inicio);
r.setEnd(no, Math.min(inicio + 1, no.data.length));
return { linha, desloc: Math.round(r.getClientRects()[0].top - borda), topo: s.scrollTop };
"""

# Answers after two frames, once what the last change put on screen is laid
# out and painted.
DOIS_QUADROS = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
"""


class GrowingLogTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-log-")
        self.path = os.path.join(self.work, "servico.log")
        with open(self.path, "w", encoding="utf-8") as f:
            for i in range(1, LINHAS + 1):
                f.write(f"2024-03-01T10:{i // 6000 % 60:02d}:{i % 60:02d}.{i % 1000:03d}Z INFO  [worker-{i % 17:02d}] "
                        f"GET /api/v2/items/{i * 7919 % 100000} status=200 bytes={i * 31 % 90000} req={i:08x}\n")
        self.k = Kelvaro(args=[self.path])
        wait_for(lambda: self.k.js("return !!document.querySelector('#shell .render.plain .plain-block')"),
                 timeout=60, what="the log in plain mode")

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def contagem(self):
        nota = self.k.js("const n = document.querySelector('#shell .doc-note'); return n ? n.textContent : ''")
        m = re.match(r"([\d,.\s]+) lines", nota)
        return int(re.sub(r"\D", "", m.group(1))) if m else None

    def parar_em(self, rolar):
        """Scrolls with `rolar` until the blocks that came into view have
        their real heights and the position holds across frames."""
        anterior = None
        for _ in range(20):
            self.k.js(rolar)
            self.k.driver.execute_async_script(DOIS_QUADROS)
            atual = self.k.js(POSICAO)
            if atual is not None and atual == anterior:
                return atual
            anterior = atual
        self.fail(f"the view did not settle: {anterior}")

    def test_the_reader_keeps_the_line_when_lines_are_appended(self):
        casos = [
            ("a few screens above the end",
             "const s = document.getElementById('scroller'); s.scrollTop = s.scrollHeight - 4 * s.clientHeight;"),
            ("at the very end",
             "const s = document.getElementById('scroller'); s.scrollTop = s.scrollHeight;"),
        ]
        crescido = 0
        for nome, rolar in casos:
            with self.subTest(nome):
                antes = self.parar_em(rolar)
                self.assertGreater(antes["linha"], LINHAS - 1000, antes)
                with open(self.path, "a", encoding="utf-8") as f:
                    f.write("x\n" * 5)
                crescido += 5
                wait_for(lambda: self.contagem() == LINHAS + crescido, timeout=30,
                         what="the appended lines on the page")
                self.k.driver.execute_async_script(DOIS_QUADROS)
                depois = self.k.js(POSICAO)
                self.assertEqual(depois["linha"], antes["linha"], (antes, depois))
                self.assertLessEqual(abs(depois["desloc"] - antes["desloc"]), 1, (antes, depois))


if __name__ == "__main__":
    unittest.main()
