"""Reading files the user pointed at, through the real bridge."""
import os
import random
import shutil
import tempfile
import unittest

from harness import Kelvaro


class ReadingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kl-work-")
        with open(os.path.join(cls.work, "a.txt"), "wb") as f:
            f.write("alfa\r\nbeta é\n".encode("utf-8"))
        # Large enough to travel through the page's scheme, not the reply.
        cls.big = "linha de texto comprida o bastante\n" * 80000
        with open(os.path.join(cls.work, "grande.txt"), "w") as f:
            f.write(cls.big)
        with open(os.path.join(cls.work, "latin1.txt"), "wb") as f:
            f.write("Olá, coração — ação\n".encode("cp1252") * 20)
        # Large answers travel packed; these exercise the page's unpacking:
        # characters of several bytes cut anywhere by the packer's blocks, long
        # runs (copies that overlap what they write), repeats from far back,
        # and text that does not pack at all.
        r = random.Random(5)
        pedacos = ["ação ✓ 😀 日本語 ", "linha ", "\t\"aspas\" \\ ", "x" * 40]
        cls.grandes = {
            "multibyte.txt": "".join(r.choice(pedacos) + str(r.randrange(1000)) + "\n" for _ in range(60000)),
            "repetido.txt": "a" * 700000 + "\n" + "ab" * 300000,
            "longe.txt": "".join((lambda b: b + b[1000:] + b)("".join(chr(33 + r.randrange(90)) for _ in range(65500)))
                                 for _ in range(4)),
            "aleatorio.txt": "".join(chr(33 + r.randrange(90)) for _ in range(300000)),
        }
        for nome, texto in cls.grandes.items():
            with open(os.path.join(cls.work, nome), "w", encoding="utf-8") as f:
                f.write(texto)
        cls.k = Kelvaro(args=["a.txt", "grande.txt", "latin1.txt", *cls.grandes], cwd=cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.k.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_payload_of_an_allowed_file(self):
        status, p = self.k.invoke("kl_read_file", {"path": os.path.join(self.work, "a.txt")})
        self.assertEqual(status, "ok", p)
        # Field order as the page sees it (the driver does not keep it).
        keys = self.k.driver.execute_async_script(
            """
            const done = arguments[arguments.length - 1];
            window.__VITRAL__.core.invoke("kl_read_file", { path: arguments[0] })
              .then(p => done(Object.keys(p)), e => done(String(e)));
            """, os.path.join(self.work, "a.txt"))
        self.assertEqual(keys, ["name", "path", "text", "size", "modified", "encoding", "hash", "repo_root", "bom",
                                "eol", "eol_contagem", "decode_perda", "escrita_negada", "sensivel"])
        self.assertEqual(p["name"], "a.txt")
        self.assertEqual(p["text"], "alfa\r\nbeta é\n")
        self.assertEqual(p["encoding"], "UTF-8")

    def test_large_file_arrives_whole(self):
        status, p = self.k.invoke("kl_read_file", {"path": os.path.join(self.work, "grande.txt")})
        self.assertEqual(status, "ok")
        self.assertEqual(len(p["text"]), len(self.big))
        self.assertEqual(p["text"], self.big)

    def test_large_answers_arrive_whole(self):
        for nome, texto in self.grandes.items():
            with self.subTest(nome):
                status, p = self.k.invoke("kl_read_file", {"path": os.path.join(self.work, nome)})
                self.assertEqual(status, "ok", str(p)[:200])
                self.assertEqual(len(p["text"]), len(texto))
                self.assertTrue(p["text"] == texto)

    def test_legacy_encoding_is_decoded(self):
        status, p = self.k.invoke("kl_read_file", {"path": os.path.join(self.work, "latin1.txt")})
        self.assertEqual(status, "ok")
        self.assertTrue(p["text"].startswith("Olá, coração — ação\n"), p["text"][:40])
        self.assertEqual(p["encoding"], "windows-1252")

    def test_outside_the_allowed_roots_is_refused(self):
        status, e = self.k.invoke("kl_read_file", {"path": "/etc/hostname"})
        self.assertEqual(status, "err")
        self.assertEqual(e["codigo"], "cerca")


if __name__ == "__main__":
    unittest.main()
