#!/usr/bin/env bash
# Builds arvale-rated and the load client, then runs the bounded loopback load test against a fresh
# server (about four times --seconds in all, 3 s each by default). Exit status 0 when the goals are met:
# 50 keep-alive clients above 10,000 requests a second with p99 under 10 ms, and a normal request
# answered in under 100 ms while 8 slow or malformed connections are held.
#   bash benchmarks/rated_load.sh [BUILD_DIR] [rated_load options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
[ $# -gt 0 ] && shift
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target arvale-rated rated_load -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
exec "$build/benchmarks/rated_load" --server "$build/rateserver/arvale-rated" --data "$root/data" "$@"
