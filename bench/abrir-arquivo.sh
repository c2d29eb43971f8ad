#!/usr/bin/env bash
# Start to a settled window showing one file, Kelvaro beside mousepad, for a
# 1 MiB Markdown file, a 10,000-line C++ file and a 25 MiB log. The inputs
# are the deterministic ones of make-inputs.py; each program runs in its own
# fresh home on its own Xvfb. Prints the medians and the Kelvaro/mousepad
# ratio per file; the raw runs go to a JSON-lines file.
#
#   bench/abrir-arquivo.sh [BINARY] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
binario="$(realpath "${1:-$here/build/kelvaro}")"
runs="${2:-5}"
ferramentas="${KL_TOOLS:-$here/../shared/tools}"
saida="$(mktemp -d /tmp/kl-bench-abrir.XXXXXX)"
entradas="$saida/entradas"
resultados="$saida/resultados.jsonl"

python3 "$ferramentas/make-inputs.py" "$entradas" >/dev/null
command -v mousepad >/dev/null || { echo "mousepad is not installed" >&2; exit 1; }

medir() {  # label file command...
  local rotulo="$1" arquivo="$2"
  shift 2
  python3 "$ferramentas/time-to-window.py" -q --settle --runs "$runs" --warmup 1 \
    --label "$rotulo" --file "$arquivo" --json "$resultados" -- "$@" >/dev/null
}

for f in doc-1mib.md src-10k.cpp log-25mib.log; do
  medir "kelvaro $f" "$entradas/$f" "$binario" "{file}"
  medir "mousepad $f" "$entradas/$f" mousepad "{file}"
done

python3 - "$resultados" <<'EOF'
import json, statistics, sys

linhas = [json.loads(l) for l in open(sys.argv[1])]
def mediana(rotulo, chave):
    for l in linhas:
        if l.get("label") == rotulo:
            valores = [r[chave] for r in l["runs"] if r.get(chave) is not None]
            return statistics.median(valores) if valores else None
    return None

print(f"{'file':16} {'kelvaro window':>15} {'kelvaro settled':>16} {'mousepad settled':>17} {'ratio':>6}")
for f in ("doc-1mib.md", "src-10k.cpp", "log-25mib.log"):
    kw, ks = mediana(f"kelvaro {f}", "window_s"), mediana(f"kelvaro {f}", "settled_s")
    ms = mediana(f"mousepad {f}", "settled_s")
    razao = f"{ks / ms:.2f}" if ks and ms else "-"
    fmt = lambda v: f"{v:.3f} s" if v is not None else "-"
    print(f"{f:16} {fmt(kw):>15} {fmt(ks):>16} {fmt(ms):>17} {razao:>6}")
EOF
echo "runs: $resultados"
