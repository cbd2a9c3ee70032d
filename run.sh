#!/usr/bin/env bash
# Installs what is missing, builds, prepares the sample database bic.mdb beside the program and
# starts the German test program. Without a display it says so; `./run.sh --xvfb` then runs the
# program on a virtual display.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$NVX_ROOT"

USE_XVFB=0
for arg in "$@"; do
  case "$arg" in
    --xvfb) USE_XVFB=1 ;;
    -h|--hilfe|--help)
      echo "Aufruf: ./run.sh [--xvfb]"
      echo "  Baut das Projekt, legt die Beispieldatenbank bic.mdb an und startet das Testprogramm."
      echo "  --xvfb  startet das Programm auf einem virtuellen Bildschirm (ohne eigene Anzeige)."
      exit 0 ;;
    *) echo "Unbekannte Option: $arg (erlaubt: --xvfb)" >&2; exit 2 ;;
  esac
done

pkgs=("${NVX_BUILD_PACKAGES[@]}")
[ "$USE_XVFB" -eq 1 ] && pkgs+=(xvfb xauth)
nvx_ensure_packages "${pkgs[@]}"

echo "== Build (build/)"
nvx_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

BIN="$NVX_ROOT/build/bin"
if [ ! -f "$BIN/bic.mdb" ] && [ -x "$BIN/sepatool" ] && "$BIN/sepatool" --hilfe 2>/dev/null | grep -q beispieldatenbank; then
  echo "== Beispieldatenbank $BIN/bic.mdb anlegen"
  "$BIN/sepatool" beispieldatenbank "$BIN/bic.mdb"
fi

# The Bundesbank's bank-code file of the ktoblzcheck data gives "BIC Ermitteln" every German bank;
# imported once into the sample database (a later import of a newer file is left alone).
BLZ_FILE="$(ls /usr/share/ktoblzcheck/blz_*.txt 2>/dev/null | sort | tail -n 1 || true)"
if [ -n "$BLZ_FILE" ] && [ -f "$BIN/bic.mdb" ] && "$BIN/sepatool" --hilfe 2>/dev/null | grep -q blz-import &&
   ! sqlite3 "$BIN/bic.mdb" "SELECT NachfolgeBLZ FROM BLZ LIMIT 1" >/dev/null 2>&1; then
  echo "== Bankleitzahlen aus $BLZ_FILE in $BIN/bic.mdb übernehmen"
  "$BIN/sepatool" blz-import "$BLZ_FILE" --datenbank "$BIN/bic.mdb"
fi

if [ ! -x "$BIN/sepatest" ]; then
  # The window program is not built yet: show what the command-line tool does.
  "$BIN/sepatool" --hilfe
  echo
  echo "Beispiel: sepatool iban --konto 0000206890 --blz 53260145"
  "$BIN/sepatool" iban --konto 0000206890 --blz 53260145 || true
  exit 0
fi

if [ "$USE_XVFB" -eq 1 ]; then
  exec xvfb-run -a "$BIN/sepatest"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Keine Anzeige gefunden (DISPLAY ist nicht gesetzt). Das Testprogramm braucht eine grafische Oberfläche."
  echo "Mit ./run.sh --xvfb läuft es auf einem virtuellen Bildschirm."
  exit 1
fi
exec "$BIN/sepatest"
