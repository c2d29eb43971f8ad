"""The find bar on the real program, driven with real keys: the buffer of a
tab in edit mode searched like the reading view, and every hit of a long
document brought into view, whatever way the document is laid out."""
import json
import os
import shutil
import tempfile
import unittest

from harness import Kelvaro, allow_editing, focus_window, holds, wait_for, xdo


def contagem(k):
    return k.js("return document.getElementById('findCount').textContent")


class FindTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kl-busca-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.k = None

    def start(self, name):
        self.k = Kelvaro(args=[name], cwd=self.work, lang="en")
        self.addCleanup(self.k.close)
        wait_for(lambda: self.k.js("return document.querySelectorAll('#tabbar .tab').length") == 1,
                 timeout=15, what="the tab")
        self.xwin = wait_for(lambda: (lambda w: w[0] if len(w) == 1 else None)(self.k.windows("Kelvaro$")),
                             what="the main X window")
        return self.k

    def press(self, *keys):
        focus_window(self.xwin)
        xdo("key", "--window", self.xwin, "--clearmodifiers", "--delay", "60", *keys)

    def type_text(self, text):
        xdo("type", "--window", self.xwin, "--delay", "40", text)

    def search(self, term):
        """Ctrl+F, the field's text replaced by `term` typed."""
        self.press("ctrl+f")
        wait_for(lambda: self.k.js("return document.activeElement && document.activeElement.id") == "findInput",
                 what="the find field focused")
        self.press("ctrl+a")
        self.type_text(term)
        wait_for(lambda: self.k.js("return document.getElementById('findInput').value") == term,
                 timeout=30, what=f"{term!r} typed")

    # ------------------------------------------------------------ edit mode

    def editor(self, script):
        return self.k.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            __klModulo('estado.js').then((t) => {
              const ed = t.activeTab && t.activeTab.editor;
              if (!ed) { done(null); return; }
              const v = ed.view;
              %s
            }).catch((e) => done({ erro: String(e) }));""" % script)

    def selection(self):
        return self.editor("const s = v.state.selection.main; done([s.from, s.to]);")

    def selection_in_view(self):
        return self.editor("""
            const s = v.state.selection.main;
            const c = v.coordsAtPos(s.from);
            const q = document.getElementById('scroller').getBoundingClientRect();
            done(!!c && c.top >= q.top && c.bottom <= q.bottom);""")

    def test_find_in_edit_mode_searches_the_buffer_and_selects_each_hit(self):
        linhas = [f"line {i}" for i in range(1, 601)]
        linhas[1] = "the alpha comes first"
        linhas[499] = "then Alpha again, far below"
        texto = "\n".join(linhas) + "\n"
        with open(os.path.join(self.work, "notes.txt"), "w") as f:
            f.write(texto)
        k = self.start("notes.txt")
        inicio1 = texto.index("alpha")
        inicio2 = texto.index("Alpha")

        # Reading: the rendered view is searched.
        self.search("alpha")
        wait_for(lambda: contagem(k) == "1/2", what="two hits while reading")
        self.press("Escape")
        wait_for(lambda: k.js("return document.getElementById('findbar').hidden"), what="the bar closed")

        wait_for(lambda: k.js("const b = document.getElementById('editBtn'); return b && b.textContent"),
                 what="the Edit button")
        k.js("document.getElementById('editBtn').click()")
        allow_editing(k)
        wait_for(lambda: k.js("return !!document.querySelector('#shell .cm-editor .cm-content')"),
                 what="the editor")
        wait_for(lambda: k.js("return !!document.activeElement && !!document.activeElement.closest('.cm-content')"),
                 what="the editor focused")

        # Editing: the same keys search the buffer, and the editor's
        # selection follows the current hit, case folded as in reading.
        self.search("alpha")
        wait_for(lambda: contagem(k) == "1/2", what="two hits in the buffer")
        self.assertEqual(self.selection(), [inicio1, inicio1 + 5])
        self.assertEqual(k.js("return [...document.querySelectorAll('#findDocList .find-hit-sub')]"
                              ".map(e => e.textContent)"), ["line 2", "line 500"])
        self.assertEqual(k.js("return document.querySelector('#findDocList .find-hit-text').textContent"),
                         "the alpha comes first")
        self.press("Return")
        wait_for(lambda: contagem(k) == "2/2", what="Enter to the second hit")
        self.assertEqual(self.selection(), [inicio2, inicio2 + 5])
        wait_for(lambda: self.selection_in_view(), timeout=5, what="the second hit scrolled into view")
        self.press("shift+Return")
        wait_for(lambda: contagem(k) == "1/2", what="Shift+Enter back to the first")
        self.assertEqual(self.selection(), [inicio1, inicio1 + 5])
        wait_for(lambda: self.selection_in_view(), timeout=5, what="the first hit scrolled into view")
        # The field keeps the keyboard: Enter never reached the buffer.
        self.assertEqual(k.js("return document.activeElement.id"), "findInput")

        # A change to the buffer after the search is searched too: the next
        # hit is the one after the caret in the text as it is now.
        self.editor("""
            v.dispatch({ changes: { from: v.state.doc.length, insert: 'alpha at the end\\n' } });
            done(true);""")
        self.press("Return")
        wait_for(lambda: contagem(k) == "2/3", what="the buffer searched again")
        self.assertEqual(self.selection(), [inicio2, inicio2 + 5])
        self.press("Return")
        wait_for(lambda: contagem(k) == "3/3", what="the hit typed after the search")
        fim = len(texto)
        self.assertEqual(self.selection(), [fim, fim + 5])

        # ":N" puts the caret at the start of line N of the buffer.
        self.press("ctrl+a")
        self.type_text(":400")
        wait_for(lambda: k.js("return document.getElementById('findInput').value") == ":400", what=":400 typed")
        self.press("Return")
        inicio400 = len("\n".join(linhas[:399])) + 1
        wait_for(lambda: self.selection() == [inicio400, inicio400], what="the caret on line 400")
        wait_for(lambda: self.selection_in_view(), timeout=5, what="line 400 scrolled into view")

        # Esc closes the bar and gives the keyboard back to the editor.
        self.press("Escape")
        wait_for(lambda: k.js("return document.getElementById('findbar').hidden"), what="the bar closed")
        self.assertTrue(k.js("return !!document.activeElement.closest('.cm-content')"))
        self.assertTrue(k.js("return !!document.querySelector('#shell .cm-editor')"), "the editor stays")

    # ----------------------------------------------------------- long JSON

    def current_hit(self):
        """The text of the hit the bar points at, and whether it lies inside
        the document area's view."""
        return self.k.js("""
            const h = CSS.highlights.get('kl-hit-current');
            const r = h && [...h][0];
            if (!r) return [null, false];
            const b = r.getBoundingClientRect();
            const q = document.getElementById('scroller').getBoundingClientRect();
            return [r.toString(), b.height > 0 && b.top >= q.top && b.bottom <= q.bottom];""")

    def test_every_hit_in_a_long_reindented_json_comes_into_view(self):
        # Minified, about 300 KB; re-indented, 27,051 lines: past the count
        # above which a document is shown without line numbers, in blocks of
        # lines laid out only near the screen.
        alvos = (1500, 30, 1100, 700, 1590, 5, 900, 250, 1300, 600, 50, 1450)
        registros = []
        for i in range(1591):
            nota = "texto de preenchimento " * (1 + i % 4)
            # Each searched word is the only "q" of the document, so the
            # search on each key typed stays short.
            registros.append({
                "id": i,
                "nome": f"item-{i:05d}",
                "ativo": i % 3 == 0,
                "peso": round(i * 1.37, 2),
                "cor": ["vermelho", "verde", "azul"][i % 3],
                "tags": [f"t{i % 7}", f"g{i % 11}", "comum"],
                "local": {"lat": round(-23.5 + i / 1000, 4), "lon": round(-46.6 + i / 1000, 4)},
                "nota": nota + (f"q{i:04d}" if i in alvos else ""),
            })
        with open(os.path.join(self.work, "dados.json"), "w") as f:
            f.write(json.dumps({"registros": registros}, separators=(",", ":")))
        k = self.start("dados.json")
        wait_for(lambda: k.js("return !!document.querySelector('#shell .render.json.plain .plain-block')"),
                 timeout=20, what="the JSON shown re-indented without line numbers")
        k.js("document.getElementById('scroller').focus()")
        # The view starts at the end of the document.
        self.press("ctrl+End")
        # Blocks laid out as the view passes them change the document's
        # height, so under load the end can move once more after the key:
        # it is followed until it holds (the point here is find, not the key).
        wait_for(lambda: k.js("const s = document.getElementById('scroller');"
                              "const fim = s.scrollTop > 0 && s.scrollTop + s.clientHeight >= s.scrollHeight - 2;"
                              "if (!fim) s.scrollTop = s.scrollHeight;"
                              "return fim"),
                 what="the view at the end")
        for n in alvos:
            termo = f"q{n:04d}"
            self.search(termo)
            # The count of the term before may still stand while the last
            # keys wait for the search: the hit itself tells them apart.
            wait_for(lambda: contagem(k) == "1/1" and self.current_hit()[0] == termo, what=f"{termo} found")
            wait_for(lambda: self.current_hit()[1], timeout=2, what=f"{termo} in view")
            holds(lambda: self.current_hit() == [termo, True], 0.5, what=f"{termo} in view")


if __name__ == "__main__":
    unittest.main()
