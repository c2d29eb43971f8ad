"""A large log that grows while it is read: lines written to the file from
outside reach the open tab, and the reader's line stays where it was on
screen, both a few screens above the end and at the very end, also when
the log grows from numbered lines into plain mode; past the read ceiling the
bar says that the view shows an older state of the file, for as long as the
file stays there."""
import os
import re
import shutil
import tempfile
import time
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


def linhas_de_log(ini, fim):
    return "".join(f"2024-03-01T10:{i // 6000 % 60:02d}:{i % 60:02d}.{i % 1000:03d}Z INFO  [worker-{i % 17:02d}] "
                   f"GET /api/v2/items/{i * 7919 % 100000} status=200 bytes={i * 31 % 90000} req={i:08x}\n"
                   for i in range(ini, fim + 1))


# The line at the reading edge in numbered mode, as POSICAO gives it in plain
# mode.
POSICAO_NUMERADA = r"""
const s = document.getElementById('scroller');
const barra = document.querySelector('#shell > .doc-meta');
const borda = Math.max(s.getBoundingClientRect().top, barra ? barra.getBoundingClientRect().bottom : -Infinity);
for (const l of document.querySelectorAll('#shell .render pre.numbered > code > .code-line')) {
  const r = l.getBoundingClientRect();
  if (r.bottom > borda + 2) return { linha: Number(l.dataset.ln), desloc: Math.round(r.top - borda), topo: s.scrollTop };
}
return null;
"""


# The same in plain mode, by the boxes of each line's first character: the
# first line whose box ends below the reading edge.
POSICAO_SIMPLES = r"""
const s = document.getElementById('scroller');
const code = document.querySelector('#shell .render.plain pre > code');
if (!s || !code) return null;
const barra = document.querySelector('#shell > .doc-meta');
const borda = Math.max(s.getBoundingClientRect().top, barra ? barra.getBoundingClientRect().bottom : -Infinity);
let linha = 1;
for (const b of code.children) {
  const no = b.firstChild;
  if (b.getBoundingClientRect().bottom <= borda + 2) {
    for (let i = no.data.indexOf('\n'); i >= 0; i = no.data.indexOf('\n', i + 1)) linha++;
    continue;
  }
  const r = document.createRange();
  for (let inicio = 0; inicio < no.data.length; linha++) {
    const fim = no.data.indexOf('\n', inicio);
    // The line's characters without its break, whose box may stand at the
    // start of the next row.
    r.setStart(no, inicio);
    r.setEnd(no, fim < 0 ? no.data.length : Math.max(fim, inicio + 1));
    // The place after the break before has a box of no width at the end of
    // the row before.
    const caixas = Array.from(r.getClientRects()).filter((c) => c.width > 0);
    const ultima = caixas[caixas.length - 1];
    if (ultima && ultima.bottom > borda + 2) {
      return { linha, desloc: Math.round(caixas[0].top - borda), topo: s.scrollTop };
    }
    inicio = fim < 0 ? no.data.length : fim + 1;
  }
}
return null;
"""


def contagem(k):
    nota = k.js("const n = document.querySelector('#shell .doc-note'); return n ? n.textContent : ''")
    m = re.match(r"([\d,.\s]+) lines", nota)
    return int(re.sub(r"\D", "", m.group(1))) if m else None


def parar_em(teste, k, rolar, posicao=POSICAO):
    """Scrolls with `rolar` until the blocks that came into view have their
    real heights and the position holds across frames."""
    anterior = None
    for _ in range(20):
        k.js(rolar)
        k.driver.execute_async_script(DOIS_QUADROS)
        atual = k.js(posicao)
        if atual is not None and atual == anterior:
            return atual
        anterior = atual
    teste.fail(f"the view did not settle: {anterior}")


FIM = "const s = document.getElementById('scroller'); s.scrollTop = s.scrollHeight;"


class GrowingLogTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-log-")
        self.path = os.path.join(self.work, "servico.log")
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(linhas_de_log(1, LINHAS))
        self.k = Kelvaro(args=[self.path])
        wait_for(lambda: self.k.js("return !!document.querySelector('#shell .render.plain .plain-block')"),
                 timeout=60, what="the log in plain mode")

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def contagem(self):
        return contagem(self.k)

    def parar_em(self, rolar, posicao=POSICAO):
        return parar_em(self, self.k, rolar, posicao)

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


class IntoPlainModeTest(unittest.TestCase):
    """A log of numbered lines that one write takes past plain mode's
    threshold: the view is drawn again without line elements, and the reader
    must still be on the line they were reading, not at the same pixel offset
    (hundreds of lines away once the lines are no longer drawn alike)."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-log-")
        self.path = os.path.join(self.work, "servico.log")
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(linhas_de_log(1, 2000))
        self.k = Kelvaro(args=[self.path])
        wait_for(lambda: self.k.js("return !!document.querySelector('#shell .render pre.numbered .code-line')"),
                 timeout=60, what="the log in numbered lines")

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_the_reader_keeps_the_line_when_the_log_turns_plain(self):
        antes = parar_em(self, self.k, FIM, POSICAO_NUMERADA)
        self.assertGreater(antes["linha"], 1900, antes)
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(linhas_de_log(2001, 32000))
        wait_for(lambda: contagem(self.k) == 32000 and self.k.js(
            "return !!document.querySelector('#shell .render.plain .plain-block')"),
            timeout=60, what="the grown log in plain mode")
        self.k.driver.execute_async_script(DOIS_QUADROS)
        depois = self.k.js(POSICAO_SIMPLES)
        self.assertEqual(depois["linha"], antes["linha"], (antes, depois))
        self.assertLessEqual(abs(depois["desloc"] - antes["desloc"]), 1, (antes, depois))


# 25 MiB, the read ceiling: a file of exactly that is read, one byte more is
# refused.
TETO = 25 * 1024 * 1024
AVISO_DO_TETO = "const a = document.querySelector('#shell > .doc-meta .doc-teto'); return a ? a.textContent : null"


class PastTheCeilingTest(unittest.TestCase):
    """A log that grows past the read ceiling: the view keeps its last read,
    and the bar says so while the file keeps growing, until the file is back
    under the ceiling and read again."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-log-")
        self.path = os.path.join(self.work, "servico.log")
        # Long lines, so that the file is near the ceiling in fewer lines.
        linha = "x" * 1000 + "\n"
        self.linhas = (TETO - 2000) // len(linha)
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(linha * self.linhas)
        self.k = Kelvaro(args=[self.path])
        wait_for(lambda: contagem(self.k) == self.linhas, timeout=120, what="the large log on screen")

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_the_notice_stays_while_the_file_grows_past_the_ceiling(self):
        self.assertIsNone(self.k.js(AVISO_DO_TETO))
        vistos = []
        for _ in range(3):
            with open(self.path, "a", encoding="utf-8") as f:
                f.write(("y" * 999 + "\n") * 120)
            tamanho = os.path.getsize(self.path)
            mb = "%.1f MB" % (tamanho / 1048576)
            wait_for(lambda: mb in (self.k.js(AVISO_DO_TETO) or ""), timeout=15,
                     what=f"the notice naming {mb}")
            vistos.append(self.k.js(AVISO_DO_TETO))
            # Longer than a passing note stays.
            time.sleep(6)
            self.assertIn(mb, self.k.js(AVISO_DO_TETO) or "", "the notice went while the file stayed past the ceiling")
        self.assertIn(f"{self.linhas:,} lines", vistos[0])
        self.assertIn("no longer follows", vistos[0])
        # The view still shows the last read.
        self.assertEqual(contagem(self.k), self.linhas)
        with open(self.path, "w", encoding="utf-8") as f:
            f.write("rotated\nagain\n")
        wait_for(lambda: contagem(self.k) == 2, timeout=15, what="the file read again under the ceiling")
        self.assertIsNone(self.k.js(AVISO_DO_TETO))


if __name__ == "__main__":
    unittest.main()
