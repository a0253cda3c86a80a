#!/usr/bin/env bash
# Configures one tree and builds only the targets named. Usage: build-targets.sh DIR "TARGET..." [cmake options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; targets="$2"; shift 2
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# shellcheck disable=SC2086
cmake --build "$dir" -j "$jobs" --target $targets
