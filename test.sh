#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, starts a throwaway MariaDB on loopback and
# runs every test:
# the unit and integration tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each fuzzer for a bounded time.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$NVX_ROOT"

nvx_ensure_packages "${NVX_BUILD_PACKAGES[@]}" "${NVX_TEST_PACKAGES[@]}"

echo "== Formatierung (clang-format 14)"
nvx_check_format

JOBS="$NVX_JOBS"
export NVX_TMP="$(mktemp -d /tmp/nvx-test.XXXXXX)"
cleanup() {
  if [ -x tests/support/mariadb.sh ]; then tests/support/mariadb.sh stop >/dev/null 2>&1 || true; fi
  rm -rf "$NVX_TMP"
}
trap cleanup EXIT

echo "== Build (build/)"
nvx_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVX_WERROR=ON

echo "== MariaDB-Testserver"
if [ -x tests/support/mariadb.sh ]; then
  tests/support/mariadb.sh start
  # shellcheck disable=SC1091
  source "$NVX_TMP/mariadb.env"
fi

export QT_QPA_PLATFORM=offscreen
echo "== Tests"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 600

echo "== Tests mit AddressSanitizer und UndefinedBehaviorSanitizer (build/sanitize)"
nvx_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DNVX_SANITIZE=ON -DNVX_BUILD_BENCH=OFF -DNVX_BUILD_FUZZ=OFF
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$NVX_ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/sanitize --output-on-failure -j "$JOBS" --timeout 900

echo "== Fuzzer (build/fuzz, clang)"
nvx_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNVX_BUILD_GUI=OFF -DNVX_BUILD_BENCH=OFF -DNVX_BUILD_TESTS=OFF
if [ -x fuzz/run_fuzzers.sh ]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-20}" fuzz/run_fuzzers.sh build/fuzz
fi

echo "Alle Tests bestanden."
