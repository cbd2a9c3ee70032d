#!/usr/bin/env bash
# ./run.sh without a reachable display: a German message naming ./run.sh --xvfb and exit code 1
# within seconds, before any package check or build.
#   tests/app/run_sh_test.sh REPOSITORY
set -u
ROOT="$1"
fail() { echo "FEHLER: $*" >&2; exit 1; }

check() {
  local label="$1" expect="$2" out rc start took
  shift 2
  start=$(date +%s)
  out="$(cd "$ROOT" && env "$@" ./run.sh 2>&1)"
  rc=$?
  took=$(( $(date +%s) - start ))
  [ "$rc" -eq 1 ] || fail "$label: Exit-Code $rc statt 1: $out"
  [ "$took" -le 10 ] || fail "$label: $took s statt weniger Sekunden"
  grep -q -- "$expect" <<<"$out" || fail "$label: erwartet \"$expect\", bekommen: $out"
  grep -q -- "./run.sh --xvfb" <<<"$out" || fail "$label: ./run.sh --xvfb nicht genannt: $out"
  ! grep -q "== " <<<"$out" || fail "$label: hat schon mit der Arbeit begonnen: $out"
}

check "ohne DISPLAY" "DISPLAY ist nicht gesetzt" -u DISPLAY -u WAYLAND_DISPLAY
# A display number no server uses (its socket is absent).
for n in $(seq 250 299); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
check "unerreichbares DISPLAY" "Die Anzeige :$n ist nicht erreichbar" -u WAYLAND_DISPLAY DISPLAY=":$n"
echo "ok"
