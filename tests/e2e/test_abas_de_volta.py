"""A long tab left for another and brought back, kept aside or rendered
again: its folds, its painted marks and the reader's place come back with
it, and find, folding and the marks keep working on it."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Kelvaro, wait_for

# Long enough that the lower part of the file waits for the first screen.
BLOCOS = 300
LINHAS_POR_BLOCO = 7


def fonte():
    linhas = []
    for b in range(BLOCOS):
        linhas.append(f"def bloco_{b:03d}():")
        for v in range(1, LINHAS_POR_BLOCO - 1):
            linhas.append(f"    valor_{b:03d}_{v} = {v}")
        linhas.append(f"    return 'fim {b:03d}'")
    linhas[1500 - 1] = "    agulha_unica = 'palheiro'"
    return "\n".join(linhas) + "\n"


# Line of the fold (a block's def), a line it hides, the marked lines and
# the line the reader leaves at the top of the view.
DOBRA = 1191
ESCONDIDA = 1193
MARCADAS = (1205, 1206)
NO_TOPO = 1198

# Page-side helpers: two frames, and the wait for the view to settle.
AJUDA = """
const quadros = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const assentar = async (primeira) => {
  for (let i = 0; i < 3000 && (primeira.haAdiados() || primeira.haFatias()); i++) {
    await new Promise((r) => requestAnimationFrame(r));
  }
  await quadros();
};
const linha = (n) => document.querySelector('#shell .code-line[data-ln="' + n + '"]');
const sc = document.getElementById('scroller');
const onde = (n) => Math.round(linha(n).getBoundingClientRect().top - sc.getBoundingClientRect().top);
const estadoDaVista = () => ({
  topo: Math.round(sc.scrollTop),
  ondeNoTopo: onde(%d),
  dobradas: [...document.querySelectorAll('#shell .code-line.folded')].map((l) => Number(l.dataset.ln)),
  escondida: linha(%d).classList.contains('fold-hidden'),
  marcas: [...document.querySelectorAll('#shell .code-line.marca-gutter')].map((l) => Number(l.dataset.ln)),
});
""" % (NO_TOPO, ESCONDIDA)


class TabBroughtBackTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-volta-")
        subprocess.run(["git", "init", "-q", cls.work], check=True)
        with open(os.path.join(cls.work, "longo.py"), "w", encoding="utf-8") as f:
            f.write(fonte())
        with open(os.path.join(cls.work, "curto.txt"), "w", encoding="utf-8") as f:
            f.write("poucas linhas\n")

        def prepare(k):
            os.makedirs(k.data_dir, mode=0o700, exist_ok=True)
            with open(os.path.join(k.data_dir, "roots-allow.json"), "w", encoding="utf-8") as f:
                json.dump({"versao": 2, "arquivos": [], "pastas": [{"caminho": cls.work, "bookmark": None}]}, f)

        cls.k = Kelvaro(args=["longo.py", "curto.txt"], cwd=cls.work, lang="pt", before_start=prepare)
        cls.k.driver.set_script_timeout(150)
        wait_for(lambda: cls.k.js("return document.querySelectorAll('#tabbar .tab').length") == 2,
                 timeout=60, what="both tabs")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def mostrar(self, nome):
        return self.k.driver.execute_async_script(AJUDA + """
            const done = arguments[arguments.length - 1];
            Promise.all([__klModulo('abas.js'), __klModulo('estado.js'), __klModulo('primeira-tela.js')])
                .then(async ([abas, estado, primeira]) => {
              abas.activateTabById(estado.tabs.find((t) => t.name === arguments[0]).id);
              await assentar(primeira);
              done(estado.currentDoc.name);
            }, (e) => done(String(e)));""", nome)

    def preparar_longo(self):
        """The long file with a fold, two marked lines and the reader's
        place; answers what the view shows then."""
        self.assertEqual(self.mostrar("longo.py"), "longo.py")
        self.k.js("""
            return __klModulo('marcas-popover.js').then((m) => {
              m.abrirMarcacao({ ini: arguments[0], fim: arguments[1] });
              const nota = document.getElementById('marcaNota');
              nota.value = 'rever estas linhas';
              nota.dispatchEvent(new Event('input', { bubbles: true }));
              document.querySelector('.popover-marca .btn-salvar').click();
            });""", *MARCADAS)
        wait_for(lambda: self.k.js("return [...document.querySelectorAll('#shell .code-line.marca-gutter')]"
                                   ".map(l => Number(l.dataset.ln))") == list(MARCADAS),
                 timeout=30, what="the mark in the gutter")
        return self.k.driver.execute_async_script(AJUDA + """
            const done = arguments[arguments.length - 1];
            Promise.all([__klModulo('folding.js'), __klModulo('primeira-tela.js')]).then(async ([dobras, primeira]) => {
              if (!linha(arguments[0]).classList.contains('folded')) dobras.toggleFold(linha(arguments[0]));
              await assentar(primeira);
              sc.scrollTo({ top: sc.scrollTop + onde(arguments[1]) - 3, behavior: 'instant' });
              await assentar(primeira);
              done(estadoDaVista());
            }, (e) => done(String(e)));""", DOBRA, NO_TOPO)

    def ida_e_volta(self, soltar):
        """To the short tab and back, the long one's kept copy dropped on
        the way or not; answers the view at the first frame and settled."""
        return self.k.driver.execute_async_script(AJUDA + """
            const done = arguments[arguments.length - 1];
            const soltar = arguments[0];
            Promise.all([__klModulo('abas.js'), __klModulo('estado.js'), __klModulo('primeira-tela.js')])
                .then(async ([abas, estado, primeira]) => {
              const aba = (n) => estado.tabs.find((t) => t.name === n);
              abas.activateTabById(aba('curto.txt').id);
              await assentar(primeira);
              if (soltar) estado.invalidarRenderCache(aba('longo.py'));
              abas.activateTabById(aba('longo.py').id);
              await quadros();
              const primeiro = { topo: Math.round(sc.scrollTop), ondeNoTopo: onde(arguments[1]) };
              await assentar(primeira);
              done([primeiro, estadoDaVista()]);
            }, (e) => done(String(e)));""", soltar, NO_TOPO)

    def test_a_long_tab_comes_back_with_its_folds_marks_and_place(self):
        antes = self.preparar_longo()
        self.assertIsInstance(antes, dict, antes)
        self.assertEqual(antes["dobradas"], [DOBRA])
        self.assertTrue(antes["escondida"])
        self.assertEqual(antes["marcas"], list(MARCADAS))
        self.assertLess(abs(antes["ondeNoTopo"]), 8)
        for soltar in (False, True):
            with self.subTest(dropped=soltar):
                primeiro, depois = self.ida_e_volta(soltar)
                self.assertAlmostEqual(primeiro["topo"], antes["topo"], delta=1)
                self.assertAlmostEqual(primeiro["ondeNoTopo"], antes["ondeNoTopo"], delta=1)
                self.assertAlmostEqual(depois["topo"], antes["topo"], delta=1)
                self.assertAlmostEqual(depois["ondeNoTopo"], antes["ondeNoTopo"], delta=1)
                self.assertEqual(depois["dobradas"], [DOBRA])
                self.assertTrue(depois["escondida"])
                self.assertEqual(depois["marcas"], list(MARCADAS))

    def test_find_and_folding_work_on_a_tab_brought_back(self):
        self.assertEqual(self.mostrar("longo.py"), "longo.py")
        self.assertEqual(self.mostrar("curto.txt"), "curto.txt")
        self.assertEqual(self.mostrar("longo.py"), "longo.py")
        r = self.k.driver.execute_async_script(AJUDA + """
            const done = arguments[arguments.length - 1];
            Promise.all([__klModulo('find.js'), __klModulo('folding.js'), __klModulo('primeira-tela.js')])
                .then(async ([busca, dobras, primeira]) => {
              busca.openFind();
              busca.runSearch('agulha_unica');
              await assentar(primeira);
              const achou = busca.haOcorrencias();
              busca.closeFind();
              // A block of its upper part (line 29 opens the fifth block).
              const l = linha(29);
              dobras.toggleFold(l);
              const dobrou = linha(31).classList.contains('fold-hidden');
              dobras.toggleFold(l);
              done([achou, dobrou, linha(31).classList.contains('fold-hidden')]);
            }, (e) => done(String(e)));""")
        self.assertEqual(r, [True, True, False])


if __name__ == "__main__":
    unittest.main()
