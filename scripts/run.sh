#!/usr/bin/env bash
# Installs what is missing, builds an optimised program and starts the desktop application.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh --app

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
cmake --build "$build" --target vantrel-log
exec "$build/Vantrel_Log___Corvane/vantrel-log" "$@"
