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
  libxml2-dev libxml2-utils qt6-translations-l10n libktoblzcheck1-dev libktoblzcheck1v5)
NVX_TEST_PACKAGES=(mariadb-server mariadb-client clang libclang-rt-14-dev xvfb xauth)

# nvx_build DIR [cmake options...]: configures (once) and builds everything into DIR.
nvx_build() {
  local dir="$1"; shift
  cmake -S "$NVX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$NVX_JOBS"
}
