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
#   tests/support/mariadb.sh start --env FILE  # a further server of its own (another folder and
#                                              # port), its settings in FILE; stdout as above
#   tests/support/mariadb.sh halt DIR          # stops the server of DIR, keeps folder and data
#   tests/support/mariadb.sh resume DIR        # starts it again on the same port and data
#
# Tests that stop and start a server (a restart in the middle of a test) use a server of their own
# started with --env, never the shared one that other tests use at the same time.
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

# Runs mariadbd on the folder's data and port and waits until it answers.
run_server() {
  local dir=$1 port=$2 i out user_opt=()
  if [ "$(id -u)" = 0 ]; then
    user_opt=(--user=root)
  fi
  mariadbd --no-defaults "${user_opt[@]}" --datadir="$dir/data" --socket="$dir/mariadb.sock" \
    --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mariadb.pid" \
    --log-error="$dir/error.log" --skip-name-resolve --character-set-server=latin1 \
    --collation-server=latin1_swedish_ci --innodb-buffer-pool-size=32M \
    --max-connections=200 --tmpdir="$dir/tmp" >/dev/null 2>&1 &
  echo $! >"$dir/mariadbd.pid"
  echo "$port" >"$dir/port"

  for i in $(seq 1 300); do
    # Once root has its password, a refused login shows that the server answers as well.
    if out=$(mariadb-admin --no-defaults --socket="$dir/mariadb.sock" -uroot ping 2>&1) ||
        [[ "$out" == *"Access denied"* ]]; then
      return 0
    fi
    if ! kill -0 "$(cat "$dir/mariadbd.pid")" 2>/dev/null; then
      log "mariadbd beendet sich beim Start, siehe $dir/error.log"
      return 1
    fi
    sleep 0.1
  done
  log "mariadbd antwortet nicht, siehe $dir/error.log"
  return 1
}

# Stops the server of the folder by its PID and waits until it is gone.
halt_server() {
  local dir=$1 pid i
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
}

start() {
  local base dir port pw rootpw maodbc tds i envfile="" user_opt=()
  if [ "${1:-}" = "--env" ]; then
    envfile=${2:?"Aufruf: $0 start --env DATEI"}
  fi
  base=${NVX_TMP:-${TMPDIR:-/tmp}}
  mkdir -p "$base"
  dir=$(mktemp -d "$base/nvx-mariadb.XXXXXX")
  chmod 700 "$dir"
  # Each server keeps its temporary tables in a folder of its own, so that no other program's
  # clean-up of the common temporary folder can take them away mid-statement.
  mkdir -p "$dir/data" "$dir/odbc" "$dir/tmp"

  if [ "$(id -u)" = 0 ]; then
    user_opt=(--user=root)
  fi

  log "Datenordner $dir"
  if ! TMPDIR="$dir/tmp" mariadb-install-db --no-defaults --datadir="$dir/data" "${user_opt[@]}" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1; then
    log "mariadb-install-db fehlgeschlagen: $(grep -i -m 5 -E 'error|fehler' "$dir/install.log" | tr '\n' ' ') $(tail -n 3 "$dir/install.log" | tr '\n' ' ')"
    rm -rf "$dir"
    return 1
  fi

  for i in $(seq 1 50); do
    port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    port_in_use "$port" || break
  done

  if ! run_server "$dir" "$port"; then
    # Nothing of a server that did not come up stays behind (a port taken meanwhile, say).
    log "$(tail -n 3 "$dir/error.log" 2>/dev/null | tr '\n' ' ')"
    halt_server "$dir" || true
    rm -rf "$dir"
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

  if [ -z "$envfile" ]; then
    envfile="$dir/mariadb.env"
    [ -n "${NVX_TMP:-}" ] && envfile="$NVX_TMP/mariadb.env"
  fi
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
  local dir=${1:-${NVX_MARIADB_DIR:-}}
  if [ -z "$dir" ] && [ -n "${NVX_TMP:-}" ] && [ -f "$NVX_TMP/mariadb.env" ]; then
    dir=$(sed -n "s/^export NVX_MARIADB_DIR='\(.*\)'$/\1/p" "$NVX_TMP/mariadb.env")
  fi
  [ -n "$dir" ] || { log "kein Datenordner (NVX_MARIADB_DIR oder Argument)"; return 1; }
  halt_server "$dir"
  if [ -f "$dir/envfile" ]; then rm -f "$(cat "$dir/envfile")"; fi
  case "$dir" in
    */nvx-mariadb.*) rm -rf "$dir" ;;
  esac
  log "gestoppt"
}

halt() {
  local dir=${1:?"Aufruf: $0 halt DIR"}
  halt_server "$dir"
  log "angehalten"
}

resume() {
  local dir=${1:?"Aufruf: $0 resume DIR"}
  [ -f "$dir/port" ] || { log "kein Server in $dir"; return 1; }
  if kill -0 "$(cat "$dir/mariadbd.pid")" 2>/dev/null; then
    log "der Server in $dir ist schon gestartet"
    return 1
  fi
  run_server "$dir" "$(cat "$dir/port")"
  log "wieder bereit auf 127.0.0.1:$(cat "$dir/port")"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  halt) shift; halt "$@" ;;
  resume) shift; resume "$@" ;;
  *) echo "Aufruf: $0 start [--env DATEI] | stop [DIR] | halt DIR | resume DIR" >&2; exit 2 ;;
esac
