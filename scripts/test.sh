#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the full build (Qt view, GUI, report
# renderer, rate server and command line), a second tree of the unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded libFuzzer run (about a minute)
# of the case-file reader and the 6-byte real codec.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc 2>/dev/null || echo 2)"

echo "== build"
bash scripts/build.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== fuzzing (libFuzzer with the sanitizers: eight targets, 45 s each, two at a time)"
bash scripts/fuzz.sh 45

echo "== package (Debian package: contents, unpacked and, as root, installed with apt)"
bash scripts/package-test.sh build

echo "== build (address and undefined-behaviour sanitizers, unit tests)"
bash scripts/build.sh build-sanitize -DARVALE_SANITIZE=ON -DARVALE_WITH_QT=OFF -DARVALE_BENCHMARKS=OFF
echo "== tests (sanitizers)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 300
