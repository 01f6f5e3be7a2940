#!/usr/bin/env bash
# Runs orvane-pack as a user would: packs a directory, reads every file back with 'cat', checks
# 'info' and 'list', and expects a clear failure on damaged or missing input.
set -euo pipefail
pack="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/in/gfx" "$work/in/config" "$work/in/$(printf 'caf\xc3\xa9')"
printf 'demo_config = "demo.gb"\n' > "$work/in/app.gb"
head -c 70000 /dev/urandom > "$work/in/gfx/noise.bin"
for i in $(seq 1 3000); do echo "line $i"; done > "$work/in/config/scratch.bb"
: > "$work/in/empty.txt"
printf 'non-ascii folder\n' > "$work/in/$(printf 'caf\xc3\xa9')/menu.txt"

"$pack" create "$work/resources.dat" "$work/in" || fail "create"
(cd "$work/in" && find . -type f | sed 's|^\./||') > "$work/names"
[ "$(wc -l < "$work/names")" -eq 5 ] || fail "expected 5 input files"
while IFS= read -r name; do
  "$pack" cat "$work/resources.dat" "$name" > "$work/out" || fail "cat $name"
  cmp -s "$work/out" "$work/in/$name" || fail "cat $name differs from the packed file"
done < "$work/names"

"$pack" info "$work/resources.dat" > "$work/info"
grep -qx 'entries: 5' "$work/info" || fail "info entry count: $(cat "$work/info")"
original=$(cat "$work/in/app.gb" "$work/in/gfx/noise.bin" "$work/in/config/scratch.bb" "$work/in/empty.txt" \
  "$work/in/$(printf 'caf\xc3\xa9')/menu.txt" | wc -c)
grep -qx "original bytes: $original" "$work/info" || fail "info original bytes: $(cat "$work/info")"
[ "$("$pack" list "$work/resources.dat" 2>/dev/null | wc -l)" -eq 6 ] || fail "list prints a header and 5 entries"

# Packing is deterministic.
"$pack" create "$work/again.dat" "$work/in" || fail "second create"
cmp -s "$work/resources.dat" "$work/again.dat" || fail "two packs of the same directory differ"

# An empty directory packs to an archive of no entries, from which nothing can be read.
mkdir "$work/empty"
"$pack" create "$work/empty.dat" "$work/empty" 2>/dev/null || fail "create from an empty directory"
"$pack" info "$work/empty.dat" | grep -qx 'entries: 0' || fail "empty archive info"
if "$pack" cat "$work/empty.dat" app.gb > /dev/null 2>&1; then fail "cat from an empty archive succeeded"; fi

# Damaged and missing input fails with a message and a non-zero exit.
head -c 30 "$work/resources.dat" > "$work/truncated.dat"
for args in "info $work/truncated.dat" "cat $work/truncated.dat app.gb" "info $work/missing.dat" \
            "create $work/x.dat $work/missing-dir"; do
  if "$pack" $args > /dev/null 2> "$work/err"; then fail "'$args' succeeded"; fi
  grep -q 'orvane-pack: ' "$work/err" || fail "'$args' gave no message"
done
if "$pack" bogus > /dev/null 2>&1; then fail "an unknown command succeeded"; fi
echo "orvane-pack behaves"
