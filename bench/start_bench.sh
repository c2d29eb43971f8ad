#!/usr/bin/env bash
# Time from start to a settled window, the program beside mousepad, with no
# file and with each of the large inputs open:
#
#   bench/start_bench.sh build/kelvaro INPUTS_DIR [RUNS]
#
# INPUTS_DIR holds the inputs of /work/shared/tools/make-inputs.py; a JSON file
# of 5 MiB is added there when missing. Results go to start_bench.json beside
# the inputs, one line per program and file; a program that shows no window
# in time is reported and the others still run.
set -euo pipefail
programa="$(realpath "$1")"
entradas="$(realpath "$2")"
rodadas="${3:-3}"
medir=/work/shared/tools/time-to-window.py
saida="$entradas/start_bench.json"

if [ ! -f "$entradas/dados-5mib.json" ]; then
  python3 - "$entradas/dados-5mib.json" <<'EOF'
import json, random, sys
r = random.Random(5)
itens, tamanho = [], 0
while tamanho < 5 * 1024 * 1024 - 400:
    t = json.dumps({"id": r.randrange(10 ** 12), "nome": "item %d" % r.randrange(10 ** 6), "valor": r.random() * 1000,
                    "tags": ["t%d" % r.randrange(100) for _ in range(r.randrange(4))]}, separators=(",", ":"))
    itens.append(t)
    tamanho += len(t) + 1
open(sys.argv[1], "w").write("[" + ",".join(itens) + "]")
EOF
fi

python3 "$medir" --settle -n "$rodadas" --label "kelvaro (no file)" --json "$saida" -q -- "$programa"
for arquivo in doc-1mib.md src-10k.cpp dados-5mib.json log-25mib.log; do
  python3 "$medir" --settle -n "$rodadas" --settle-timeout 180 --label "kelvaro $arquivo" --json "$saida" -q \
    --file "$entradas/$arquivo" -- "$programa" || true
  python3 "$medir" --settle -n "$rodadas" --settle-timeout 180 --label "mousepad $arquivo" --json "$saida" -q \
    --file "$entradas/$arquivo" -- mousepad || true
done
