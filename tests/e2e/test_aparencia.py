"""The page's look in the real program, measured rather than eyed: the
drawers of a narrow window under the header and the tab bar, the in-page
questions centred across the window, outline entries that never cut a word,
and the Markdown marks drawn legibly (the task box, the sign of a remote
image that was not fetched)."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Kelvaro, tab_names, wait_for

# At most 900 px the sidebars are drawers; 480 x 400 is the window's minimum.
TAMANHOS = ((800, 600), (480, 400))

PALAVRA_LONGA = "createReadStreamFromTheVeryLongNamedSource([options])"

LEIA = f"""# Streams

Some prose here.

## fs.createReadStream(path[, options])

### stream.Readable.{PALAVRA_LONGA} and what it answers

```js
const s = fs.createReadStream('a.txt');
s.pipe(process.stdout);
```

- [ ] open item
- [x] done item
- plain item

![badge](https://example.com/badge.svg) and text.

## Another section heading
"""

RETANGULO = """
const r = arguments[0].getBoundingClientRect();
return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
"""


def cruzam(a, b):
    return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]


class LookTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-aparencia-")
        cls.docs = os.path.join(cls.work, "docs")
        os.makedirs(cls.docs)
        cls.leia = os.path.join(cls.docs, "leia.md")
        with open(cls.leia, "w", encoding="utf-8") as f:
            f.write(LEIA)
        with open(os.path.join(cls.docs, "notas.txt"), "w") as f:
            f.write("notas\n")
        # The folder opens the tree, which stays open in a narrow window.
        cls.k = Kelvaro(args=[cls.docs, cls.leia], cwd=cls.work, lang="en")
        wait_for(lambda: tab_names(cls.k) == ["leia.md"], what="the tab")
        wait_for(lambda: cls.k.js("return !!document.querySelector('.render.md .img-blocked')"), what="the document")
        cls.xwin = wait_for(lambda: (cls.k.windows("Kelvaro") or [None])[0], what="the main window")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def size(self, w, h):
        subprocess.run(["xdotool", "windowsize", "--sync", self.xwin, str(w), str(h)], check=True)
        wait_for(lambda: self.k.js("return innerWidth") == w, what=f"a page {w} px wide")
        self.settled()

    def settled(self):
        """The drawers and questions slide in: geometry is read once no
        transition runs."""
        wait_for(lambda: self.k.js("return document.getAnimations().every(a => a.playState !== 'running')"),
                 what="transitions over")

    def rect(self, selector):
        el = self.k.js("return document.querySelector(arguments[0])", selector)
        self.assertIsNotNone(el, selector)
        return self.k.js(RETANGULO, el)

    def outline(self, aberto):
        self.k.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "__klModulo('sumario.js').then(m => { m.setOutlineOpen(arguments[0]); done(); });", aberto)
        self.settled()

    def test_drawers_start_under_the_header_and_the_tab_bar(self):
        try:
            for w, h in TAMANHOS:
                self.size(w, h)
                cromo = {nome: self.rect(sel) for nome, sel in
                         (("header", "header"), ("logo", ".logo"), ("tabs", "#tabbar"))}
                for gaveta, abrir in (("tree", None), ("outline", True)):
                    if abrir:
                        self.outline(True)
                    with self.subTest(width=w, drawer=gaveta):
                        self.assertTrue(self.k.js("return document.body.classList.contains(arguments[0])",
                                                  gaveta + "-on"))
                        r = self.rect("." + gaveta)
                        self.assertGreater(r["width"], 100)
                        self.assertGreaterEqual(r["top"], cromo["tabs"]["bottom"] - 0.5)
                        self.assertAlmostEqual(r["bottom"], self.k.js("return innerHeight"), delta=0.5)
                        for nome, c in cromo.items():
                            self.assertFalse(cruzam(r, c), f"the {gaveta} drawer covers the {nome}: {r} {c}")
                    if abrir:
                        self.outline(False)
                # A closed drawer lies wholly off screen and the page still
                # cannot scroll sideways.
                self.assertGreaterEqual(self.rect(".outline")["left"], w)
                self.assertEqual(self.k.js("return [document.body.scrollWidth <= innerWidth,"
                                           " document.documentElement.scrollWidth <= innerWidth]"), [True, True])
        finally:
            self.size(1100, 760)

    def pergunta(self, chamada, id_):
        self.k.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "Promise.all([__klModulo('edicao.js'), __klModulo('estado.js')]).then(([e, t]) => {"
            + chamada + "; done(); });", self.leia)
        wait_for(lambda: self.k.js("return !!document.getElementById(arguments[0])", id_), what=id_)
        self.settled()
        r = self.rect("#" + id_)
        self.k.js("document.querySelector('#' + arguments[0] + ' [data-escolha=\"cancelar\"]').click()", id_)
        wait_for(lambda: not self.k.js("return !!document.getElementById(arguments[0])", id_), what=f"{id_} closed")
        return r

    def test_quit_and_read_only_questions_are_centred_under_the_document_bar(self):
        perguntas = (
            ("e.bloquear(t.activeTab, 'edit.blocked.readonly')", "editBlockDialog"),
            ("e.aoPedirSaida([{ label: 'main', path: arguments[0] }])", "editQuitDialog"),
        )
        try:
            for w, h in ((1100, 760),) + TAMANHOS:
                self.size(w, h)
                barra = self.rect("#shell > .doc-meta")
                for chamada, id_ in perguntas:
                    with self.subTest(width=w, question=id_):
                        r = self.pergunta(chamada, id_)
                        self.assertGreater(r["width"], 200)
                        self.assertAlmostEqual((r["left"] + r["right"]) / 2, w / 2, delta=1)
                        self.assertGreaterEqual(r["left"], 0)
                        self.assertLessEqual(r["right"], w)
                        self.assertGreaterEqual(r["top"], barra["bottom"])
        finally:
            self.size(1100, 760)

    def test_outline_entries_break_between_words_only(self):
        try:
            self.size(800, 600)
            self.outline(True)
            linhas = self.k.js("""
                return [...document.querySelectorAll('#outlineList .outline-link')].map((b) => {
                  const no = b.firstChild, texto = no.textContent, r = document.createRange();
                  const quebras = [];
                  let topo = null;
                  for (let i = 0; i < texto.length; i++) {
                    r.setStart(no, i); r.setEnd(no, i + 1);
                    const q = r.getClientRects()[0];
                    if (!q || q.width === 0) continue;
                    if (topo !== null && q.top > topo + 4) quebras.push(i);
                    topo = q.top;
                  }
                  const caixa = b.getBoundingClientRect(), painel = b.closest('.outline').getBoundingClientRect();
                  return { texto, quebras, cabe: caixa.right <= painel.right + .5 };
                });""")
            longa = [l for l in linhas if PALAVRA_LONGA in l["texto"]]
            self.assertEqual(len(longa), 1, linhas)
            self.assertTrue(longa[0]["quebras"], "the long entry wraps onto a second line")
            for l in linhas:
                with self.subTest(entry=l["texto"]):
                    self.assertTrue(l["cabe"])
                    for i in l["quebras"]:
                        self.assertTrue(l["texto"][i - 1].isspace() or l["texto"][i].isspace(),
                                        f"broken inside a word: {l['texto'][:i]!r} / {l['texto'][i:]!r}")
        finally:
            self.outline(False)
            self.size(1100, 760)

    def test_task_item_shows_one_legible_box_and_no_bullet(self):
        itens = self.k.js("""
            const luz = (c) => {
              const v = c.match(/[\\d.]+/g).slice(0, 3).map((x) => {
                const s = Number(x) / 255;
                return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
              });
              return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
            };
            const contraste = (a, b) => { const [x, y] = [luz(a), luz(b)].sort((p, q) => q - p); return (x + .05) / (y + .05); };
            const fundo = getComputedStyle(document.body).backgroundColor;
            return [...document.querySelectorAll('.render.md li')].map((li) => {
              const cb = li.querySelector('input[type=checkbox]');
              const s = cb && getComputedStyle(cb);
              return {
                texto: li.textContent.trim(),
                marcador: getComputedStyle(li).listStyleType,
                caixa: cb && {
                  aparencia: s.appearance || s.webkitAppearance,
                  opacidade: Number(s.opacity),
                  lado: Math.min(cb.getBoundingClientRect().width, cb.getBoundingClientRect().height),
                  borda: parseFloat(s.borderTopWidth),
                  contraste: contraste(s.borderTopColor, fundo),
                  dentro: cb.getBoundingClientRect().left >= li.closest('ul').getBoundingClientRect().left,
                },
              };
            });""")
        por_texto = {i["texto"]: i for i in itens}
        self.assertNotEqual(por_texto["plain item"]["marcador"], "none")
        for texto in ("open item", "done item"):
            with self.subTest(item=texto):
                i = por_texto[texto]
                self.assertEqual(i["marcador"], "none")
                c = i["caixa"]
                # Drawn by the sheet, not by the toolkit that fades a disabled box.
                self.assertEqual(c["aparencia"], "none")
                self.assertEqual(c["opacidade"], 1)
                self.assertGreaterEqual(c["lado"], 12)
                self.assertGreaterEqual(c["borda"], 1)
                self.assertGreaterEqual(c["contraste"], 3)
                self.assertTrue(c["dentro"], "the box stays inside the list's own indent")

    def test_remote_image_sign_is_drawn(self):
        sinal = self.k.js("""
            const el = document.querySelector('.render.md .img-blocked');
            const s = getComputedStyle(el, '::before');
            const texto = (s.content === 'none' ? '' : s.content.slice(1, -1)).replace(/[\\s\\u00a0]/g, '');
            if (texto === '') {
              return { forma: true, largura: parseFloat(s.width), altura: parseFloat(s.height),
                       borda: parseFloat(s.borderTopWidth), cor: s.borderTopColor };
            }
            // A character no font has draws the same box as one no font can have.
            const tela = document.createElement('canvas');
            tela.width = tela.height = 64;
            const g = tela.getContext('2d');
            g.font = s.fontWeight + ' 32px ' + s.fontFamily;
            const pixels = (ch) => { g.clearRect(0, 0, 64, 64); g.fillText(ch, 16, 44); return g.getImageData(0, 0, 64, 64).data.join(); };
            const ausente = pixels(String.fromCodePoint(0x10FFFD));
            return { forma: false, faltando: [...texto].filter((ch) => pixels(ch) === ausente) };
            """)
        if sinal["forma"]:
            self.assertGreater(sinal["largura"], 6)
            self.assertGreater(sinal["altura"], 6)
            self.assertGreaterEqual(sinal["borda"], 1)
            self.assertNotIn(sinal["cor"], ("transparent", "rgba(0, 0, 0, 0)"))
        else:
            self.assertEqual(sinal["faltando"], [], "the sign is the missing-glyph box")


if __name__ == "__main__":
    unittest.main()
