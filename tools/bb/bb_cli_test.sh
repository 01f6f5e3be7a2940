#!/usr/bin/env bash
# Runs orvane-bb as a user would: evaluates expressions, then packs a small blackboard (text and
# curve file) with orvane-pack and reads values of every kind back, and expects clear failures.
set -euo pipefail
bb="$1"
pack="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {  # expect "EXPECTED OUTPUT" COMMAND...: exact standard output and exit status 0
  local expected="$1"; shift
  local out
  out=$("$@" 2>/dev/null) || fail "$* exited with $?"
  [ "$out" = "$expected" ] || fail "$*: got '$out', expected '$expected'"
}
le32() { printf "\\x${1:6:2}\\x${1:4:2}\\x${1:2:2}\\x${1:0:2}"; }  # 8 hex digits, little-endian

expect "7" "$bb" eval "1 + 2 * 3"
expect "0.5" "$bb" eval "lfade_in(0, 2, t)" t=1
expect "6" "$bb" eval "a * b" a=2 b=3
out=$("$bb" eval "x + 1" 2>/dev/null) && fail "an evaluator error exits 0"
[ "$out" = "$(printf '1\nMissing operands')" ] || fail "error on the second line: '$out'"
"$bb" eval "1 + \$" > /dev/null 2>&1 && fail "an untokenizable text exits 0"
"$bb" eval "t" t=abc > /dev/null 2>&1 && fail "a bad variable exits 0"
"$bb" > /dev/null 2>&1 && fail "no command exits 0"

# Blackboard parts: a syntax error names its part and line.
mkdir -p "$work/parts"
printf 'namespace a {\n  float x = 1;\n}\n' > "$work/parts/10_a.bb"
printf 'namespace b\n{\n  float y 2;\n}\n' > "$work/parts/20_b.bb"
out=$("$bb" check "$work/parts" 2>&1) && fail "a part that does not parse exits 0"
case "$out" in *"20_b.bb:3: error: expected"*) ;; *) fail "check names the part and line: '$out'" ;; esac
# An expression with a "(" never closed fails the build's check too, named with its part and line.
printf 'namespace b\n{\n  float y = 2;\n  expr e = "0.45 + 0.35 * sin(t * 1.7";\n}\n' > "$work/parts/20_b.bb"
out=$("$bb" check "$work/parts" 2>&1) && fail "an unclosed parenthesis passes the check"
case "$out" in *"20_b.bb:4: error: expression b.e leaves a \"(\" unclosed"*) ;; *) fail "check names the expression: '$out'" ;; esac
rm "$work/parts/20_b.bb"
"$bb" check "$work/parts" || fail "parts that parse are refused"

mkdir -p "$work/in/config" "$work/in/data"
printf 'namespace fx {\n  int n = 5;\n  float f = 1.5;\n  vec3 c = {1, 0.5, 0};\n  expr fade = "lfade_in(0, 2, t)";\n}\n' \
  > "$work/in/config/scratch.bb"
# One float curve "Beat-Lo": start/end value 0, from 0 s to 2 s every 0.5 s, samples 0 1 2 3 4.
{
  le32 00000001; le32 00000007; printf 'Beat-Lo'; le32 00000001
  le32 00000000; le32 00000000; le32 00000000; le32 40000000; le32 3f000000; le32 00000005
  le32 00000000; le32 3f800000; le32 40000000; le32 40400000; le32 40800000
} > "$work/in/data/scratch.dat"
"$pack" create "$work/resources.dat" "$work/in" 2>/dev/null || fail "pack"

expect "5" "$bb" get "$work/resources.dat" fx.n
expect "1.5" "$bb" get "$work/resources.dat" fx.f 7
expect "{1, 0.5, 0}" "$bb" get "$work/resources.dat" fx.c
expect "0.75" "$bb" get "$work/resources.dat" fx.fade 1.5
expect "0.5" "$bb" get "$work/resources.dat" Beat-Lo 0.25
expect "4" "$bb" get "$work/resources.dat" Beat-Lo 10
"$bb" get "$work/resources.dat" fx.missing > /dev/null 2>&1 && fail "an unknown name exits 0"
"$bb" get "$work/nothing.dat" fx.n > /dev/null 2>&1 && fail "a missing archive exits 0"

# A text that does not parse is reported, not a crash.
printf 'float a = 1' > "$work/in/config/scratch.bb"
"$pack" create "$work/bad.dat" "$work/in" 2>/dev/null || fail "pack bad"
err=$("$bb" get "$work/bad.dat" a 2>&1 >/dev/null) && fail "a broken text exits 0"
echo "$err" | grep -q "parser::InputBuffer::Get" || fail "parse error message: $err"
echo "bb_cli: all passed"
