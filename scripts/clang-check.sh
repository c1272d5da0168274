#!/usr/bin/env bash
# Compiles every source file of the project (the application, tests, benchmarks and tools) with clang
# for errors and warnings only, warnings counting as errors: what only clang refuses shows up here in
# a fraction of a build's time. Writes no objects (only each target's precompiled header) and links
# nothing; its tree is build/clang.
# Exits 1 when a file fails, after printing clang's messages.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "clang-check: clang++ is not installed (scripts/install-packages.sh installs it)" >&2
  exit 2
fi

build=build/clang
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_PCH=ON >/dev/null
root=$(cd "$build" && pwd)

# Ninja's compile commands. Each target's precompiled header (the standard library's, GoogleTest's
# and Qt's headers, which are most of what a source costs to parse) is made first, from a source
# CMake wrote into the tree; then every source of ours is turned into a syntax check against it: no
# object, no dependency list. The sources the build generates (Qt's meta-object code) are left out:
# they are not ours and do not exist before a build.
ninja -C "$build" -t commands all | grep -E '^(ccache )?[^ ]*clang\+\+ .* -c ' >"$build/commands"
grep -E -- ' -o [^ ]*cmake_pch\.hxx\.pch ' "$build/commands" >"$build/headers" || true
grep -vF -- " -c $root/" "$build/commands" |
  sed -E 's/ -MD -MT [^ ]+ -MF [^ ]+//; s/ -o [^ ]+/ -fsyntax-only -Werror/' >"$build/checks"

echo "clang-check: $(wc -l <"$build/checks") files, $(wc -l <"$build/headers") precompiled headers"
cd "$build"
if ! xargs -d '\n' -n 1 -P "$(nproc)" bash -c 'eval "$0"' <headers; then
  echo "clang-check: clang refused a precompiled header (above)" >&2
  exit 1
fi
if ! xargs -d '\n' -n 1 -P "$(nproc)" bash -c 'eval "$0"' <checks; then
  echo "clang-check: clang refused a file (above)" >&2
  exit 1
fi
