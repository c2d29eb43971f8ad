#!/usr/bin/env python3
"""The large inputs of the start-up and rendering benchmarks, written the same
byte for byte on every run so that builds measured on different days read the
same files.

    bench/entradas.py PASTA [doc-1mib.md src-10k.cpp log-25mib.log]

doc-1mib.md    Markdown of exactly 1 MiB: headings, paragraphs with inline
               marks, nested and task lists, tables, fenced code, quotes.
src-10k.cpp    C++ of exactly 10,000 lines.
log-25mib.log  a server log of exactly 25 MiB with a stack trace now and then.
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
