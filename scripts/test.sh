#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test (the application's model and widget tests offscreen,
# in a HOME of their own) while every source is compiled with clang as well (scripts/clang-check.sh),
# and gives every fuzz target a short run (scripts/fuzz.sh --smoke). VANTREL_TSAN=1 builds with
# ThreadSanitizer instead, without the clang check and the fuzz run.
#
#   scripts/test.sh [--optimised]   --optimised builds the tests optimised (RelWithDebInfo, in
#                                   build/optimised) without sanitizers
set -euo pipefail
cd "$(dirname "$0")/.."

optimised=0
case "${1:-}" in
  "") ;;
  --optimised) optimised=1 ;;
  *) echo "usage: scripts/test.sh [--optimised]" >&2; exit 2 ;;
esac

# Each step's wall and CPU time, printed last (also when a step fails), so that a run's log shows
# where its time went.
timings=$(mktemp)
exec 4>&2  # the trap may run inside a step, whose standard error goes to the timings
trap 'cat "$timings" >&4; rm -f "$timings"' EXIT
step() {
  local TIMEFORMAT="step $1: %0R s (CPU: %0U s user, %0S s system)"
  shift
  { time "$@" 2>&3; } 3>&2 2>>"$timings"
}

step packages scripts/install-packages.sh --app

if [[ "${VANTREL_TSAN:-0}" == "1" ]]; then
  build=build/tsan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVANTREL_TSAN=ON)
elif [[ $optimised == 1 ]]; then
  build=build/optimised
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
else
  build=build/test
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON)
fi
# The benchmarks are left out: they are timed in a Release build, and the clang check compiles them.
cmake -S . -B "$build" -G Ninja -DVANTREL_BENCH=OFF "${flags[@]}"
step build cmake --build "$build"

# The tests spend about half of their time waiting on timers, sockets and other processes. The
# clang check runs beside them on those idle processors, at the lowest priority, so that a test
# never waits for it; its messages follow the tests'. Once the tests are done it goes back to the
# ordinary priority: on a machine that other work keeps busy, the lowest would leave it waiting
# behind that work for as long as it lasts. (Job control gives it a process group of its own, so
# that every clang it has started and will start changes with it.)
clangCheck=
if [[ "${VANTREL_TSAN:-0}" != "1" ]]; then
  clangLog=$(mktemp)
  set -m
  (step clang-check nice -n 19 scripts/clang-check.sh) >"$clangLog" 2>&1 &
  clangCheck=$!
  set +m
fi
failed=0
step tests ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 || failed=1
if [[ -n $clangCheck ]]; then
  renice -n 0 -g "$clangCheck" >/dev/null 2>&1 || true  # only root may raise a priority
  wait "$clangCheck" || failed=1
  cat "$clangLog"
  rm -f "$clangLog"
fi
(( failed == 0 )) || exit 1
if [[ "${VANTREL_TSAN:-0}" != "1" ]]; then
  step fuzz scripts/fuzz.sh --smoke
fi
