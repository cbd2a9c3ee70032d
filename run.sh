#!/usr/bin/env bash
# Starts the German test program. First it checks that there is a display to show it on (or,
# with --xvfb, starts an invisible one), then installs what is missing, builds only the program
# and the command-line tool sepatool, prepares the sample database bic.mdb beside the program
# and starts it.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$NVX_ROOT"

USE_XVFB=0
for arg in "$@"; do
  case "$arg" in
    --xvfb) USE_XVFB=1 ;;
    -h|--hilfe|--help)
      echo "Aufruf: ./run.sh [--xvfb]"
      echo "  Baut das Testprogramm und sepatool, legt die Beispieldatenbank bic.mdb an und startet das Programm."
      echo "  --xvfb  startet das Programm auf einem unsichtbaren Bildschirm (für Rechner ohne eigene Anzeige)."
      exit 0 ;;
    *) echo "Unbekannte Option: $arg (erlaubt: --xvfb, --hilfe)" >&2; exit 2 ;;
  esac
done

step() { echo "== $*"; }

# True when the display named by WAYLAND_DISPLAY or DISPLAY answers (within a few seconds).
display_reachable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local sock="$WAYLAND_DISPLAY"
    [[ "$sock" == /* ]] || sock="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$sock"
    [ -S "$sock" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] || return 1
  if command -v xdpyinfo >/dev/null 2>&1; then
    timeout 5 xdpyinfo >/dev/null 2>&1
    return
  fi
  # Without xdpyinfo: the server's socket (":0") or its TCP port ("host:0").
  local host="${DISPLAY%%:*}" num="${DISPLAY#*:}"
  num="${num%%.*}"
  [[ "$num" =~ ^[0-9]+$ ]] || return 1
  if [ -z "$host" ] || [ "$host" = unix ]; then
    [ -S "/tmp/.X11-unix/X$num" ]
    return
  fi
  timeout 3 bash -c ">/dev/tcp/$host/$((6000 + num))" 2>/dev/null
}

if [ "$USE_XVFB" -eq 0 ] && ! display_reachable; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Keine Anzeige gefunden (DISPLAY ist nicht gesetzt). Das Testprogramm braucht eine grafische Oberfläche." >&2
  else
    echo "Die Anzeige ${DISPLAY:-$WAYLAND_DISPLAY} ist nicht erreichbar. Das Testprogramm braucht eine grafische Oberfläche." >&2
  fi
  echo "Mit ./run.sh --xvfb läuft es auf einem unsichtbaren Bildschirm." >&2
  exit 1
fi

# Qt warns in English when the runtime folder is missing: the program gets a private one.
RUNTIME_DIR=""
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    echo "Unsichtbarer Bildschirm beendet."
  fi
  if [ -n "$RUNTIME_DIR" ]; then rm -rf "$RUNTIME_DIR"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step "Pakete prüfen"
pkgs=("${NVX_BUILD_PACKAGES[@]}")
[ "$USE_XVFB" -eq 1 ] && pkgs+=(xvfb xauth)
nvx_ensure_packages "${pkgs[@]}"

# The build folder is shared with test.sh: it is configured once with the project's defaults, and
# run.sh builds only the two programs in it.
if [ ! -f build/build.ninja ]; then
  step "Build-Ordner einrichten (build/)"
  mkdir -p build
  if ! cmake -S "$NVX_ROOT" -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/cmake.log 2>&1; then
    echo "Das Einrichten des Build-Ordners ist fehlgeschlagen; Protokoll: build/cmake.log" >&2
    tail -n 20 build/cmake.log >&2
    exit 1
  fi
fi
step "Testprogramm und sepatool bauen (das dauert beim ersten Mal einige Minuten)"
if ! cmake --build build -j "$(nproc)" --target sepatest sepatool >build/run-build.log 2>&1; then
  echo "Das Bauen ist fehlgeschlagen; Protokoll: build/run-build.log" >&2
  tail -n 30 build/run-build.log >&2
  exit 1
fi

BIN="$NVX_ROOT/build/bin"
if [ ! -f "$BIN/bic.mdb" ]; then
  step "Beispieldatenbank $BIN/bic.mdb anlegen"
  "$BIN/sepatool" beispieldatenbank "$BIN/bic.mdb" >/dev/null
fi

# The Bundesbank's bank-code file of the ktoblzcheck data gives "BIC Ermitteln" every German bank;
# imported once into the sample database (a later import of a newer file is left alone).
BLZ_FILE="$(ls /usr/share/ktoblzcheck/blz_*.txt 2>/dev/null | sort | tail -n 1 || true)"
if [ -n "$BLZ_FILE" ] && [ -f "$BIN/bic.mdb" ] && "$BIN/sepatool" --hilfe 2>/dev/null | grep -q blz-import &&
   ! sqlite3 "$BIN/bic.mdb" "SELECT NachfolgeBLZ FROM BLZ LIMIT 1" >/dev/null 2>&1; then
  step "Bankleitzahlen aus $BLZ_FILE in $BIN/bic.mdb übernehmen"
  "$BIN/sepatool" blz-import "$BLZ_FILE" --datenbank "$BIN/bic.mdb"
fi

if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  RUNTIME_DIR="$(mktemp -d /tmp/nvx-runtime.XXXXXX)"
  export XDG_RUNTIME_DIR="$RUNTIME_DIR"
fi

if [ "$USE_XVFB" -eq 1 ]; then
  step "Unsichtbaren Bildschirm starten (Xvfb)"
  DISPLAY_FILE="$(mktemp /tmp/nvx-xvfb.XXXXXX)"
  # In a session of its own: Ctrl+C ends the program first, then cleanup ends the display.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DISPLAY_FILE" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$DISPLAY_FILE" ] && break
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  NUM="$(tr -dc 0-9 <"$DISPLAY_FILE")"
  rm -f "$DISPLAY_FILE"
  if [ -z "$NUM" ]; then
    echo "Der unsichtbare Bildschirm (Xvfb) ließ sich nicht starten." >&2
    exit 1
  fi
  export DISPLAY=":$NUM"
  unset WAYLAND_DISPLAY
  echo "Das Programm läuft auf einem unsichtbaren Bildschirm (DISPLAY=$DISPLAY); seine Fenster sind nicht zu sehen."
  echo "Beenden mit Strg+C."
fi

step "Testprogramm starten"
set +e
"$BIN/sepatest"
rc=$?
set -e
exit "$rc"
