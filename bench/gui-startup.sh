#!/usr/bin/env bash
# Start-up of the desktop program on a large book beside the demo book:
# `vantry --screenshot` (start, show the book, write the window, quit),
# offscreen, RUNS times each, alternately; the table gives the medians of
# CPU time (user + system) and of peak memory, and each book's time as a
# share of the demo book's.
#
#   bench/gui-startup.sh [BUILD_DIR]
#
# SIZES (default "10000 50000") and RUNS (default 5) may be set in the
# environment. The books are made from generated vCards with vantry-cli.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
vantry=$(realpath "$build/vantry")
cli=$(realpath "$build/vantry-cli")
demo=$(realpath "$build/demo.vnt")
run_stat=$(realpath "$build/bench/run_stat")
[ -x "$run_stat" ] || { echo "$run_stat is missing (build the benchmarks)" >&2; exit 1; }
sizes=${SIZES:-10000 50000}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANTRY_CONFIG_DIR="$work/config" HOME="$work" QT_QPA_PLATFORM=offscreen
mkdir -p "$VANTRY_CONFIG_DIR"

# People with names in several scripts, in random order, as vCard 3.0.
generate() {
  awk -v n="$1" -v vcf="$work/c$1.vcf" -f "$here/people.awk"
}

# "cpu_seconds peak_kb" of one start.
measure() {
  "$run_stat" "$vantry" --screenshot "$work/shot.png" "$1" >/dev/null 2>"$work/stderr" || {
    echo "failed: vantry --screenshot $1" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  tail -n 1 "$work/stderr"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo '{"cards": []}' >"$work/empty.json"
"$cli" build "$work/empty.json" "$work/empty.vnt" >/dev/null
books=("$demo")
for n in $sizes; do
  generate "$n"
  "$cli" vcard-import "$work/empty.vnt" "$work/c$n.vcf" --out "$work/v$n.vnt" >/dev/null 2>&1
  books+=("$work/v$n.vnt")
done

for ((r = 0; r < runs; r++)); do
  for i in "${!books[@]}"; do measure "${books[$i]}" >>"$work/runs$i"; done
done

printf '%-12s %10s %10s %8s\n' book "cpu s" "peak MB" "x demo"
demo_cpu=$(awk '{ print $1 }' "$work/runs0" | median)
set -- demo $sizes
for i in "${!books[@]}"; do
  cpu=$(awk '{ print $1 }' "$work/runs$i" | median)
  peak=$(awk '{ print $2 }' "$work/runs$i" | median)
  awk -v b="$1" -v c="$cpu" -v p="$peak" -v d="$demo_cpu" 'BEGIN { printf "%-12s %10.3f %10.1f %8.2f\n", b, c, p / 1024, c / d }'
  shift
done
