"""With an English interface, the texts the host sends to the page are in English."""
import os
import shutil
import tempfile
import unittest

from harness import Kelvaro, wait_for


class HostTextsInEnglishTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-idioma-")
        with open(os.path.join(cls.work, "some.txt"), "w") as f:
            f.write("alpha\n")
        with open(os.path.join(cls.work, "big.log"), "w") as f:
            f.truncate(39321600)  # 37.5 MB, sparse
        # The file that cannot be read opens no tab: its refusal takes the view.
        cls.k = Kelvaro(args=["some.txt", "big.log"], cwd=cls.work, lang="en")
        wait_for(lambda: cls.k.js("return document.querySelectorAll('#tabbar .tab').length") == 1,
                 timeout=15, what="the tab")

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def show(self, name):
        self.k.js("""
            const t = [...document.querySelectorAll('#tabbar .tab')]
              .find(e => e.querySelector('.tab-name').textContent === arguments[0]);
            t.click();""", name)

    def test_1_a_file_too_large_is_refused_in_english(self):
        texto = wait_for(lambda: self.k.js(
            "const s = document.getElementById('shell').textContent;"
            "return s.includes('37.5 MB') && s"), what="the refusal")
        self.assertIn("File too large (37.5 MB). Limit: 25 MB.", texto)
        self.assertNotIn("grande demais", texto)

    def test_2_a_deleted_file_is_reported_in_english(self):
        self.show("some.txt")
        os.remove(os.path.join(self.work, "some.txt"))
        nota = wait_for(lambda: self.k.js(
            "const n = document.getElementById('klNote'); return n && n.textContent.includes('some.txt') && n.textContent"),
            what="the note")
        self.assertEqual(nota, "some.txt is no longer there: it was moved, renamed or deleted.")

    def test_host_refusals_of_commands_are_in_english(self):
        self.assertEqual(self.k.invoke("kl_read_file", {"path": "/etc/hostname"}),
                         ("err", {"codigo": "cerca", "mensagem": "Outside what you opened: Kelvaro only reads "
                                  "files and folders you pointed it to yourself.", "pasta": None}))
        self.assertEqual(self.k.invoke("kl_open_external", {"url": "file:///etc/passwd"}),
                         ("err", "Only http and https are opened in the browser."))


if __name__ == "__main__":
    unittest.main()
