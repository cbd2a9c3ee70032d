# Shared steps of run.sh and test.sh: install missing Debian packages, configure and build.
# Sourced, not run.

NVX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Parallel jobs for building and testing; NVX_JOBS lowers it on a shared machine.
NVX_JOBS="${NVX_JOBS:-$(nproc)}"

# Installs the packages that are not installed yet (through sudo when not root).
nvx_ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installiere fehlende Pakete: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

NVX_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev qt6-base-dev libsqlite3-dev sqlite3 unixodbc unixodbc-dev odbc-mariadb tdsodbc
  libxml2-dev libxml2-utils libicu-dev qt6-translations-l10n libktoblzcheck1-dev libktoblzcheck1v5)
NVX_TEST_PACKAGES=(mariadb-server mariadb-client clang libclang-rt-14-dev xvfb xauth clang-format-14)

# nvx_build DIR [cmake options...]: configures (once) and builds everything into DIR.
nvx_build() {
  local dir="$1"; shift
  cmake -S "$NVX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$NVX_JOBS"
}

# nvx_check_format: every C++ file of the tree as clang-format 14 writes it with the project's
# .clang-format; names the files that differ and fails.
nvx_check_format() {
  local bad
  command -v clang-format-14 >/dev/null || { echo "clang-format-14 fehlt (Paket clang-format-14)" >&2; return 1; }
  # xargs fails when a file differs; the names are read from what clang-format says.
  bad=$( (cd "$NVX_ROOT" && {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'
    else
      find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
    fi
  } | xargs -0 -r -n 50 -P "$NVX_JOBS" clang-format-14 --style=file --dry-run --Werror 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u) || true)
  if [ -n "$bad" ]; then
    echo "Nicht nach .clang-format formatiert (clang-format-14 -i DATEI):" >&2
    printf '  %s\n' $bad >&2
    return 1
  fi
}
