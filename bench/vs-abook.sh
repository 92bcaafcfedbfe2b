#!/usr/bin/env bash
# Compares vantry-cli with Debian's abook (a console address book in C)
# converting the same contacts: CSV and vCard in and out, at 10,000 and
# 50,000 contacts. Both tools run as whole processes, alternately, RUNS
# times each; the table gives the medians of CPU time (user + system) and
# of peak memory, and Vantry's share of abook's.
#
#   bench/vs-abook.sh [--install] [BUILD_DIR]
#
# --install installs abook with apt-get when it is missing. ROWS (default
# "10000 50000") and RUNS (default 5) may be set in the environment.
set -euo pipefail

if [ "${1:-}" = --install ]; then
  shift
  if ! command -v abook >/dev/null; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends abook
  fi
fi
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
cli=$(realpath "$build/vantry-cli")
command -v abook >/dev/null || { echo "abook is not installed (bench/vs-abook.sh --install installs it)" >&2; exit 1; }
run_stat=$(realpath "$build/bench/run_stat")
[ -x "$run_stat" ] || { echo "$run_stat is missing (build the benchmarks)" >&2; exit 1; }
rows=${ROWS:-10000 50000}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VANTRY_CONFIG_DIR="$work/config" HOME="$work"

# The same people in abook's CSV layout and as vCard 3.0.
generate() {
  awk -v n="$1" -v csv="$work/c$1.csv" -v vcf="$work/c$1.vcf" -f "$here/people.awk"
}

# "cpu_seconds peak_kb" of one command.
measure() {
  "$run_stat" "$@" >/dev/null 2>"$work/stderr" || {
    echo "failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  tail -n 1 "$work/stderr" | awk '{ printf "%.4f %d\n", $1, $2 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-28s %7s %10s %10s %7s %10s %10s\n' work rows "vantry s" "abook s" ratio "vantry MB" "abook MB"
echo '{"cards": []}' >"$work/empty.json"
"$cli" build "$work/empty.json" "$work/empty.vnt" >/dev/null
# The layout import and export use: every field of a row, comma and quotes.
cp "$work/empty.vnt" "$work/layout.vnt"
"$cli" mapping "$work/layout.vnt" --set "Last_Name,E_Mail,Home_Phone,Note,First_Name" --quoted >/dev/null
"$cli" mapping "$work/layout.vnt" --export --set "Last_Name,First_Name,Title,I. D.,Home_Phone,Work_Phone,FAX,Cell_Phone,Address1,Address2,City,State,Zip,E_Mail,URL,Note" --comma >/dev/null

for n in $rows; do
  generate "$n"
  # Books of both tools holding these people, for the exports.
  abook --convert --informat csv --infile "$work/c$n.csv" --outformat abook --outfile "$work/a$n.abook" >/dev/null
  # Vantry's book carries the 16-column export layout, so that the CSV
  # export writes every column of every card.
  "$cli" vcard-import "$work/layout.vnt" "$work/c$n.vcf" --out "$work/v$n.vnt" 2>/dev/null
  declare -A pairs=(
    ["CSV import (layout)"]="'$cli' import '$work/layout.vnt' '$work/c$n.csv' --out '$work/o.vnt'|abook --convert --informat csv --infile '$work/c$n.csv' --outformat abook --outfile '$work/o.abook'"
    ["CSV import (import-csv)"]="'$cli' import-csv '$work/empty.vnt' '$work/c$n.csv' --out '$work/o.vnt'|abook --convert --informat csv --infile '$work/c$n.csv' --outformat abook --outfile '$work/o.abook'"
    ["CSV export"]="'$cli' export '$work/v$n.vnt' '$work/o.csv' --encoding utf-8|abook --convert --informat abook --infile '$work/a$n.abook' --outformat csv --outfile '$work/o.csv'"
    ["vCard import"]="'$cli' vcard-import '$work/empty.vnt' '$work/c$n.vcf' --out '$work/o.vnt'|abook --convert --informat vcard --infile '$work/c$n.vcf' --outformat abook --outfile '$work/o.abook'"
    ["vCard export"]="'$cli' vcard-export '$work/v$n.vnt' '$work/o.vcf'|abook --convert --informat abook --infile '$work/a$n.abook' --outformat vcard --outfile '$work/o.vcf'"
    ["dump"]="'$cli' dump '$work/v$n.vnt'|"
  )
  for work_name in "CSV import (layout)" "CSV import (import-csv)" "CSV export" "vCard import" "vCard export" "dump"; do
    IFS='|' read -r ours theirs <<<"${pairs[$work_name]}"
    : >"$work/ours"
    : >"$work/theirs"
    for _ in $(seq "$runs"); do
      rm -f "$work/o.vnt" "$work/o.abook" "$work/o.csv" "$work/o.vcf"
      eval "measure $ours" >>"$work/ours"
      if [ -n "$theirs" ]; then
        rm -f "$work/o.abook" "$work/o.csv" "$work/o.vcf"
        eval "measure $theirs" >>"$work/theirs"
      fi
    done
    our_s=$(cut -d' ' -f1 "$work/ours" | median)
    our_mb=$(cut -d' ' -f2 "$work/ours" | median | awk '{ printf "%.1f", $1 / 1024 }')
    if [ -n "$theirs" ]; then
      their_s=$(cut -d' ' -f1 "$work/theirs" | median)
      their_mb=$(cut -d' ' -f2 "$work/theirs" | median | awk '{ printf "%.1f", $1 / 1024 }')
      ratio=$(awk -v a="$our_s" -v b="$their_s" 'BEGIN { printf (b > 0) ? "%.2f" : "-", a / b }')
    else
      their_s=- their_mb=- ratio=-
      book_mb=$(du -k "$work/v$n.vnt" | awk '{ printf "%.1f", $1 / 1024 }')
      our_mb="$our_mb (book $book_mb)"
    fi
    printf '%-28s %7s %10s %10s %7s %10s %10s\n' "$work_name" "$n" "$our_s" "$their_s" "$ratio" "$our_mb" "$their_mb"
  done
  unset pairs
done
