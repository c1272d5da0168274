#!/usr/bin/env bash
# Installs what is missing, builds an optimised program and runs it. Until the desktop
# application exists this runs the core's self-check: the benchmarks of its speed targets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF
cmake --build "$build"
exec "$build/bench/vantrel_bench" "$@"
