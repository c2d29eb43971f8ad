"""The runner's own check that every test written is a test collected: a name
defined twice in one file hides the first definition from the loader."""
import os
import tempfile
import textwrap
import unittest

from run import encobertos_em, testes_encobertos


class HiddenTestsTest(unittest.TestCase):
    def test_a_name_defined_twice_is_reported_with_its_lines(self):
        casos = [
            ("a second class of the same name", """
                class A(unittest.TestCase):
                    def test_um(self): pass
                class B(unittest.TestCase):
                    def test_dois(self): pass
                class A(unittest.TestCase):
                    def test_tres(self): pass
                """, ["t.py: class A is defined 2 times (lines 2, 6); only the last one runs"]),
            ("a second method of one class", """
                class A(unittest.TestCase):
                    def test_um(self): pass
                    def test_dois(self): pass
                    async def test_um(self): pass
                """, ["t.py: method A.test_um is defined 2 times (lines 3, 5); only the last one runs"]),
            ("the same method name in two classes is two tests", """
                class A(unittest.TestCase):
                    def test_um(self): pass
                class B(unittest.TestCase):
                    def test_um(self): pass
                """, []),
            ("a name redefined inside a method is not a test", """
                class A(unittest.TestCase):
                    def test_um(self):
                        def passo(): pass
                        def passo(): pass
                """, []),
        ]
        with tempfile.TemporaryDirectory() as pasta:
            caminho = os.path.join(pasta, "t.py")
            for nome, fonte, esperado in casos:
                with open(caminho, "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(fonte))
                self.assertEqual(testes_encobertos(caminho), esperado, nome)

    def test_only_files_of_the_pattern_are_read(self):
        with tempfile.TemporaryDirectory() as pasta:
            duplicada = "class A:\n    pass\nclass A:\n    pass\n"
            for arquivo in ("test_x.py", "apoio.py", "test_y.txt"):
                with open(os.path.join(pasta, arquivo), "w", encoding="utf-8") as f:
                    f.write(duplicada)
            achados = encobertos_em(pasta, "test_*.py")
            self.assertEqual(len(achados), 1)
            self.assertTrue(achados[0].startswith("test_x.py: class A"))


if __name__ == "__main__":
    unittest.main()
