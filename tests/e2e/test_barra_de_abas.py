"""A crowded tab bar in the real program: every name stays readable and the
strip scrolls behind its arrows."""
import os
import shutil
import tempfile
import unittest

from harness import Kelvaro, wait_for


class CrowdedTabBarTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-barra-")
        self.paths = []
        for i in range(1, 31):
            p = os.path.join(self.work, f"f{i:02}.txt")
            with open(p, "w", encoding="utf-8") as f:
                f.write(f"file {i}\n")
            self.paths.append(p)
        self.k = Kelvaro(args=self.paths)

    def tearDown(self):
        self.k.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_thirty_tabs_keep_their_names_and_the_strip_scrolls(self):
        k = self.k
        wait_for(lambda: k.js("return document.querySelectorAll('#tabbar .tab').length") == 30,
                 timeout=20, what="thirty tabs")
        state = k.js("""
            const strip = document.getElementById('tabScroll');
            const names = [...document.querySelectorAll('#tabbar .tab-name')];
            return {
              cut: names.filter(n => n.scrollWidth > n.clientWidth + 1).map(n => n.textContent),
              narrowest: Math.min(...names.map(n => n.getBoundingClientRect().width)),
              overflows: strip.scrollWidth > strip.clientWidth + 1,
              arrows: ['tabPrev', 'tabNext'].map(id => !document.getElementById(id).hidden),
            };""")
        self.assertEqual(state["cut"], [])
        self.assertGreater(state["narrowest"], 10)
        self.assertTrue(state["overflows"])
        self.assertEqual(state["arrows"], [True, True])


if __name__ == "__main__":
    unittest.main()
