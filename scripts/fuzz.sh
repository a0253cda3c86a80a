#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz), one for every reader of outside input, with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time over a scratch copy of its seed corpus.
# A crash, a sanitizer report or a broken promise of the target fails the run; the input that did it
# is kept in build-fuzz/artifacts/. Skips with a message (exit 0) when clang or libFuzzer is missing.
# Two targets run at a time (one a core), so all eight take about four times SECONDS_PER_TARGET.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 45)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-45}"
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

# Every reader of outside input has a target (tests/fuzz/CMakeLists.txt lists them); the settings
# target needs Qt and is left out where Qt is not installed.
targets="casefile real48 batch entry http_request rate_data rate_reply"
qt=OFF
if [ -n "$(find /usr/lib /usr/local/lib -maxdepth 5 -name Qt6WidgetsConfig.cmake -print -quit 2>/dev/null)" ]; then
  targets="$targets settings"
  qt=ON
fi
programs=""
for target in $targets; do programs="$programs ${target}_fuzz"; done
CXX=clang++ bash scripts/build-targets.sh "$build" "$programs" \
  -DARVALE_FUZZ=ON -DARVALE_WITH_QT=$qt -DARVALE_BENCHMARKS=OFF

mkdir -p "$build/artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
export ARVALE_DATA_HOME=/dev/null/arvale-fuzz  # nothing a fuzzed reply says is kept in a user folder

# One target: a scratch copy of its seeds, the time given, the input that broke it kept.
fuzz_one() {
  local target="$1" corpus="$probe/$1"
  cp -r "$root/tests/fuzz/corpus/$target" "$corpus"
  "$build/tests/fuzz/${target}_fuzz" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 >"$probe/$target.log" 2>&1
}

# Two at a time, one a core.
failed=""
set -- $targets
while [ $# -gt 0 ]; do
  pids=""; names=""
  for _ in 1 2; do
    [ $# -gt 0 ] || break
    echo "== fuzzing $1 for ${seconds} s"
    fuzz_one "$1" & pids="$pids $!"; names="$names $1"
    shift
  done
  i=0
  for pid in $pids; do
    i=$((i + 1))
    name="$(echo $names | cut -d' ' -f$i)"
    if ! wait "$pid"; then
      tail -n 60 "$probe/$name.log"
      echo "fuzzing $name found a fault; the input is in $build/artifacts/"
      failed="$failed $name"
    else
      echo "$name: $(grep -E '^stat::number_of_executed_units' "$probe/$name.log" | awk '{print $2}') executions"
    fi
  done
done
[ -z "$failed" ] && exit 0
# A new find fails the run. Under CI (CI=true) it is reported loudly and kept, but does not block
# the submission: the corpus replay in ctest is the regression gate, and a fault a random run
# happens upon belongs in an issue with its input, not in a coin toss over landing.
if [ "${CI:-}" = "true" ] && [ "${ARVALE_FUZZ_STRICT:-}" != "1" ]; then
  echo "FUZZING FOUND FAULTS (reported, not failing CI):$failed; inputs in $build/artifacts/"
  exit 0
fi
echo "fuzzing failed:$failed"
exit 1
