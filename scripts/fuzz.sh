#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build/fuzz and fuzzes them, four at a time.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]   each target (all unless named) for SECONDS (default 600)
#   scripts/fuzz.sh list                    every target and its group
#   scripts/fuzz.sh --smoke                 each target over its seeds, then at most 20 s of fuzzing
#                                           per group of targets (shared by the group's targets)
#
# A run stops at a crash, a hang of 5 s or memory past 2 GiB. Prints the executions and findings of
# every target; a finding's input stays in build/fuzz/findings/<target>/ (replay it with
# build/fuzz/fuzz/vantrel_fuzz_tool run TARGET FILE). Exits 1 when anything was found. The corpus
# each target grows is kept in build/fuzz/corpus/<target>/ for the next run.
#
# How long every target takes over 1 MB of one repeated pattern is measured in a Release build,
# where the fuzz tool is built beside the benchmarks: build/rel/fuzz/vantrel_fuzz_tool patterns
set -euo pipefail
cd "$(dirname "$0")/.."

listOnly=0
[[ "${1:-}" == "list" ]] && listOnly=1
smoke=0
if [[ "${1:-}" == "--smoke" ]]; then
  smoke=1
  shift
fi
seconds=${1:-600}
shift || true
if [[ $listOnly == 0 && ! $seconds =~ ^[0-9]+$ ]]; then
  echo "fuzz: \"$seconds\" is no number of seconds (scripts/fuzz.sh list names the targets)" >&2
  exit 2
fi

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (scripts/install-packages.sh installs it)" >&2
  exit 2
fi

build=build/fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF -DVANTREL_PCH=ON "${launcher[@]}" >/dev/null
if [[ $listOnly == 1 ]]; then
  cmake --build "$build" --target vantrel_fuzz_tool >&2
  "$build/fuzz/vantrel_fuzz_tool" list
  exit 0
fi
cmake --build "$build" --target vantrel_fuzz vantrel_fuzz_tool

fuzzer=$build/fuzz/vantrel_fuzz
tool=$build/fuzz/vantrel_fuzz_tool
rm -rf "$build/seeds" "$build/logs" "$build/findings"
mkdir -p "$build/logs"
"$tool" seeds "$build/seeds"

# name → group, and the seconds each target gets.
declare -A groupOf budget
while read -r name group; do groupOf[$name]=$group; done < <("$tool" list)
if [[ $# -gt 0 ]]; then names=("$@"); else names=("${!groupOf[@]}"); fi
for name in "${names[@]}"; do
  [[ -n "${groupOf[$name]:-}" ]] || { echo "fuzz: no target $name" >&2; exit 2; }
  if [[ $smoke == 1 ]]; then
    members=0
    for other in "${!groupOf[@]}"; do [[ ${groupOf[$other]} == "${groupOf[$name]}" ]] && members=$((members + 1)); done
    budget[$name]=$(( 20 / members > 0 ? 20 / members : 1 ))
  else
    budget[$name]=$seconds
  fi
done

# The targets that write files get them in memory when they can: fsync on a disk costs them most
# of their speed.
[[ -w /dev/shm ]] && export TMPDIR=/dev/shm

fuzzOne() {
  local name=$1 seconds=$2
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  "$fuzzer" --target="$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name/" "$build/corpus/$name" "$build/seeds/$name" \
    >"$build/logs/$name.log" 2>&1 || true
}
export -f fuzzOne
export build fuzzer

jobs=$(nproc)
(( jobs > 4 )) && jobs=4
for name in "${names[@]}"; do echo "$name ${budget[$name]}"; done | sort |
  xargs -P "$jobs" -L 1 bash -c 'fuzzOne "$0" "$1"'

found=0
printf '%-18s %-12s %14s %9s\n' target group executions findings
for name in $(printf '%s\n' "${names[@]}" | sort); do
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)
  findings=$(find "$build/findings/$name" -type f | wc -l)
  printf '%-18s %-12s %14s %9s\n' "$name" "${groupOf[$name]}" "${executions:-?}" "$findings"
  if (( findings > 0 )) || [[ -z "$executions" ]]; then
    found=1
    echo "  see $build/logs/$name.log" >&2
  fi
done
exit $found
