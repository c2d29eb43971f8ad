"""Documents built to hold the page: while each one's tab opens, from the read
to its settled screen, the page keeps drawing frames. Each held it for
seconds to minutes in the highlighter's Markdown grammar or in the Markdown
lexer; now each is judged before that work and shown plain or as its
source. (Their larger forms, whose source alone takes long to lay out, are
measured in bench/md_recusa_bench.py.)"""
import os
import shutil
import tempfile
import unittest

from harness import Kelvaro, wait_for

# One line of "[a](b " 3,000 times: the grammar's link patterns read it to
# its end from every "[" and from every "](".
LINKS = "[a](b " * 3000

DOCUMENTOS = [
    # [file, text, the warning's reason (or None: formatted), a look at the result]
    ("bloco-markdown.md", "# Hostile block\n\n```markdown\n" + LINKS + "\n```\n", None, "markdown-plain"),
    ("links-88k.md", (LINKS + "\n") * 5, "a paragraph too large", "source-plain"),
    ("tachado-121k.md", ("~~a " * 25 + "\n") * 1200, "too many strikethrough markers (~)", "source"),
    ("enfase-45k.md", ("*a " * 3000 + "\n") * 5, "too many emphasis markers (* or _)", "source"),
    ("tags-45k.md", ("<a " * 3000 + "\n") * 5, "a paragraph too large", "source-plain"),
]

# Opens `path` as a reader would and answers the worst gap between two
# animation frames from just before the read to two frames after the screen
# has settled (every deferred part joined, every slice of highlighting done).
ABRIR_E_MEDIR = """
const done = arguments[arguments.length - 1];
const caminho = arguments[0], nome = arguments[1];
Promise.all([__klModulo('leitura.js'), __klModulo('estado.js'), __klModulo('primeira-tela.js'), __klModulo('abas.js')])
    .then(async ([leitura, estado, primeira, abas]) => {
  let ultimo = performance.now(), pior = 0, quadros = 0, medindo = true;
  const quadro = () => {
    const agora = performance.now();
    pior = Math.max(pior, agora - ultimo);
    ultimo = agora;
    quadros++;
    if (medindo) requestAnimationFrame(quadro);
  };
  requestAnimationFrame(quadro);
  const ate = (f, ms = 120000) => new Promise((ok) => {
    const fim = performance.now() + ms;
    const olhar = () => (f() || performance.now() > fim ? ok(f()) : setTimeout(olhar, 20));
    olhar();
  });
  const dois = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const aberto = await leitura.ingestPath(caminho);
  const pronto = await ate(() => estado.currentDoc && estado.currentDoc.name === nome &&
    document.querySelector('#shell .render') && !primeira.haAdiados() && !primeira.haFatias());
  await dois();
  medindo = false;
  const shell = document.getElementById('shell');
  const aba = estado.tabs.find((t) => t.name === nome);
  const res = {
    aberto, pronto: !!pronto, pior: Math.round(pior), quadros,
    aviso: (shell.querySelector('.doc-warn') || {}).textContent || '',
    formatado: !!shell.querySelector('.render.md'),
    fonte: !!shell.querySelector('.render.code pre.numbered .code-line'),
    cores: shell.querySelectorAll('[class^="hljs-"]').length,
    blocoPlano: Array.from(shell.querySelectorAll('.render.md pre code'))
      .some((c) => c.textContent.startsWith('[a](b ') && !c.querySelector('[class^="hljs-"]')),
  };
  if (aba) abas.closeTab(aba.id);
  done(res);
}).catch((e) => done({ erro: String(e && e.stack || e) }));
"""


class HostileDocumentsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-hostis-")
        for nome, texto, _, _ in DOCUMENTOS:
            # The same text as plain text: laying its source out is the floor
            # no judge can go under.
            for arquivo in (nome, nome + ".txt"):
                with open(os.path.join(cls.work, arquivo), "w", encoding="utf-8") as f:
                    f.write(texto)
        # A small document first, so the page's libraries are loaded before
        # any measure starts.
        with open(os.path.join(cls.work, "inicio.md"), "w", encoding="utf-8") as f:
            f.write("# Start\n\n```js\nconst a = 1;\n```\n")
        # The folder is the reading scope the documents are opened from.
        cls.k = Kelvaro(args=[cls.work, "inicio.md"], cwd=cls.work)
        # Before the judges, each of these took up to a minute; a loaded
        # machine may make the settled screen slow to come.
        cls.k.driver.set_script_timeout(300)
        wait_for(lambda: cls.k.js("return !!document.querySelector('#shell .render.md pre code .hljs-keyword')"),
                 timeout=60, what="the first document highlighted")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def medir(self, nome):
        res = self.k.driver.execute_async_script(ABRIR_E_MEDIR, os.path.join(self.work, nome), nome)
        self.assertNotIn("erro", res, str(res))
        self.assertTrue(res["aberto"], f"{nome} was not opened: {res}")
        self.assertTrue(res["pronto"], f"{nome} never settled: {res}")
        return res

    def test_each_hostile_document_opens_without_holding_the_page(self):
        for nome, _, motivo, olhar in DOCUMENTOS:
            with self.subTest(nome):
                res = self.medir(nome)
                # A held page is held on every try; a busy machine (the
                # suite's other classes run beside this one) can starve the
                # web process a few times, and it makes laying out a long
                # source slow on its own: past a second, the bound is twice
                # what the same text takes as a plain text file, measured
                # beside it.
                limite = 1000
                for _ in range(4):
                    if res["pior"] < limite:
                        break
                    piso = self.medir(nome + ".txt")["pior"]
                    limite = max(1000, 2 * piso)
                    if res["pior"] < limite:
                        break
                    res = self.medir(nome)
                self.assertGreaterEqual(res["quadros"], 2, str(res))
                self.assertLess(res["pior"], limite, f"{nome}: {res}")
                if motivo is None:
                    self.assertTrue(res["formatado"], str(res))
                    self.assertEqual(res["aviso"], "", str(res))
                else:
                    self.assertFalse(res["formatado"], str(res))
                    self.assertIn("Markdown not formatted: " + motivo, res["aviso"])
                    self.assertTrue(res["fonte"], str(res))
                if olhar == "markdown-plain":
                    self.assertTrue(res["blocoPlano"], str(res))
                elif olhar == "source-plain":
                    self.assertIn("highlighting off (too slow for this text)", res["aviso"])
                    self.assertEqual(res["cores"], 0, str(res))


if __name__ == "__main__":
    unittest.main()
