#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time over a scratch copy of its seed corpus.
# A crash, a sanitizer report or a broken promise of the target fails the run; the input that did it
# is kept in build-fuzz/artifacts/. Skips with a message (exit 0) when clang or libFuzzer is missing.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 25)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-25}"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzzing skipped: clang++ is not installed (scripts/deps.sh installs it)"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "fuzzing skipped: clang++ cannot link libFuzzer here (Debian's libclang-rt-dev provides it)"
  exit 0
fi

CXX=clang++ bash scripts/build-targets.sh "$build" "casefile_fuzz real48_fuzz" \
  -DARVALE_FUZZ=ON -DARVALE_WITH_QT=OFF -DARVALE_BENCHMARKS=OFF

mkdir -p "$build/artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in casefile real48; do
  corpus="$probe/$target"
  cp -r "$root/tests/fuzz/corpus/$target" "$corpus"
  echo "== fuzzing $target for ${seconds} s"
  "$build/tests/fuzz/${target}_fuzz" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 2>"$probe/$target.log" || {
    tail -n 60 "$probe/$target.log"
    echo "fuzzing $target found a fault; the input is in $build/artifacts/"
    exit 1
  }
  grep -E '^stat::number_of_executed_units|^Done' "$probe/$target.log" || true
done
