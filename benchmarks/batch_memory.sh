#!/usr/bin/env bash
# Peak memory of arvale-calc --batch, which reads and answers a row at a time: a file of many short
# rows and a file of one 150 MB line must each run in the memory of one row. Goal: peak resident
# memory under 100 MB for each. Writes its inputs to a scratch folder (about 170 MB), removed after.
#   bash benchmarks/batch_memory.sh [BUILD_DIR] [ROWS]       (ROWS defaults to 1000000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
rows="${2:-1000000}"
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target arvale-calc -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
calc="$build/app/cli/arvale-calc"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch" "$rows" <<'PY'
import sys
scratch, rows = sys.argv[1], int(sys.argv[2])
with open(f"{scratch}/rows.csv", "w") as f:
    f.write("interestrate,agestring1\n")
    line = "2.2,65\n"
    block = line * 10000
    for _ in range(rows // 10000):
        f.write(block)
    f.write(line * (rows % 10000))
with open(f"{scratch}/line.csv", "w") as f:
    f.write("interestrate,agestring1\n2.2,")
    chunk = "7" * (1 << 20)
    for _ in range(150):
        f.write(chunk)
    f.write("\n2.2,65\n")
PY

# Peak resident memory (getrusage of the finished child) and the time it took.
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
with open(sys.argv[1], "wb") as out:
    done = subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL)
seconds = time.monotonic() - start
peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
with open(sys.argv[1], "rb") as out:
    lines = sum(1 for _ in out) - 1
print(f"{peak_mb:.1f} {seconds:.1f} {lines} {done.returncode}")
PY
}

met=0
for input in rows line; do
  read -r peak seconds answered status < <(measure "$scratch/out" "$calc" TForm1 --batch "$scratch/$input.csv")
  echo "$input.csv: $answered rows answered (exit $status) in $seconds s, peak resident memory $peak MB"
  if awk -v p="$peak" 'BEGIN { exit !(p >= 100) }'; then met=1; fi
done
if [ "$met" -eq 0 ]; then echo "goal met: under 100 MB for each"; else echo "goal missed: 100 MB"; fi
exit "$met"
