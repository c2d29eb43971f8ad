"""Documents opened from the command line, as the real web view renders them."""
import base64
import os
import shutil
import tempfile
import unittest

from harness import Kelvaro, wait_for

# A 1x1 transparent PNG.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==")

MARKDOWN = """# Notas de leitura

Um parágrafo com [um vizinho](vizinho.md) e um [site](https://example.com/).

![local](pixel.png) e ![remota](https://example.com/x.png)

```cpp
int main() { return 0; }
```

<svg><a xlink:href="vizinho.md"><text>svg</text></a></svg>

## Segunda seção

- um
- dois
"""

CPP = "".join(
    f"int f{i}(int x) {{\n    if (x > {i}) {{\n        return x; // c\n    }}\n    return {i};\n}}\n" for i in range(40))

JSON = '{"grande": 12345678901234567890, "longe": 1e400, "zero": -0, "um": 1.0, "e": "\\u00e9", ' \
       '"d": 1, "d": 2, "lista": [1, {"a": null}]}'

LOG = "".join(f"2024-01-01 12:00:{i % 60:02d} linha {i} https://example.com/{i}\n" for i in range(30000))

HTML = """<!doctype html><title>p</title><body><h1>Prévia</h1>
<script>document.title = 'rodou';</script></body>"""


class RenderingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-render-")
        files = {"notas.md": MARKDOWN, "main.cpp": CPP, "dados.json": JSON, "servidor.log": LOG,
                 "pagina.html": HTML, "vizinho.md": "# vizinho\n"}
        for name, text in files.items():
            with open(os.path.join(cls.work, name), "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(cls.work, "pixel.png"), "wb") as f:
            f.write(PNG)
        cls.k = Kelvaro(args=["notas.md", "main.cpp", "dados.json", "servidor.log", "pagina.html"], cwd=cls.work)
        # The files open one after the other; the last one ends on screen.
        wait_for(lambda: cls.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            __klModulo('estado.js').then(m => done(m.tabs.length === 5 && !!m.currentDoc &&
                                                m.currentDoc.name === 'pagina.html'), () => done(false));
            """), timeout=30, what="every file open")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def show(self, name):
        """Activates the tab of a file through the tab module."""
        res = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            Promise.all([__klModulo('estado.js'), __klModulo('abas.js')]).then(([m, abas]) => {
              const aba = m.tabs.find(t => t.name === arguments[0]);
              if (!aba) return done('no tab ' + arguments[0] + ' in ' + m.tabs.map(t => t.name));
              abas.activateTab(aba, true);
              done('ok');
            }, e => done(String(e)));
            """, name)
        self.assertEqual(res, "ok")

    def test_markdown_renders_sanitised_with_line_ranges_and_images(self):
        self.show("notas.md")
        k = self.k
        # The first file of the command line was answered from the read made
        # while the page loaded: the same text and metadata as a read now.
        self.assertEqual(k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            __klModulo('estado.js').then(m => {
              const a = m.tabs.find(t => t.name === 'notas.md');
              done([a.text, a.encoding, a.size, a.eol]);
            }, e => done(String(e)));
            """), [MARKDOWN, "UTF-8", len(MARKDOWN.encode("utf-8")), "lf"])
        self.assertEqual(k.js("return document.querySelector('#shell article.render.md h1').textContent"),
                         "Notas de leitura")
        ranges = k.js("""return Array.from(document.querySelectorAll('#shell .render.md > [data-ln-ini]'),
                         e => [e.localName, +e.dataset.lnIni, +e.dataset.lnFim])""")
        self.assertEqual(ranges[0], ["h1", 1, 1])
        self.assertIn(["h2", 13, 13], ranges)
        self.assertIn(["ul", 15, 16], ranges)
        # The remote image never got a src; the local one arrives as a data URL.
        self.assertEqual(k.js("return document.querySelector('#shell .img-blocked').textContent"),
                         "Remote image not loaded — remota")
        wait_for(lambda: k.js("const i = document.querySelector('#shell .render.md img');"
                              "return i && (i.getAttribute('src') || '').startsWith('data:image/png')"),
                 what="local image")
        self.assertTrue(k.js("return document.querySelector('#shell pre code.hljs .hljs-keyword') !== null"))
        # An SVG link cannot navigate: its target waits for the router.
        self.assertEqual(k.js("""const a = document.querySelector('#shell svg a');
                              return [a.getAttribute('data-kl-href'), a.hasAttribute('href'),
                                      a.hasAttributeNS('http://www.w3.org/1999/xlink', 'href')]"""),
                         ["vizinho.md", False, False])
        self.assertEqual(k.js("return document.querySelector('#outlineList').children.length"), 2)

    def test_cpp_is_highlighted_numbered_and_foldable(self):
        self.show("main.cpp")
        k = self.k
        n = k.js("return document.querySelectorAll('#shell .render.code pre.numbered > code > span.code-line[data-ln]').length")
        self.assertEqual(n, 240)
        self.assertTrue(k.js("return document.querySelector('#shell .code-line .hljs-keyword') !== null"))
        self.assertEqual(k.js("return document.querySelectorAll('#shell .code-line.foldable').length"), 80)
        self.assertEqual(k.js("return document.querySelector('#shell .type-badge').textContent"), "cpp")

    def test_json_keeps_every_literal(self):
        self.show("dados.json")
        text = self.k.js("return document.querySelector('#shell .render.json code').textContent")
        for literal in ('"grande": 12345678901234567890', '"longe": 1e400', '"zero": -0', '"um": 1.0',
                        '"e": "\\u00e9"', '"d": 1,\n  "d": 2'):
            self.assertIn(literal, text)

    def test_large_log_opens_in_plain_mode(self):
        self.show("servidor.log")
        k = self.k
        self.assertTrue(k.js("return document.querySelector('#shell .render.txt.plain pre:not(.numbered) > code') !== null"))
        # The text goes in as text nodes, one per block of lines, and reads
        # back as the file.
        self.assertEqual(k.js(
            "const c = document.querySelector('#shell .render.txt.plain code');"
            "return Array.from(c.childNodes).every(b => b.className === 'plain-block'"
            " && b.childNodes.length === 1 && b.firstChild.nodeType === 3)"), True)
        self.assertEqual(k.js(
            "return document.querySelector('#shell .render.txt.plain code').textContent"),
            LOG)
        # A selection across blocks far off screen copies every line of it.
        visto, dom = k.js(
            "const c = document.querySelector('#shell .render.txt.plain code');"
            "const r = document.createRange();"
            "r.setStart(c.childNodes[1].firstChild, 5); r.setEnd(c.childNodes[60].firstChild, 7);"
            "const s = getSelection(); s.removeAllRanges(); s.addRange(r);"
            "const t = [s.toString(), r.toString()]; s.removeAllRanges(); return t;")
        self.assertGreater(len(dom), 20000)
        self.assertEqual(visto, dom)
        self.assertEqual(k.js("return document.querySelectorAll('#shell .code-line, #shell a').length"), 0)
        self.assertIn("plain mode: 30,000 lines", k.js("return document.querySelector('#shell .doc-warn').textContent"))

    def test_html_preview_reaches_neither_bridge_storage_nor_page(self):
        self.show("pagina.html")
        k = self.k
        k.js("document.getElementById('viewToggle').click()")
        frame = wait_for(lambda: k.driver.find_elements("css selector", "#shell iframe.preview-frame"),
                         what="preview frame")[0]
        self.assertEqual(frame.get_attribute("sandbox"), "allow-scripts")
        k.driver.switch_to.frame(frame)
        try:
            wait_for(lambda: k.js("return !!document.querySelector('h1')"), what="frame document")
            seen = k.driver.execute_async_script(
                """
                const done = arguments[arguments.length - 1];
                const r = {};
                r.bridge = typeof window.__VITRAL__;
                r.title = document.title;
                try { localStorage.getItem('kl-theme'); r.storage = 'readable'; } catch (e) { r.storage = e.name; }
                try { r.parent = String(window.parent.document.title); } catch (e) { r.parent = e.name; }
                const canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vitral;
                const chamar = canal
                  ? Promise.resolve().then(() => canal.postMessage({ cmd: 'kl_read_file', args: {} }))
                  : Promise.reject(new Error('no handler'));
                chamar.then(v => { r.handler = 'answered ' + JSON.stringify(v); },
                            e => { r.handler = 'refused ' + String(e && e.message || e); })
                  // A copy of the page's code is not the page: it has no bridge.
                  .then(() => import('kl://localhost/pagina.js'))
                  .then(() => { r.modules = typeof window.__VITRAL__ === 'object' ? 'bridge' : 'no bridge'; },
                        e => { r.modules = 'not loaded'; })
                  .then(() => done(r));
                """)
        finally:
            k.driver.switch_to.default_content()
        self.assertEqual(seen["bridge"], "undefined")
        self.assertNotEqual(seen["title"], "rodou", "script embedded in the file ran")
        self.assertNotEqual(seen["storage"], "readable")
        self.assertNotIn(seen["parent"], ("Kelvaro", "pagina.html — Kelvaro"))
        self.assertTrue(seen["handler"].startswith("refused"), seen["handler"])
        self.assertIn(seen["modules"], ("no bridge", "not loaded"))


if __name__ == "__main__":
    unittest.main()
