#!/bin/bash
# Throwaway MariaDB server for the tests, on 127.0.0.1 only, with its own data folder.
#
#   source <(tests/support/mariadb.sh start)   # starts it; the output is one line that sources the
#                                              # settings file (NVX_MYSQL_HOST, NVX_MYSQL_PORT,
#                                              # NVX_MYSQL_USER, NVX_MYSQL_PASSWORD,
#                                              # NVX_MYSQL_DATABASE, ODBCSYSINI, NVX_MARIADB_DIR)
#   tests/support/mariadb.sh stop              # stops the server by its PID, removes the folder
#   tests/support/mariadb.sh stop DIR          # the same for the folder DIR (when NVX_MARIADB_DIR
#                                              # is not in the environment)
#
# The folder is created below $NVX_TMP (or $TMPDIR, or /tmp). With NVX_TMP set, the settings file
# is $NVX_TMP/mariadb.env (so `tests/support/mariadb.sh start; source "$NVX_TMP/mariadb.env"`
# works as well), and stop finds the server through it. The password is generated per run and
# kept only in the settings file (mode 600); it is never written to stdout or stderr. The test user
# may use the database NVX_MYSQL_DATABASE and create and drop databases named nvx_t_*, so that each
# test can work in a fresh database of its own.
set -euo pipefail

log() { echo "mariadb.sh: $*" >&2; }

find_maodbc() {
  local lib
  lib=$(dpkg -L odbc-mariadb 2>/dev/null | grep -m1 '/libmaodbc\.so$' || true)
  if [ -z "$lib" ]; then
    lib=$(find /usr/lib /usr/local/lib -name libmaodbc.so 2>/dev/null | head -n1 || true)
  fi
  [ -n "$lib" ] || { log "libmaodbc.so nicht gefunden (Paket odbc-mariadb)"; return 1; }
  echo "$lib"
}

find_tdsodbc() {
  local lib
  lib=$(dpkg -L tdsodbc 2>/dev/null | grep -m1 '/libtdsodbc\.so$' || true)
  if [ -z "$lib" ]; then
    lib=$(find /usr/lib /usr/local/lib -name libtdsodbc.so 2>/dev/null | head -n1 || true)
  fi
  echo "$lib"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

random_password() {
  # 32 characters from the kernel's random source; letters and digits only, so that it needs no
  # quoting in SQL, in the shell or in an ODBC connection string.
  head -c 256 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 32
}

start() {
  local base dir port pw rootpw maodbc tds i user_opt=()
  base=${NVX_TMP:-${TMPDIR:-/tmp}}
  mkdir -p "$base"
  dir=$(mktemp -d "$base/nvx-mariadb.XXXXXX")
  chmod 700 "$dir"
  mkdir -p "$dir/data" "$dir/odbc"

  if [ "$(id -u)" = 0 ]; then
    user_opt=(--user=root)
  fi

  log "Datenordner $dir"
  if ! mariadb-install-db --no-defaults --datadir="$dir/data" "${user_opt[@]}" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1; then
    log "mariadb-install-db fehlgeschlagen, siehe $dir/install.log"
    return 1
  fi

  for i in $(seq 1 50); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" || break
  done

  mariadbd --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$dir/mariadb.sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mariadb.pid" \
    --log-error="$dir/error.log" --skip-name-resolve --character-set-server=latin1 \
    --collation-server=latin1_swedish_ci --innodb-buffer-pool-size=32M \
    --max-connections=200 >/dev/null 2>&1 &
  echo $! >"$dir/mariadbd.pid"

  for i in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$dir/mariadb.sock" -uroot ping >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$(cat "$dir/mariadbd.pid")" 2>/dev/null; then
      log "mariadbd beendet sich beim Start, siehe $dir/error.log"
      return 1
    fi
    sleep 0.1
  done
  if ! mariadb-admin --no-defaults --socket="$dir/mariadb.sock" -uroot ping >/dev/null 2>&1; then
    log "mariadbd antwortet nicht, siehe $dir/error.log"
    return 1
  fi

  pw=$(random_password)
  rootpw=$(random_password)
  mariadb --no-defaults --socket="$dir/mariadb.sock" -uroot <<SQL
CREATE DATABASE nvx_test CHARACTER SET latin1;
CREATE USER 'nvx'@'127.0.0.1' IDENTIFIED BY '$pw';
CREATE USER 'nvx'@'localhost' IDENTIFIED BY '$pw';
GRANT ALL PRIVILEGES ON \`nvx_test\`.* TO 'nvx'@'127.0.0.1', 'nvx'@'localhost';
GRANT ALL PRIVILEGES ON \`nvx\\_t\\_%\`.* TO 'nvx'@'127.0.0.1', 'nvx'@'localhost';
ALTER USER 'root'@'localhost' IDENTIFIED BY '$rootpw';
FLUSH PRIVILEGES;
SQL

  maodbc=$(find_maodbc)
  tds=$(find_tdsodbc)
  {
    echo "[MariaDB Unicode]"
    echo "Description = MariaDB Connector/ODBC"
    echo "Driver = $maodbc"
    echo
    echo "[MySQL ODBC 8.0 Unicode Driver]"
    echo "Description = MariaDB Connector/ODBC under the name users' connection strings give"
    echo "Driver = $maodbc"
    if [ -n "$tds" ]; then
      echo
      echo "[FreeTDS]"
      echo "Description = FreeTDS"
      echo "Driver = $tds"
    fi
  } >"$dir/odbc/odbcinst.ini"
  : >"$dir/odbc/odbc.ini"

  local envfile="$dir/mariadb.env"
  [ -n "${NVX_TMP:-}" ] && envfile="$NVX_TMP/mariadb.env"
  (
    umask 077
    {
      echo "export NVX_MARIADB_DIR='$dir'"
      echo "export NVX_MYSQL_HOST=127.0.0.1"
      echo "export NVX_MYSQL_PORT=$port"
      echo "export NVX_MYSQL_USER=nvx"
      echo "export NVX_MYSQL_PASSWORD='$pw'"
      echo "export NVX_MYSQL_DATABASE=nvx_test"
      echo "export ODBCSYSINI='$dir/odbc'"
    } >"$envfile"
  )
  echo "$envfile" >"$dir/envfile"
  log "bereit auf 127.0.0.1:$port"
  echo ". '$envfile'"
}

stop() {
  local dir=${1:-${NVX_MARIADB_DIR:-}} pid i
  if [ -z "$dir" ] && [ -n "${NVX_TMP:-}" ] && [ -f "$NVX_TMP/mariadb.env" ]; then
    dir=$(sed -n "s/^export NVX_MARIADB_DIR='\(.*\)'$/\1/p" "$NVX_TMP/mariadb.env")
  fi
  [ -n "$dir" ] || { log "kein Datenordner (NVX_MARIADB_DIR oder Argument)"; return 1; }
  [ -f "$dir/mariadbd.pid" ] || { log "kein laufender Server in $dir"; return 1; }
  pid=$(cat "$dir/mariadbd.pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for i in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      log "mariadbd ($pid) reagiert nicht, wird hart beendet"
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  if [ -f "$dir/envfile" ]; then rm -f "$(cat "$dir/envfile")"; fi
  case "$dir" in
    */nvx-mariadb.*) rm -rf "$dir" ;;
  esac
  log "gestoppt"
}

case "${1:-}" in
  start) start ;;
  stop) shift; stop "$@" ;;
  *) echo "Aufruf: $0 start | stop [DIR]" >&2; exit 2 ;;
esac
