#!/usr/bin/env bash
# The Debian package as a user gets it: CPack makes it from the build's
# install rules, lintian checks it, and it is unpacked into a temporary root
# where its metadata, programs, manual pages and completion are tried.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- the package ----
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack made no package"
  exit 1
fi
debs=("$tmp"/out/vantry_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "expected one vantry_*.deb, found: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends

# No error and no warning: a warning that is to stay is overridden in
# packaging/debian/lintian-overrides, with its reason. Informational tags
# are shown, not held against the package.
if ! lintian --display-info --fail-on error,warning "$deb"; then
  fail "lintian found errors or warnings (above)"
fi

root=$tmp/root
dpkg -x "$deb" "$root"
share=$root/usr/share
app_id=io.github.vantry.Vantry

# ---- metadata and desktop entry, and the names they give each other ----
metainfo=$share/metainfo/$app_id.metainfo.xml
desktop=$share/applications/$app_id.desktop
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $app_id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || { fail "no ${size}x${size} icon named $icon"; break; }
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png is $(file -b "$png")"
done

# ---- the installed programs run from the unpacked root ----
[ "$("$root/usr/bin/vantry-cli" --version)" = "vantry-cli $version" ] || fail "vantry-cli --version"
[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/vantry" --version)" = "vantry $version" ] || fail "vantry --version"
# vantry-cli hands sync to its helper in the program folder: the helper's
# own answer to a sync without --url proves it was found and started.
sync_answer=$("$root/usr/bin/vantry-cli" sync "$share/vantry/demo.vnt" 2>&1) && fail "sync without --url succeeded"
case $sync_answer in *"needs --url"*) ;; *) fail "the installed vantry-cli did not reach its sync helper: $sync_answer" ;; esac
# Started with no book from a folder without one, the program finds the
# installed demo book beside itself (../share/vantry) and prints its cards.
mkdir "$tmp/home"
if ! (cd "$tmp/home" && HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data VANTRY_CONFIG_DIR=$tmp/home/config \
      QT_QPA_PLATFORM=offscreen "$root/usr/bin/vantry" --pdf "$tmp/demo.pdf") || [ ! -s "$tmp/demo.pdf" ]; then
  fail "the installed vantry did not print the installed demo book"
fi

# ---- manual pages ----
man1=$share/man/man1
for page in vantry vantry-cli; do
  [ -f "$man1/$page.1.gz" ] || { fail "no manual page $page(1)"; continue; }
  MANWIDTH=80 man -l --warnings "$man1/$page.1.gz" >/dev/null 2>"$tmp/man-warnings"
  [ ! -s "$tmp/man-warnings" ] || { cat "$tmp/man-warnings" >&2; fail "$page(1) renders with warnings"; }
done

# The commands vantry-cli --help lists, and those vantry-cli(1) lists: a
# command's tag is the only line indented by 7 under "Commands:" (wide enough
# that no tag wraps).
help_commands=$("$root/usr/bin/vantry-cli" --help |
  awk '/^Commands:$/ { on = 1; next } on && /^[^ ]/ { exit } on && /^  [^ ]/ { print $1 }' | sort -u)
man_commands=$(MANWIDTH=300 man -l "$man1/vantry-cli.1.gz" 2>/dev/null |
  awk '/^   Commands:$/ { on = 1; next } on && /^[^ ]/ { exit } on && /^       [^ ]/ { print $1 }' | sort -u)
[ -n "$help_commands" ] || fail "vantry-cli --help lists no command"
[ "$man_commands" = "$help_commands" ] ||
  fail "vantry-cli(1) lists the commands" $man_commands "but --help lists" $help_commands

# ---- bash completion ----
# Completes the words given (the last is the one being typed) with the
# installed script, in a bash of its own, from the current folder; prints
# the candidates sorted on one line.
complete_words() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _vantry_cli vantry-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "
  ' completion "$share/bash-completion/completions/vantry-cli" vantry-cli "$@"
}

vcard_commands=$(grep '^vcard-' <<<"$help_commands" | paste -sd ' ')
[ -n "$vcard_commands" ] || fail "vantry-cli --help lists no vCard command"
got=$(complete_words vcard-)
[ "$got" = "$vcard_commands" ] || fail "vantry-cli vcard-<TAB> gives '$got', not '$vcard_commands'"

mkdir "$tmp/books"
touch "$tmp/books/"{a.vnt,B.LRB,Mixed.Vnt,notes.txt}
cd "$tmp/books"
got=$(complete_words dump '')
[ "$got" = "B.LRB Mixed.Vnt a.vnt" ] || fail "a book operand completes to '$got'"
got=$(complete_words import a.vnt '')
[ "$got" = "B.LRB Mixed.Vnt a.vnt notes.txt" ] || fail "an input file operand completes to '$got'"
cd - >/dev/null

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the package installs and works as it should"
