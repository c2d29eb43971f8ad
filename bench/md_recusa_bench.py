#!/usr/bin/env python3
"""Markdown that would hold the page, in the real web view: for each hostile
document the time from the view's render to its laid-out source with the
warning, and for the worst documents still formatted (each just inside one
of the judge's budgets) the time to the laid-out, fully revealed document.
Then, for the documents that held the page in the highlighter's Markdown
grammar or in the lexer's strikethrough, the worst gap between two animation
frames while each one's tab opens from disk, until its screen has settled.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/md_recusa_bench.py build/kelvaro

Prints one line per document: its size, the view's time (first, and best
of the next ones) and its warning, if any; then one line per opened
document: its size, the worst frame gap of each opening. With
KELVARO_BENCH_SMOKE=1: the smallest refused and the smallest formatted
document, once each, and the smallest opened one.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

from harness import Kelvaro, wait_for  # noqa: E402
from test_documentos_hostis import ABRIR_E_MEDIR, LINKS  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
RODADAS = 1 if FUMACA else 3


def tabela(colunas, linhas):
    return "|" + "h|" * colunas + "\n|" + "-|" * colunas + "\n" + ("|" + "c|" * colunas + "\n") * linhas


def escada(fundo):
    return "".join("  " * i + "- item\n" for i in range(fundo))


DOCUMENTOS = [
    # Refused.
    ("enfase-9k.md", "*a " * 3000 + "\n"),
    ("enfase-5-linhas.md", ("*a " * 600 + "\n") * 5),
    ("enfase-180k.md", ("*a " * 3000 + "\n") * 20),
    ("sublinhado-180k.md", ("_a " * 3000 + "\n") * 20),
    ("tabela-300x300.md", tabela(300, 300)),
    ("listas-95x50.md", escada(95) * 50),
    # Formatted: the worst of each kind the judge lets through.
    ("enfase-no-limite.md", "*a " * 999 + "\n"),
    ("tabela-no-limite.md", tabela(10, 499)),
    ("listas-no-limite.md", escada(95) * 10),
]
# Opened from disk, each with the worst gap between frames: the highlighter's
# Markdown grammar on open links (in a code block, then in refused sources),
# and refused sources dense in strikethrough, emphasis and tags.
ABERTOS = [
    ("bloco-markdown.md", "# Hostile block\n\n```markdown\n" + LINKS + "\n```\n"),
    ("links-88k.md", (LINKS + "\n") * 5),
    ("links-352k.md", (LINKS + "\n") * 20),
    ("tachado-234k.md", ("~~a " * 3000 + "\n") * 20),
    ("enfase-abertas-180k.md", ("*a " * 3000 + "\n") * 20),
    ("enfase-linhas-59k.md", "*a\n" * 20000),
    ("tags-180k.md", ("<a " * 3000 + "\n") * 20),
]
if FUMACA:
    DOCUMENTOS = [d for d in DOCUMENTOS if d[0] in ("enfase-9k.md", "enfase-no-limite.md")]
    ABERTOS = [min(ABERTOS, key=lambda d: len(d[1]))]

MEDIR = """
const done = arguments[arguments.length - 1];
const nome = arguments[0], rodadas = arguments[1];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js'), __klModulo('doc-view.js'), __klModulo('primeira-tela.js')])
    .then(([estado, abas, vista, primeira]) => {
  const aba = estado.tabs.find(t => t.name === nome);
  if (!aba) return done({ erro: 'no tab ' + nome });
  abas.activateTab(aba, true);
  const tempos = [];
  for (let i = 0; i < rodadas; i++) {
    const t = performance.now();
    vista.renderDoc();
    primeira.revelarTudo();
    void document.getElementById('shell').offsetHeight;
    tempos.push(performance.now() - t);
  }
  done({ tempos, aviso: (document.querySelector('#shell .doc-warn') || {}).textContent || '',
         formatado: !!document.querySelector('#shell .render.md') });
}).catch(e => done({ erro: String(e && e.stack || e) }));
"""


def main():
    trabalho = tempfile.mkdtemp(prefix="kl-bench-md-")
    for nome, texto in DOCUMENTOS + ABERTOS:
        with open(os.path.join(trabalho, nome), "w") as f:
            f.write(texto)
    nomes = [nome for nome, _ in DOCUMENTOS]
    falhas = 0
    # The folder too: the documents measured as they open are read from it.
    k = Kelvaro(args=[trabalho] + nomes, cwd=trabalho)
    try:
        k.driver.set_script_timeout(600)
        wait_for(lambda: k.driver.execute_async_script(
            "const d = arguments[arguments.length - 1];"
            "__klModulo('estado.js').then(m => d(m.tabs.length === arguments[1] && !!m.currentDoc"
            " && m.currentDoc.name === arguments[0]))", nomes[-1], len(nomes)), timeout=300, what="every file open")
        for nome, texto in DOCUMENTOS:
            r = k.driver.execute_async_script(MEDIR, nome, RODADAS)
            if "erro" in r:
                print(nome, r["erro"])
                falhas += 1
                continue
            t = r["tempos"]
            estado = "formatted" if r["formatado"] else "source"
            print(f"{nome:22s} {len(texto) / 1024:6.0f} KB  {estado:9s} first {t[0]:8.1f} ms, best of next {min(t[1:] or t):8.1f} ms"
                  f"   {r['aviso']}", flush=True)
        for nome, texto in ABERTOS:
            lacunas = []
            for _ in range(RODADAS):
                r = k.driver.execute_async_script(ABRIR_E_MEDIR, os.path.join(trabalho, nome), nome)
                if "erro" in r or not r["pronto"]:
                    print(nome, r)
                    falhas += 1
                    break
                lacunas.append(r["pior"])
            else:
                print(f"{nome:22s} {len(texto) / 1024:6.0f} KB  opened, worst frame gap "
                      + ", ".join(f"{g} ms" for g in lacunas), flush=True)
    finally:
        k.close()
        shutil.rmtree(trabalho, ignore_errors=True)
    if falhas:
        sys.exit("refused Markdown benchmark: %d document(s) failed" % falhas)


if __name__ == "__main__":
    main()
