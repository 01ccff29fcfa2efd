#!/usr/bin/env bash
# The start-up benchmark's rounds on a real X display: starts a private Xvfb,
# runs bench_startup's XColdStart on it, and stops the Xvfb again.
#
#   bench/startup/xvfb-startup.sh [build folder] [display number] [benchmark options...]
#
# Defaults: the build folder "build" beside bench/, display 95. Set
# BRELVIK_BENCH_PROGRAM to time another build of the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
number="${2:-95}"
shift $(( $# > 2 ? 2 : $# ))
bench="$build/bench/startup/bench_startup"
[ -x "$bench" ] || { echo "no $bench: build the target bench_startup first" >&2; exit 1; }

Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    DISPLAY=":$number" xwininfo -root >/dev/null 2>&1 && break
    sleep 0.05
done
DISPLAY=":$number" "$bench" --benchmark_filter='BM_XColdStart' "$@"
