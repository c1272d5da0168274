#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test (the application's model and widget tests offscreen, in a HOME of their own),
# and gives every fuzz target a short run (scripts/fuzz.sh --smoke). VANTREL_TSAN=1 builds with
# ThreadSanitizer instead, without the fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh --app

if [[ "${VANTREL_TSAN:-0}" == "1" ]]; then
  build=build/tsan
  flags=(-DVANTREL_TSAN=ON)
else
  build=build/test
  flags=(-DVANTREL_SANITIZE=ON)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${flags[@]}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
if [[ "${VANTREL_TSAN:-0}" != "1" ]]; then
  scripts/fuzz.sh --smoke
fi
