#!/usr/bin/env bash
# Sync timing against a real CardDAV server: radicale (Debian's package) on a
# free local port. For books of N cards (SIZES, default "100 1000"): the
# first sync to an empty address book, then an incremental sync after 10
# changes on each side (10 cards changed in the book, 10 contacts put on the
# server by curl, as phones would). Prints wall time and HTTP requests; the
# incremental sync's requests should not grow with the book.
#   bench/sync-radicale.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cli=$(realpath "$build/vantry-cli")
sizes=${SIZES:-"100 1000"}
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
echo "alice:secret" > "$work/users"
cat > "$work/config" <<CONF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = plain
delay = 0
[rights]
type = owner_only
[storage]
filesystem_folder = $work/storage
[web]
type = none
[logging]
level = warning
CONF
radicale -C "$work/config" > "$work/log" 2>&1 &
pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
echo secret > "$work/password"
export VANTRY_DATA_DIR="$work/data"

printf '%-7s %-12s %9s %9s\n' cards sync seconds requests
for n in $sizes; do
  url="http://127.0.0.1:$port/alice/book$n/"
  curl -s -f -o /dev/null -u alice:secret -X MKCOL -H 'Content-Type: application/xml' --data \
    '<mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>' "$url"
  awk -v n="$n" 'BEGIN{print "First Name,Last Name,Home Phone,E-mail Address"; for(i=0;i<n;i++) printf "F%d,Last%06d,555-%04d,p%d@example.org\n", i, i, i%10000, i}' > "$work/cards.csv"
  "$cli" build <(echo '{"cards": []}') "$work/book$n.vnt" > /dev/null
  "$cli" import-csv "$work/book$n.vnt" "$work/cards.csv" > /dev/null 2>&1
  run() {
    local start end json
    start=$(date +%s.%N)
    json=$("$cli" sync "$work/book$n.vnt" --url "$url" --user alice --password-file "$work/password" --json)
    end=$(date +%s.%N)
    printf '%-7s %-12s %9.2f %9s\n' "$n" "$1" "$(echo "$end - $start" | bc)" \
      "$(echo "$json" | python3 -c 'import json,sys; print(json.load(sys.stdin)["requests"])')"
  }
  run first
  # 10 changes here: the same people with new phones, merged into their cards.
  awk 'BEGIN{print "First Name,Last Name,Home Phone"; for(i=0;i<10;i++) printf "F%d,Last%06d,555-9%03d\n", i*7, i*7, i}' > "$work/changes.csv"
  "$cli" import-csv "$work/book$n.vnt" "$work/changes.csv" > /dev/null 2>&1 || true
  # 10 there, as a phone puts them.
  for i in $(seq 10); do
    printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-%s\r\nN:Phone;Person%s;;;\r\nFN:Person%s Phone\r\nEND:VCARD\r\n' "$i" "$i" "$i" > "$work/p.vcf"
    curl -s -f -o /dev/null -H "Expect:" -T "$work/p.vcf" -u alice:secret "${url}phone-$i.vcf"
  done
  run incremental
done
