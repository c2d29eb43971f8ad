"""File names that are not valid UTF-8: the tree lists each as its own entry
that cannot be opened, and opening one, from the tree or from the command
line, tells why instead of claiming the file moved."""
import os
import shlex
import shutil
import tempfile
import unittest

import harness
from harness import Kelvaro, wait_for

RECUSA = "The name “bad\ufffd.txt” is not valid UTF-8: Kelvaro cannot open it."


class NotUtf8NamesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-nomes-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.pasta = os.path.join(self.work, "pasta")
        os.makedirs(self.pasta)
        for nome in (b"bad\xff.txt", b"bad\xfe.txt"):
            with open(os.path.join(os.fsencode(self.pasta), nome), "wb") as f:
                f.write(b"conteudo\n")
        with open(os.path.join(self.pasta, "ok.txt"), "w") as f:
            f.write("ok\n")
        self.k = Kelvaro(args=[self.pasta], cwd=self.work, lang="en")
        self.addCleanup(self.k.close)

    def rows(self):
        return self.k.js("return [...document.querySelectorAll('#treeBody .tree-item')].slice(1)"
                         ".map(e => [e.dataset.path, e.querySelector('.tree-name').textContent,"
                         " e.classList.contains('ilegivel'), e.title])")

    def note(self):
        return self.k.js("const n = document.getElementById('klNote'); return n && n.textContent")

    def test_two_entries_and_a_click_tells_why(self):
        wait_for(lambda: len(self.rows()) == 3, what="the folder's three entries")
        rows = self.rows()
        self.assertEqual([r[1] for r in rows], ["bad\ufffd.txt", "bad\ufffd.txt", "ok.txt"])
        self.assertEqual(len({r[0] for r in rows}), 3, rows)
        for _, _, ilegivel, title in rows[:2]:
            self.assertTrue(ilegivel)
            self.assertEqual(title, "This name is not valid UTF-8: Kelvaro cannot open it.")
        self.k.js("document.querySelectorAll('#treeBody .tree-item.ilegivel')[1].click()")
        wait_for(lambda: self.note() == RECUSA, what="the note on the clicked entry")
        self.assertEqual(self.k.js("return document.querySelectorAll('#tabbar .tab').length"), 0)


class CommandLineTest(unittest.TestCase):
    def test_a_file_named_on_the_command_line_shows_the_refusal(self):
        # WebDriver passes its arguments as JSON text, which cannot hold the
        # byte: a script in front of the program adds it.
        work = tempfile.mkdtemp(prefix="kl-nomes-")
        try:
            with open(os.path.join(os.fsencode(work), b"bad\xff.txt"), "wb") as f:
                f.write(b"conteudo\n")
            script = os.path.join(work, "kelvaro")
            with open(script, "w") as f:
                f.write(f"#!/bin/sh\nexec {shlex.quote(harness.BINARY)} \"$@\" \"$(printf 'bad\\377.txt')\"\n")
            os.chmod(script, 0o755)
            real, harness.BINARY = harness.BINARY, script
            try:
                k = Kelvaro(cwd=work, lang="en")
            finally:
                harness.BINARY = real
            try:
                note = lambda: k.js("const n = document.getElementById('klNote'); return n && n.textContent")
                wait_for(lambda: note() == RECUSA, what="the refusal note")
                self.assertTrue(k.js("return document.getElementById('klNote').classList.contains('is-erro')"))
                self.assertEqual(k.js("return document.querySelectorAll('#tabbar .tab').length"), 0)
            finally:
                k.close()
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
