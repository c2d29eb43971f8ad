"""A long document shows its first screen first; the rest joins the layout
(a long Markdown document's lower blocks, the page) right after, or at once
when something needs its place."""
import os
import shutil
import tempfile
import unittest

from harness import Kelvaro, wait_for

LINES = 10000

# Page-side waiting: `ate(f)` resolves once f() holds, looking every few
# milliseconds, or after 10 s, when the caller's checks tell what was missing.
ATE = """
const ate = (f, ms = 60000) => new Promise((ok) => {
  const fim = performance.now() + ms;
  const olhar = () => (f() || performance.now() > fim ? ok() : setTimeout(olhar, 10));
  olhar();
});
"""
CPP = "".join(f"int v{i} = {i}; // linha {i + 1}\n" for i in range(LINES))


class FirstScreenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-first-")
        with open(os.path.join(cls.work, "longo.cpp"), "w", encoding="utf-8") as f:
            f.write(CPP)
        cls.k = Kelvaro(args=["longo.cpp"], cwd=cls.work)
        # Each script here renders a 10,000-line file once or twice over: on
        # a machine running other tests beside it, that outlasts the usual
        # limit. Its waits give up before this does.
        cls.k.driver.set_script_timeout(150)
        wait_for(lambda: cls.k.js("return document.querySelectorAll('#shell .code-line').length") == LINES,
                 timeout=60, what="the long file on screen")
        # Read here, before a test opens anything else: nothing but time has
        # passed since the start.
        wait_for(lambda: cls.k.js("return document.querySelector('#shell .kl-adiamento') === null"),
                 timeout=60, what="the whole file laid out")
        cls.laid_out = cls.k.js(f"""
            const r = document.querySelector('#shell .code-line[data-ln="{LINES}"]').getBoundingClientRect();
            return [document.querySelectorAll('#shell .render.code pre.numbered > code > span.code-line[data-ln]').length,
                    r.height, document.getElementById('scroller').scrollHeight,
                    document.querySelector('#shell .code-line[data-ln="{LINES}"] [class^="hljs-"]') !== null]""")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_the_rest_is_laid_out_without_any_input(self):
        count, height, scroll_height, highlighted = self.laid_out
        self.assertEqual(count, LINES)
        # The lines below the first screen went in plain; they end highlighted.
        self.assertTrue(highlighted)
        self.assertGreater(height, 0)
        self.assertGreater(scroll_height, LINES * 10)

    def test_a_jump_issued_with_the_render_lands_on_its_line(self):
        # A second long text rendered and, in the same task, a jump far below
        # its first screen: the jump must see the real layout.
        res = self.k.driver.execute_async_script(ATE +
            """
            const done = arguments[arguments.length - 1];
            Promise.all([__klModulo('abas.js'), __klModulo('folding.js')]).then(async ([abas, dobras]) => {
              const texto = Array.from({ length: 8000 }, (_, i) => 'linha ' + (i + 1) + ' ' + 'x'.repeat(i % 170)).join('\\n');
              await abas.showFile('outro.txt', texto, { path: '/tmp/outro.txt' });
              const antes = document.querySelector('#shell .kl-adiamento') !== null;
              dobras.irParaLinha(7000);
              const naTela = () => {
                const sc = document.getElementById('scroller').getBoundingClientRect();
                const r = document.querySelector('#shell .code-line[data-ln="7000"]').getBoundingClientRect();
                return r.top >= sc.top && r.bottom <= sc.bottom;
              };
              await ate(naTela);
              done([antes, naTela()]);
            }, e => done(String(e)));
            """)
        self.assertEqual(res, [True, True])

    def test_the_document_keeps_its_height_while_its_rest_joins(self):
        # Every change of the scroll bar's size is a repaint of the view: the
        # slices of the rest replace its spacer with their own height.
        res = self.k.driver.execute_async_script(ATE +
            """
            const done = arguments[arguments.length - 1];
            __klModulo('abas.js').then(async (abas) => {
              const texto = Array.from({ length: 8000 }, (_, i) => 'x'.repeat(i % 70) + ' // ' + i).join('\\n');
              await abas.showFile('alturas.cpp', texto, { path: '/tmp/alturas.cpp' });
              const sc = document.getElementById('scroller');
              const vistos = [];
              await new Promise((fim) => {
                const olhar = () => {
                  const fora = document.querySelectorAll('#shell .kl-fora').length;
                  vistos.push([fora, sc.scrollHeight]);
                  if (!document.querySelector('#shell .kl-adiamento')) fim(); else requestAnimationFrame(olhar);
                };
                olhar();
              });
              const esperando = vistos.filter(([fora]) => fora > 0);
              done([new Set(esperando.map(([fora]) => fora)).size > 2, [...new Set(esperando.map(([, h]) => h))]]);
            }, e => done(String(e)));
            """)
        self.assertTrue(res[0], "the rest joined in slices")
        self.assertEqual(len(res[1]), 1, res[1])

    def test_a_long_markdown_document_joins_whole_and_its_outline_reaches_the_lower_part(self):
        # The lower blocks of a long Markdown document are not in the page
        # with the first screen, yet the outline lists their headings, and
        # its last item leads to the last heading once they joined.
        res = self.k.driver.execute_async_script(ATE +
            """
            const done = arguments[arguments.length - 1];
            __klModulo('abas.js').then(async (abas) => {
              const texto = Array.from({ length: 600 }, (_, i) =>
                '## Parte ' + (i + 1) + '\\n\\nTexto ' + i + ' com [um link](https://exemplo.com/' + i + ').\\n').join('\\n');
              await abas.showFile('longo.md', texto, { path: '/tmp/longo.md' });
              const artigo = document.querySelector('#shell .render.md');
              const antes = [artigo.querySelectorAll('h2').length, document.querySelectorAll('#outlineList .outline-item').length];
              document.querySelectorAll('#outlineList .outline-link')[599].click();
              const estado = () => {
                const h = artigo.querySelectorAll('h2');
                const sc = document.getElementById('scroller').getBoundingClientRect();
                const r = h[599].getBoundingClientRect();
                return [antes[0] < 600, antes[1], h.length, h[599].textContent, r.top >= sc.top && r.top < sc.bottom,
                        document.querySelector('#shell .kl-adiamento') === null,
                        artigo.querySelectorAll('a[title]').length];
              };
              // Joined, with the heading in view.
              await ate(() => { const e = estado(); return e[4] && e[5] && e[6] === 600; });
              done(estado());
            }, e => done(String(e)));
            """)
        self.assertEqual(res, [True, 600, 600, "Parte 600", True, True, 600])

    def test_no_remote_image_of_a_long_markdown_document_is_requested(self):
        # Both parts are prepared before the page adopts them: an image the
        # page adopts with its src starts loading (here the policy would
        # refuse it, and say so).
        res = self.k.driver.execute_async_script(ATE +
            r"""
            const done = arguments[arguments.length - 1];
            const pedidas = [];
            const ouvir = (e) => pedidas.push(e.blockedURI);
            document.addEventListener('securitypolicyviolation', ouvir);
            __klModulo('abas.js').then(async (abas) => {
              const linhas = [];
              for (let i = 0; i < 800; i++) {
                linhas.push('## S' + i, '', '![r](https://exemplo.invalid/a' + i + '.png) <img src="https://exemplo.invalid/b' + i + '.png">', '');
              }
              await abas.showFile('imagens.md', linhas.join('\n'), { path: '/tmp/imagens.md' });
              await ate(() => document.querySelector('#shell .kl-adiamento') === null);
              // A remote image of our own, once the document joined: its
              // refusal comes after any the document's images caused.
              const marca = document.createElement('img');
              marca.src = 'https://exemplo.invalid/marca.png';
              document.body.appendChild(marca);
              await ate(() => pedidas.includes(marca.src));
              marca.remove();
              document.removeEventListener('securitypolicyviolation', ouvir);
              done([document.querySelectorAll('#shell .render.md h2').length, document.querySelector('#shell .kl-adiamento') === null,
                    pedidas.filter((u) => u !== marca.src), pedidas.includes(marca.src)]);
            }, e => done(String(e)));
            """)
        # The last: our own image's refusal came, so the document's would have.
        self.assertEqual(res, [800, True, [], True])

    def test_the_engine_sanitises_a_long_document_in_two_parts_into_the_tree_of_one_pass(self):
        # The same comparison as the page tests, in the web view's own parser
        # and sanitiser, with markup that the HTML parser treats specially
        # (tables, templates, forms, SVG, math, comments) around the cut.
        res = self.k.driver.execute_async_script(
            r"""
            const done = arguments[arguments.length - 1];
            __klModulo('render-md.js').then((md) => done([290, 310].map((inicio) => {
              // Above the first screen's end, then below it, where the markup
              // above is cut as text and the rest parsed on its own.
              const linhas = ['# Topo', ''];
              while (linhas.length < inicio) linhas.push('Linha ' + linhas.length + ' com *ênfase* e [x](javascript:alert(1)).', '');
              linhas.push('<table><tr><td>célula sem fim de linha</table>', '', '<template><img src=x onerror=alert(1)></template>', '',
                '<form action="https://exemplo.com"><input name="q">', '', '</form>', '',
                '<svg><foreignObject><iframe src="javascript:alert(1)"></iframe></foreignObject></svg>', '',
                '<math><mi xlink:href="javascript:alert(1)">x</mi></math>', '', '<!-- <img src=x onerror=alert(1)> -->', '',
                '<noscript><p title="</noscript><img src=x onerror=alert(1)>"></noscript>', '');
              for (let i = 0; linhas.length < 2000; i++) linhas.push('## Seção ' + i, '', '<div>bloco ' + i + '</div>', '');
              const texto = linhas.join('\n');
              const partes = md.renderMarkdown(texto, null);
              const cortado = !!partes.cauda;
              if (partes.cauda) partes.cauda.juntar();
              const Parser = window.DOMParser;
              window.DOMParser = undefined;
              let inteiro;
              try { inteiro = md.renderMarkdown(texto, null); } finally { window.DOMParser = Parser; }
              return [cortado, inteiro.cauda === null, partes.node.innerHTML === inteiro.node.innerHTML,
                      partes.node.querySelectorAll('[onerror], iframe, script').length];
            })), e => done(String(e)));
            """)
        self.assertEqual(res, [[True, True, True, 0]] * 2)


    def test_a_document_comes_back_with_the_readers_part_first_at_its_place(self):
        # Brought back from the render cache, or rendered afresh once its kept
        # copy was dropped, a long document lays out the part the reader left
        # first, where it was, and the rest joins without moving it.
        for dropped in (False, True):
            with self.subTest(dropped=dropped):
                self.check_comes_back_at_its_place(dropped)

    def check_comes_back_at_its_place(self, dropped):
        res = self.k.driver.execute_async_script(ATE +
            """
            const done = arguments[arguments.length - 1];
            const soltar = arguments[0];
            Promise.all([__klModulo('abas.js'), __klModulo('estado.js'), __klModulo('primeira-tela.js')])
                .then(async ([abas, estado, primeira]) => {
              const quadros = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
              const sc = document.getElementById('scroller');
              const longo = estado.tabs.find((t) => t.name === 'longo.cpp');
              await abas.showFile('pouco.txt', 'poucas linhas', { path: '/tmp/pouco.txt' });
              const pouco = estado.tabs.find((t) => t.name === 'pouco.txt');
              abas.activateTabById(longo.id);
              await ate(() => !primeira.haAdiados() && !primeira.haFatias());
              const linha = document.querySelector('#shell .code-line[data-ln="6000"]');
              sc.scrollTo({ top: sc.scrollTop + linha.getBoundingClientRect().top - sc.getBoundingClientRect().top - 7,
                            behavior: 'instant' });
              await quadros();
              const onde = () => {
                const topo = sc.getBoundingClientRect().top;
                const r = document.querySelector('#shell .code-line[data-ln="6000"]').getBoundingClientRect();
                return Math.round(r.top - topo);
              };
              const antes = [sc.scrollTop, onde()];
              abas.activateTabById(pouco.id);
              await quadros();
              if (soltar) estado.invalidarRenderCache(longo);
              abas.activateTabById(longo.id);
              const primeiroQuadro = [sc.scrollTop, onde(), primeira.haAdiados(),
                document.querySelector('#shell .code-line[data-ln="1"]').getBoundingClientRect().height];
              await ate(() => !primeira.haAdiados() && !primeira.haFatias());
              await quadros();
              const inteiro = [sc.scrollTop, onde(), document.querySelector('#shell .kl-adiamento') === null,
                document.querySelector('#shell .code-line[data-ln="1"]').getBoundingClientRect().height > 0,
                document.querySelector('#shell .code-line[data-ln="10000"]').getBoundingClientRect().height > 0,
                document.querySelector('#shell .code-line[data-ln="10000"] [class^="hljs-"]') !== null];
              abas.closeTab(pouco.id);
              done([antes, primeiroQuadro, inteiro]);
            }, e => done(String(e)));
            """, dropped)
        antes, primeiro, inteiro = res
        self.assertAlmostEqual(primeiro[0], antes[0], delta=1)
        self.assertAlmostEqual(primeiro[1], antes[1], delta=1)
        # Only the reader's part was laid out for the first frame.
        self.assertEqual(primeiro[2:], [True, 0])
        self.assertAlmostEqual(inteiro[0], antes[0], delta=1)
        self.assertAlmostEqual(inteiro[1], antes[1], delta=1)
        # Whole, and the lines that waited got their colours.
        self.assertEqual(inteiro[2:], [True, True, True, True])


if __name__ == "__main__":
    unittest.main()
