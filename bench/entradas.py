#!/usr/bin/env python3
"""The large inputs of the start-up and rendering benchmarks, written the same
byte for byte on every run so that builds measured on different days read the
same files.

    bench/entradas.py PASTA [doc-1mib.md src-10k.cpp log-25mib.log]

doc-1mib.md    Markdown of exactly 1 MiB: headings, paragraphs with inline
               marks, nested and task lists, tables, fenced code, quotes.
src-10k.cpp    C++ of exactly 10,000 lines.
log-25mib.log  a server log of exactly 25 MiB with a stack trace now and then.

The day's ten documents (DIA), 30 KB to 1 MB of the kinds a reader keeps
open: C++ and Rust sources, a Markdown guide of 290 KB, a log of 960 KB,
JSON, CSV, CSS, Python, YAML and plain text (the smoke run's: four of them,
an eighth of the size).
"""
import os
import random
import sys

PALAVRAS = (
    "janela texto linha coluna tabela busca marca arquivo pasta leitura quadro fonte tema "
    "render buffer cursor layout scroll token parser stream socket thread memory cache index "
    "value vector queue stack tree node path route offset glyph heading module package release "
    "the of and to in is that for it as with by on not this are or from at which but have"
).split()


def frase(r, minimo=5, maximo=16):
    p = [r.choice(PALAVRAS) for _ in range(r.randint(minimo, maximo))]
    return " ".join(p).capitalize() + "."


def paragrafo(r):
    partes = []
    for _ in range(r.randint(2, 6)):
        s = frase(r)
        marca = r.random()
        if marca < 0.15:
            s = s.replace(" ", " **", 1) + "**"
        elif marca < 0.3:
            s += " Veja `%s()` e _%s_." % (r.choice(PALAVRAS), r.choice(PALAVRAS))
        elif marca < 0.4:
            s += " [%s](https://example.invalid/%s)." % (r.choice(PALAVRAS), r.choice(PALAVRAS))
        partes.append(s)
    return " ".join(partes)


def bloco_md(r, i):
    tipo = i % 7
    if tipo == 0:
        return "#" * r.randint(1, 3) + " " + frase(r, 2, 5)[:-1]
    if tipo == 1:
        linhas = []
        for n in range(r.randint(3, 8)):
            recuo = "  " * r.randint(0, 2) if n else ""
            caixa = r.choice(["", "[ ] ", "[x] "])
            linhas.append("%s- %s%s" % (recuo, caixa, frase(r, 3, 9)))
        return "\n".join(linhas)
    if tipo == 2:
        colunas = r.randint(3, 5)
        cab = "| " + " | ".join(r.choice(PALAVRAS) for _ in range(colunas)) + " |"
        sep = "|" + "---|" * colunas
        corpo = ["| " + " | ".join(str(r.randint(0, 9999)) for _ in range(colunas)) + " |"
                 for _ in range(r.randint(3, 10))]
        return "\n".join([cab, sep] + corpo)
    if tipo == 3:
        linguagem = r.choice(["cpp", "python", "js", "bash", "json"])
        corpo = ["    %s = %s(%d)" % (r.choice(PALAVRAS), r.choice(PALAVRAS), r.randint(0, 99))
                 for _ in range(r.randint(3, 12))]
        return "```%s\n%s\n```" % (linguagem, "\n".join(corpo))
    if tipo == 4:
        return "> " + paragrafo(r)
    if tipo == 5 and r.random() < 0.3:
        return "---"
    return paragrafo(r)


def markdown(r, tamanho):
    blocos = []
    total = 0
    i = 0
    while total < tamanho:
        b = bloco_md(r, i) + "\n\n"
        blocos.append(b)
        total += len(b.encode())
        i += 1
    return ajustar("".join(blocos).encode(), tamanho)


def ajustar(dados, tamanho):
    """Cuts at the last line end that fits and pads the rest with a last line
    of letters, so the file is exactly `tamanho` bytes and ends a line."""
    corte = dados.rfind(b"\n", 0, tamanho - 1) + 1
    resto = tamanho - corte
    return dados[:corte] + (b"x" * (resto - 1) + b"\n" if resto else b"")


def cpp(r, linhas):
    saida = ["#include <string>", "#include <vector>", "", "namespace bench {", ""]
    n = 0
    while len(saida) < linhas - 1:
        n += 1
        nome = "%s_%d" % (r.choice(PALAVRAS), n)
        saida.append("// %s" % frase(r, 4, 10))
        saida.append("int %s(const std::vector<int>& v, int limite) {" % nome)
        saida.append("  int soma = 0;")
        saida.append("  for (int x : v) {")
        saida.append("    if (x > limite) soma += x * %d;  // %s" % (r.randint(2, 9), r.choice(PALAVRAS)))
        saida.append("    else soma -= %d;" % r.randint(0, 99))
        saida.append("  }")
        saida.append('  const std::string nome = "%s";' % r.choice(PALAVRAS))
        saida.append("  return soma + static_cast<int>(nome.size());")
        saida.append("}")
        saida.append("")
    saida = saida[:linhas - 1] + ["}  // namespace bench"]
    return ("\n".join(saida) + "\n").encode()


NIVEIS = ["INFO"] * 8 + ["DEBUG", "WARN", "ERROR"]


def entrada_de_log(r, segundos):
    """One entry of a server log, `segundos` into its day: a line, and the
    lines of a stack trace after an error. Answers (entry, its second)."""
    segundos += r.randint(0, 3)
    nivel = r.choice(NIVEIS)
    linha = "2024-06-%02d %02d:%02d:%02d.%03d %-5s [worker-%d] %s request=%08x ms=%d\n" % (
        1 + segundos // 86400 % 28, segundos // 3600 % 24, segundos // 60 % 60, segundos % 60,
        r.randint(0, 999), nivel, r.randint(1, 16), frase(r, 4, 12), r.getrandbits(32), r.randint(0, 2000))
    if nivel == "ERROR":
        linha += "".join("    at bench.%s.%s(%s.java:%d)\n" % (r.choice(PALAVRAS), r.choice(PALAVRAS),
                                                             r.choice(PALAVRAS), r.randint(1, 900))
                         for _ in range(r.randint(3, 9)))
    return linha, segundos


def linhas_de_log(r, n, segundos=0):
    """At least `n` lines of the same log (an entry is not cut); answers
    (text, lines, the last entry's second), to go on from there."""
    partes = []
    linhas = 0
    while linhas < n:
        entrada, segundos = entrada_de_log(r, segundos)
        partes.append(entrada)
        linhas += entrada.count("\n")
    return "".join(partes), linhas, segundos


def log(r, tamanho):
    partes = []
    total = 0
    segundos = 0
    while total < tamanho:
        linha, segundos = entrada_de_log(r, segundos)
        partes.append(linha)
        total += len(linha)
    return ajustar("".join(partes).encode(), tamanho)


def rust(r, tamanho):
    saida = ["use std::collections::HashMap;", "", "/// %s" % frase(r), "pub mod bench {", ""]
    n = 0
    total = 0
    while total < tamanho:
        n += 1
        nome = "%s_%d" % (r.choice(PALAVRAS), n)
        bloco = [
            "    /// %s" % frase(r, 4, 12),
            "    pub fn %s(v: &[i64], limite: i64) -> i64 {" % nome,
            "        let mut soma = 0;",
            "        for x in v.iter() {",
            "            if *x > limite { soma += x * %d; } else { soma -= %d; }" % (r.randint(2, 9), r.randint(0, 99)),
            "        }",
            '        let nome: HashMap<&str, usize> = [("%s", %d)].into_iter().collect();' % (
                r.choice(PALAVRAS), r.randint(0, 99)),
            "        soma + nome.len() as i64",
            "    }",
            "",
        ]
        saida.extend(bloco)
        total += sum(len(l) + 1 for l in bloco)
    saida.append("}")
    return ajustar(("\n".join(saida) + "\n").encode(), tamanho)


def cpp_de(r, tamanho):
    """C++ as `cpp` writes it, cut to `tamanho` bytes."""
    return ajustar(cpp(r, max(20, tamanho // 20)), tamanho)


def json_(r, tamanho):
    itens = []
    total = 2
    i = 0
    while total < tamanho:
        i += 1
        item = ('  {"id": %d, "nome": "%s", "ativo": %s, "peso": %d.%02d, "tags": ["%s", "%s"], '
                '"nota": "%s"}') % (i, r.choice(PALAVRAS), r.choice(["true", "false"]), r.randint(0, 999),
                                    r.randint(0, 99), r.choice(PALAVRAS), r.choice(PALAVRAS), frase(r, 3, 8))
        itens.append(item)
        total += len(item) + 2
    # Closed, so it stays valid JSON: the last items go until it fits.
    while len(itens) > 1 and len("[\n" + ",\n".join(itens) + "\n]\n") > tamanho:
        itens.pop()
    return ("[\n" + ",\n".join(itens) + "\n]\n").encode()


def csv(r, tamanho):
    linhas = ["id,data,cliente,produto,quantidade,preco,nota"]
    total = len(linhas[0]) + 1
    i = 0
    while total < tamanho:
        i += 1
        linha = "%d,2024-%02d-%02d,%s,%s_%d,%d,%d.%02d,%s" % (
            i, r.randint(1, 12), r.randint(1, 28), r.choice(PALAVRAS), r.choice(PALAVRAS), r.randint(1, 99),
            r.randint(1, 50), r.randint(0, 999), r.randint(0, 99), frase(r, 2, 6))
        linhas.append(linha)
        total += len(linha) + 1
    return ajustar(("\n".join(linhas) + "\n").encode(), tamanho)


def css(r, tamanho):
    saida = []
    total = 0
    i = 0
    while total < tamanho:
        i += 1
        bloco = ["/* %s */" % frase(r, 3, 8), ".%s-%d > .%s {" % (r.choice(PALAVRAS), i, r.choice(PALAVRAS))]
        for _ in range(r.randint(2, 7)):
            bloco.append("  %s: %s;" % (r.choice(["margin", "padding", "color", "width", "border-radius", "gap"]),
                                        r.choice(["0", "%dpx" % r.randint(1, 40), "#%06x" % r.getrandbits(24),
                                                  "var(--%s)" % r.choice(PALAVRAS)])))
        bloco += ["}", ""]
        saida.extend(bloco)
        total += sum(len(l) + 1 for l in bloco)
    return ajustar(("\n".join(saida) + "\n").encode(), tamanho)


def python(r, tamanho):
    saida = ['"""%s"""' % frase(r), "import os", "import sys", ""]
    total = 0
    i = 0
    while total < tamanho:
        i += 1
        bloco = ["", "def %s_%d(valores, limite=%d):" % (r.choice(PALAVRAS), i, r.randint(0, 99)),
                 '    """%s"""' % frase(r, 4, 10), "    soma = 0", "    for v in valores:",
                 "        if v > limite:", "            soma += v * %d  # %s" % (r.randint(2, 9), r.choice(PALAVRAS)),
                 "        else:", "            soma -= %d" % r.randint(0, 99),
                 "    return soma + len('%s')" % r.choice(PALAVRAS)]
        saida.extend(bloco)
        total += sum(len(l) + 1 for l in bloco)
    return ajustar(("\n".join(saida) + "\n").encode(), tamanho)


def yaml(r, tamanho):
    saida = ["servicos:"]
    total = 0
    i = 0
    while total < tamanho:
        i += 1
        bloco = ["  %s_%d:" % (r.choice(PALAVRAS), i), "    imagem: %s:%d.%d" % (r.choice(PALAVRAS), r.randint(1, 9),
                                                                             r.randint(0, 20)),
                 "    portas: [%d, %d]" % (r.randint(1000, 9999), r.randint(1000, 9999)),
                 "    ambiente:", "      NIVEL: %s" % r.choice(["info", "debug", "warn"]),
                 "      NOTA: \"%s\"" % frase(r, 3, 8)]
        saida.extend(bloco)
        total += sum(len(l) + 1 for l in bloco)
    return ajustar(("\n".join(saida) + "\n").encode(), tamanho)


def texto(r, tamanho):
    paragrafos = []
    total = 0
    while total < tamanho:
        p = "\n".join(frase(r, 8, 14) for _ in range(r.randint(2, 6)))
        paragrafos.append(p)
        total += len(p) + 2
    return ajustar(("\n\n".join(paragrafos) + "\n").encode(), tamanho)


# The day's ten documents: name -> (generator, size in bytes).
DIA = {
    "motor.cpp": (cpp_de, 180 << 10),
    "rede.rs": (rust, 120 << 10),
    "guia.md": (markdown, 290 << 10),
    "servidor.log": (log, 960 << 10),
    "dados.json": (json_, 250 << 10),
    "vendas.csv": (csv, 400 << 10),
    "tema.css": (css, 60 << 10),
    "ferramenta.py": (python, 100 << 10),
    "compose.yaml": (yaml, 40 << 10),
    "notas.txt": (texto, 30 << 10),
}


DIA_FUMACA = ("motor.cpp", "guia.md", "servidor.log", "notas.txt")


def escrever_dia(pasta, fumaca=False):
    """Writes the day's ten documents into `pasta` (with `fumaca`, four of
    them at an eighth of their size); answers their names in the order a
    reader opened them."""
    os.makedirs(pasta, exist_ok=True)
    nomes = [n for n in DIA if not fumaca or n in DIA_FUMACA]
    for nome in nomes:
        gerar, tamanho = DIA[nome]
        with open(os.path.join(pasta, nome), "wb") as f:
            f.write(gerar(random.Random(nome), tamanho // 8 if fumaca else tamanho))
    return nomes


GERADORES = {
    "doc-1mib.md": lambda r: markdown(r, 1 << 20),
    # The smoke run's Markdown: the same kind of text, an eighth of the size.
    "doc-128kib.md": lambda r: markdown(r, 128 << 10),
    "src-10k.cpp": lambda r: cpp(r, 10000),
    # The smoke run's log: over 20,000 lines, so shown as the long one is.
    "log-3mib.log": lambda r: log(r, 3 << 20),
    "log-25mib.log": lambda r: log(r, 25 << 20),
}


def escrever(pasta, nomes=None):
    """Writes the named inputs (the three large ones by default) into `pasta`;
    answers their paths."""
    os.makedirs(pasta, exist_ok=True)
    caminhos = []
    for nome in nomes or ("doc-1mib.md", "src-10k.cpp", "log-25mib.log"):
        caminho = os.path.join(pasta, nome)
        with open(caminho, "wb") as f:
            f.write(GERADORES[nome](random.Random(nome)))
        caminhos.append(caminho)
    return caminhos


if __name__ == "__main__":
    escrever(sys.argv[1], sys.argv[2:])
