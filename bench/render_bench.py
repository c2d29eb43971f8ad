#!/usr/bin/env python3
"""Rendering in the real web view: each document from its text to the
inserted, laid-out document area, as the document view draws it.

    NO_AT_BRIDGE=1 xvfb-run -a python3 bench/render_bench.py build/kelvaro [INPUTS_DIR]

INPUTS_DIR holds the inputs of bench/entradas.py (the Markdown of 1 MiB, the
C++ file of 10,000 lines and the log of 25 MiB), written afresh when it is not
given; the JSON file of 5 MiB is written here. Prints one line per document:
the first render (cold) and the best of the next ones, in milliseconds, and
for Markdown the share of lexing, rendering with sanitising, and insertion.
With KELVARO_BENCH_SMOKE=1 only a Markdown document of 128 KiB, once.
"""
import json
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
os.environ.setdefault("KELVARO_BINARY", os.path.abspath(sys.argv[1]))

from harness import Kelvaro, wait_for  # noqa: E402
import entradas  # noqa: E402

FUMACA = os.environ.get("KELVARO_BENCH_SMOKE") == "1"
RODADAS = 1 if FUMACA else 3
MD = "doc-128kib.md" if FUMACA else "doc-1mib.md"


def json_de_5mib(caminho):
    """Just under 5 MiB, laid out with two-space indents as the JSON view lays
    it out: minified, the same data re-indents past the view's 5 MiB ceiling
    and would only measure the fallback to plain text."""
    r = random.Random(5)
    itens = []
    tamanho = 2
    while True:
        item = {"id": r.randrange(10 ** 12), "nome": "item %d" % r.randrange(10 ** 6),
                "valor": r.random() * 1000, "ativo": r.random() < 0.5,
                "tags": ["t%d" % r.randrange(100) for _ in range(r.randrange(4))],
                "filho": {"a": r.randrange(1000), "b": None}}
        texto = json.dumps([item], indent=2)[2:-2]
        if tamanho + len(texto) + 2 > 5 * 1024 * 1024:
            break
        itens.append(texto)
        tamanho += len(texto) + 2
    with open(caminho, "w") as f:
        f.write("[\n" + ",\n".join(itens) + "\n]")


MEDIR = """
const done = arguments[arguments.length - 1];
const nome = arguments[0], rodadas = arguments[1];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js'), __klModulo('doc-view.js'), __klModulo('render-source.js'), __klModulo('render-md.js'),
             __klModulo('primeira-tela.js')])
    .then(([estado, abas, vista, rs, md, primeira]) => {
  const aba = estado.tabs.find(t => t.name === nome);
  if (!aba) return done({ erro: 'no tab ' + nome });
  abas.activateTab(aba, true);
  // The renderer alone: from the text to the markup string, or to the
  // sanitised fragment with its passes for Markdown.
  const renderizador = () => aba.kind === 'markdown' ? md.renderMarkdown(aba.text, null)
    : aba.kind === 'json' ? rs.renderJson(aba.text) : aba.kind === 'code' ? rs.renderCode(aba.text, aba.lang)
    : rs.renderText(aba.text);
  const js = [];
  for (let i = 0; i < 3; i++) { const t = performance.now(); renderizador(); js.push(performance.now() - t); }
  // A long source's renderer highlights its first screen only; the whole
  // text is highlighted and numbered when the rest joins the layout.
  const inteiro = [];
  if (aba.kind === 'code') {
    for (let i = 0; i < 3; i++) {
      const t = performance.now();
      rs.linhasNumeradas(rs.highlightBlock(aba.text, aba.lang), new Map());
      inteiro.push(performance.now() - t);
    }
  }
  // The first screen (a long document lays out its lower part after the
  // first frame) and the whole document once that part has joined.
  const tempos = [];
  const telas = [];
  for (let i = 0; i < rodadas; i++) {
    const t = performance.now();
    vista.renderDoc();
    void document.getElementById('shell').offsetHeight;
    telas.push(performance.now() - t);
    primeira.revelarTudo();
    void document.getElementById('shell').offsetHeight;
    tempos.push(performance.now() - t);
  }
  done({ tempos, telas, js, inteiro, avisos: (document.querySelector('#shell .doc-warn') || {}).textContent || '',
         linhas: document.querySelectorAll('#shell .code-line').length });
}).catch(e => done({ erro: String(e && e.stack || e) }));
"""

FASES_MD = """
const done = arguments[arguments.length - 1];
const nome = arguments[0];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js'), __klModulo('md-lexico.js')]).then(([estado, abas, lexico]) => {
  const aba = estado.tabs.find(t => t.name === nome);
  const m = lexico.criarMarked(window.marked);
  const fases = [];
  for (let i = 0; i < 3; i++) {
    const t0 = performance.now();
    const tokens = lexico.lexar(m, aba.text.replace(/\\r\\n?/g, '\\n'));
    const t1 = performance.now();
    const html = m.parser(tokens);
    const t2 = performance.now();
    const frag = DOMPurify.sanitize(html, { ALLOW_DATA_ATTR: false, FORBID_ATTR: ['style'], FORBID_TAGS: ['style'],
                                             RETURN_DOM_FRAGMENT: true });
    const t3 = performance.now();
    fases.push({ lex: t1 - t0, parse: t2 - t1, purify: t3 - t2 });
  }
  done(fases);
}).catch(e => done([{ lex: NaN, parse: NaN, purify: NaN, erro: String(e) }]));
"""

# The whole view step by step, as renderDoc runs it but with every line laid
# out at once (nothing left for after the first frame), each step timed with
# the layout it forces, to tell the renderer from insertion, layout and the
# passes.
FASES_VISTA = """
const done = arguments[arguments.length - 1];
const nome = arguments[0];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js'), __klModulo('render-source.js'), __klModulo('render-md.js'), __klModulo('folding.js'),
             __klModulo('copiar.js'), __klModulo('sumario.js'), __klModulo('documento-links.js'), __klModulo('md-codigo.js')])
    .then(([estado, abas, rs, md, dobras, copia, sumario, links, codigo]) => {
  const aba = estado.tabs.find(t => t.name === nome);
  abas.activateTab(aba, true);
  const shell = document.getElementById('shell');
  const f = {};
  let t = performance.now();
  const marca = (k) => { const a = performance.now(); f[k] = (f[k] || 0) + a - t; t = a; };
  const r = aba.kind === 'markdown' ? md.renderMarkdown(aba.text, null)
    : aba.kind === 'code' ? rs.renderCode(aba.text, aba.lang) : rs.renderText(aba.text);
  marca('render');
  shell.innerHTML = '';
  void shell.offsetHeight;
  t = performance.now();
  if (r.node) shell.append(r.node); else shell.insertAdjacentHTML('beforeend', r.html);
  marca('insert');
  if (typeof r.after === 'function') r.after(shell);
  marca('after');
  const plano = shell.querySelector('.render.plain');
  if (plano) rs.preencherTextoSimples(plano.querySelector('pre > code'), r.textoSimples);
  marca('insert');
  void shell.offsetHeight;
  marca('layout');
  if (!plano) codigo.markUrlsInCode(shell);
  marca('links');
  copia.addCopyButtons(shell);
  marca('copy');
  dobras.setupFolding(shell);
  marca('folding');
  void shell.offsetHeight;
  marca('layout2');
  links.sincronizarLinks();
  sumario.buildOutline();
  marca('outline');
  void shell.offsetHeight;
  marca('layout3');
  const p = new Promise(res => requestAnimationFrame(() => requestAnimationFrame(res)));
  p.then(() => { marca('frames'); done(f); });
}).catch(e => done({ erro: String(e && e.stack || e) }));
"""

# Scrolling the laid-out view: jumps through the document and the time until
# the frame after each is drawn, median and worst.
ROLAGEM = """
const done = arguments[arguments.length - 1];
const nome = arguments[0];
Promise.all([__klModulo('estado.js'), __klModulo('abas.js'), __klModulo('doc-view.js'), __klModulo('primeira-tela.js')]).then(async ([estado, abas, vista, primeira]) => {
  const aba = estado.tabs.find(t => t.name === nome);
  abas.activateTab(aba, true);
  vista.renderDoc();
  primeira.revelarTudo();
  void document.getElementById('shell').offsetHeight;
  const sc = document.getElementById('scroller');
  const quadro = () => new Promise(res => requestAnimationFrame(() => requestAnimationFrame(res)));
  sc.style.scrollBehavior = 'auto';
  await quadro();
  const tempos = [];
  const passos = 24;
  for (let i = 0; i <= passos; i++) {
    const t = performance.now();
    sc.scrollTop = (sc.scrollHeight - sc.clientHeight) * ((i * 7) % (passos + 1)) / passos;
    await quadro();
    tempos.push(performance.now() - t);
  }
  for (let i = 0; i < 40; i++) {
    const t = performance.now();
    sc.scrollTop += 120;
    await quadro();
    tempos.push(performance.now() - t);
  }
  sc.style.scrollBehavior = '';
  tempos.sort((a, b) => a - b);
  done({ mediana: tempos[tempos.length >> 1], pior: tempos[tempos.length - 1] });
}).catch(e => done({ erro: String(e && e.stack || e) }));
"""


def main():
    trabalho = tempfile.mkdtemp(prefix="kl-bench-")
    try:
        falhas = medir_tudo(trabalho)
    finally:
        shutil.rmtree(trabalho, ignore_errors=True)
    if falhas:
        sys.exit("rendering benchmark: %d script(s) failed" % falhas)


def medir_tudo(trabalho):
    grandes = [MD] if FUMACA else [MD, "src-10k.cpp", "log-25mib.log"]
    if len(sys.argv) > 2:
        for nome in grandes:
            os.symlink(os.path.join(os.path.abspath(sys.argv[2]), nome), os.path.join(trabalho, nome))
    else:
        entradas.escrever(trabalho, grandes)
    if FUMACA:
        nomes = grandes
    else:
        json_de_5mib(os.path.join(trabalho, "dados-5mib.json"))
        nomes = [MD, "src-10k.cpp", "dados-5mib.json", "log-25mib.log"]
    falhas = 0
    k = Kelvaro(args=nomes, cwd=trabalho)
    try:
        k.driver.set_script_timeout(120)
        wait_for(lambda: k.driver.execute_async_script(
            "const d = arguments[arguments.length - 1];"
            "__klModulo('estado.js').then(m => d(m.tabs.length === arguments[1] && !!m.currentDoc"
            " && m.currentDoc.name === arguments[0]))",
            nomes[-1], len(nomes)), timeout=300, what="every file open")
        for nome in nomes:
            r = k.driver.execute_async_script(MEDIR, nome, 1 if nome.endswith(".log") else RODADAS)
            if "erro" in r:
                print(nome, r["erro"])
                falhas += 1
                continue
            t = r["tempos"]
            f = r["telas"]
            print(f"{nome:18s} renderer alone: first {r['js'][0]:7.1f} ms, best {min(r['js']):7.1f} ms;   "
                  f"first screen laid out: first {f[0]:8.1f} ms" + (f", best of next {min(f[1:]):8.1f} ms" if len(f) > 1 else "") + ";   "
                  f"whole view with layout: first {t[0]:8.1f} ms" + (f", best of next {min(t[1:]):8.1f} ms" if len(t) > 1 else "")
                  + f";   lines {r['linhas']:6d}   {r['avisos']}")
            if r["inteiro"]:
                print(f"{'':18s} whole text highlighted and numbered: first {r['inteiro'][0]:7.1f} ms, best {min(r['inteiro']):7.1f} ms")
        for nome in [n for n in [MD, "src-10k.cpp", "log-25mib.log"] if n in nomes]:
            f = k.driver.execute_async_script(FASES_VISTA, nome)
            if "erro" in f:
                print(nome, f["erro"])
                falhas += 1
            else:
                print(f"{nome:18s} phases: " + ", ".join(f"{c} {v:.0f} ms" for c, v in f.items()))
            r = k.driver.execute_async_script(ROLAGEM, nome)
            if "erro" in r:
                print(nome, r["erro"])
                falhas += 1
            else:
                print(f"{nome:18s} scrolling: median frame {r['mediana']:.0f} ms, worst {r['pior']:.0f} ms")
        # How fast this machine lays out text at all, to read the figures by.
        base = k.js("""
            const shell = document.getElementById('shell');
            const html = Array.from({ length: 10000 }, (_, i) => '<div>line ' + i + ' of some text</div>').join('');
            shell.innerHTML = ''; void shell.offsetHeight;
            const t = performance.now(); shell.innerHTML = html; void shell.offsetHeight;
            return performance.now() - t;""")
        print(f"machine: 10,000 plain divs inserted and laid out in {base:.0f} ms")
        for f in k.driver.execute_async_script(FASES_MD, MD):
            if "erro" in f:
                print("markdown phases:", f["erro"])
                falhas += 1
                break
            print(f"  markdown phases: lex {f['lex']:.1f} ms, render {f['parse']:.1f} ms, sanitise {f['purify']:.1f} ms")
    finally:
        k.close()
    return falhas


if __name__ == "__main__":
    main()
