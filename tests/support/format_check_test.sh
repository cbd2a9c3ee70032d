#!/usr/bin/env bash
# The format check of test.sh: a copy of the tree's settings with one formatted and one unformatted
# file; the check fails and names only the unformatted one, and passes once that is formatted.
#   tests/support/format_check_test.sh REPOSITORY
set -u
ROOT="$1"
fail() { echo "FEHLER: $*" >&2; exit 1; }
command -v clang-format-14 >/dev/null || fail "clang-format-14 fehlt"

Dir=$(mktemp -d "${NVX_TMP:-/tmp}/nvx-format.XXXXXX")
trap 'rm -rf "$Dir"' EXIT
mkdir -p "$Dir/scripts" "$Dir/src"
cp "$ROOT/.clang-format" "$Dir/"
cp "$ROOT/scripts/common.sh" "$Dir/scripts/"
printf 'int Good() { return 1; }\n' >"$Dir/src/good.cpp"
printf 'int  Bad( ) {return 2;}\n' >"$Dir/src/bad.h"

out=$(bash -c 'set -euo pipefail; source "$1/scripts/common.sh"; nvx_check_format' _ "$Dir" 2>&1)
rc=$?
[ "$rc" -ne 0 ] || fail "eine unformatierte Datei wurde nicht erkannt: $out"
grep -q "src/bad.h" <<<"$out" || fail "die Datei ist nicht genannt: $out"
! grep -q "good.cpp" <<<"$out" || fail "eine formatierte Datei ist genannt: $out"

clang-format-14 --style=file -i "$Dir/src/bad.h"
out=$(bash -c 'set -euo pipefail; source "$1/scripts/common.sh"; nvx_check_format' _ "$Dir" 2>&1) ||
  fail "nach dem Formatieren noch ein Fehler: $out"
echo "ok"
