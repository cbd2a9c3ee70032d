#!/usr/bin/env bash
# Runs every libFuzzer binary named fuzz_* found in a build folder for a bounded time each.
#   fuzz/run_fuzzers.sh BUILD_FOLDER
# FUZZ_SECONDS (default 20) is the time per fuzzer; FUZZ_JOBS (default: half the processors) how
# many run side by side. Corpora live under ${FUZZ_CORPUS_ROOT:-/tmp/nvx-fuzz-corpus}/<name>; a
# folder fuzz/<area>/corpus/<name> beside the sources, if present, seeds it. Crash inputs are kept
# in the corpus root as <name>-crash-*. Exit code 1 when any fuzzer found a fault.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "Aufruf: $0 BUILD_ORDNER" >&2
  exit 2
fi
BUILD="$(cd "$1" && pwd)"
SRC="$(cd "$(dirname "$0")" && pwd)"
SECONDS_EACH="${FUZZ_SECONDS:-20}"
CORPUS_ROOT="${FUZZ_CORPUS_ROOT:-/tmp/nvx-fuzz-corpus}"
JOBS="${FUZZ_JOBS:-$(( ( $(nproc) + 1 ) / 2 ))}"
mkdir -p "$CORPUS_ROOT"

mapfile -t FUZZERS < <(find "$BUILD" -type f -name 'fuzz_*' -perm -u+x ! -name '*.*' | sort)
if [ ${#FUZZERS[@]} -eq 0 ]; then
  echo "Keine Fuzzer in $BUILD gefunden." >&2
  exit 1
fi

# Each fuzzer's result goes into a file of its own: the exit status of a background job can be
# lost on a busy machine (the shell forgets reaped children: "wait: pid ... is not a child"),
# a file cannot.
RESULTS="$(mktemp -d "${TMPDIR:-/tmp}/nvx-fuzz-results.XXXXXX")"
trap 'rm -rf "$RESULTS"' EXIT

run_one() {
  local bin="$1" name corpus seeds log rc
  name="$(basename "$bin")"
  corpus="$CORPUS_ROOT/$name"
  log="$CORPUS_ROOT/$name.log"
  mkdir -p "$corpus"
  seeds=()
  while IFS= read -r d; do seeds+=("$d"); done < <(find "$SRC" -type d -path "*/corpus/$name" 2>/dev/null)
  rc=0
  "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$CORPUS_ROOT/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1 || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "ok      $name ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') Eingaben)"
  else
    echo "FEHLER  $name: Absturz oder Abweichung (Exit-Code $rc), Protokoll: $log"
  fi
  # Written last and renamed into place: a present file is a complete result.
  echo "$rc" >"$RESULTS/$name.tmp" && mv "$RESULTS/$name.tmp" "$RESULTS/$name.rc"
}

finished() { find "$RESULTS" -name '*.rc' | wc -l; }

STARTED=0
for bin in "${FUZZERS[@]}"; do
  while [ $((STARTED - $(finished))) -ge "$JOBS" ]; do sleep 0.2; done
  run_one "$bin" &
  STARTED=$((STARTED + 1))
done
# Waiting for all jobs needs no job's status; the results are in the files.
wait || true

FAILED=0
for bin in "${FUZZERS[@]}"; do
  name="$(basename "$bin")"
  if [ ! -f "$RESULTS/$name.rc" ]; then
    echo "FEHLER  $name: kein Ergebnis (der Lauf wurde abgebrochen)"
    FAILED=1
  elif [ "$(cat "$RESULTS/$name.rc")" != 0 ]; then
    echo "---- $name ($CORPUS_ROOT/$name.log, Ende):"
    tail -n 40 "$CORPUS_ROOT/$name.log" | sed 's/^/    /'
    FAILED=1
  fi
done

if [ $FAILED -ne 0 ]; then
  echo "Fuzzer haben Fehler gefunden." >&2
  exit 1
fi
echo "Alle ${#FUZZERS[@]} Fuzzer ohne Befund."
