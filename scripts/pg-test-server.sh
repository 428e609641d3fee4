#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the tests: a new cluster in a folder of its own, reached
# only through a socket in that folder (no TCP port, no system service), removed when stopped.
#   scripts/pg-test-server.sh start DIR [--fsync]
#                                         makes the cluster in DIR, starts it, creates the
#                                         database pixlore_test and writes DIR/url; the server
#                                         runs with fsync off (nothing it holds outlives it)
#                                         unless --fsync asks for a server that syncs its
#                                         commits as a real one does (for the benchmarks)
#   scripts/pg-test-server.sh stop DIR    stops the server and removes DIR
# Clients connect as the role pixlore to the socket folder DIR, without a password (only
# local users who can enter DIR reach it), e.g.
#   psql "host=DIR user=pixlore dbname=pixlore_test"
# The server never runs as root: under root it runs as PIXLORE_PG_USER, else the system's
# postgres user, else a user pixlore-pg made for it. PIXLORE_PG_BINDIR names the server's
# programs (default /usr/lib/postgresql/15/bin).
# Exit status 0 when done; 77 (a skip) when no server can be run here, with the reason.
set -euo pipefail

bindir=${PIXLORE_PG_BINDIR:-/usr/lib/postgresql/15/bin}
port=5432 # names the socket file only: the server listens on no TCP address

usage() {
    echo "usage: $0 start DIR [--fsync] | stop DIR" >&2
    exit 2
}

skip() {
    echo "pg-test-server: $*; the tests that need a PostgreSQL server are skipped" >&2
    exit 77
}

[ $# -ge 2 ] || usage
command=$1
dir=$2
fsync=off
if [ $# -eq 3 ] && [ "$command" = start ] && [ "$3" = --fsync ]; then
    fsync=on
elif [ $# -ne 2 ]; then
    usage
fi
[ -n "$dir" ] && [ "$dir" != / ] || usage

# Who runs the server, and how a command is run as that user.
server_user() {
    if [ "$(id -u)" != 0 ]; then
        id -un
        return
    fi
    local user=${PIXLORE_PG_USER:-}
    if [ -z "$user" ]; then
        if getent passwd postgres >/dev/null; then
            user=postgres
        else
            user=pixlore-pg
            getent passwd "$user" >/dev/null ||
                useradd --system --no-create-home --shell /usr/sbin/nologin "$user" >/dev/null 2>&1 ||
                skip "running as root and no unprivileged user could be made for the server"
        fi
    fi
    [ "$(id -u "$user" 2>/dev/null)" != 0 ] || skip "the server's user $user is root"
    echo "$user"
}

as_server() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u "$user" -- "$@"
    else
        "$@"
    fi
}

start() {
    [ -x "$bindir/initdb" ] && [ -x "$bindir/pg_ctl" ] ||
        skip "no PostgreSQL 15 server programs in $bindir (install postgresql-15)"
    user=$(server_user)
    if [ -e "$dir/data/postmaster.pid" ]; then
        # A server left by a run that was stopped short: stop it and start afresh.
        as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 0700 "$dir"
    [ "$(id -u)" = 0 ] && chown "$user" "$dir"
    as_server "$bindir/initdb" -D "$dir/data" -U pixlore --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        echo "pg-test-server: initdb failed in $dir" >&2
        exit 1
    }
    as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port -c fsync=$fsync" \
        start >/dev/null || {
        cat "$dir/server.log" >&2
        echo "pg-test-server: the server did not start in $dir" >&2
        exit 1
    }
    as_server "$bindir/psql" -X -q -h "$dir" -p "$port" -U pixlore -d postgres \
        -c 'CREATE DATABASE pixlore_test' >/dev/null
    echo "postgresql://pixlore@/pixlore_test?host=$dir&port=$port" >"$dir/url"
    echo "pg-test-server: PostgreSQL runs as $user on the socket in $dir (fsync $fsync)"
}

stop() {
    if [ -e "$dir/data/postmaster.pid" ]; then
        user=$(server_user)
        as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    fi
    rm -rf "$dir"
    echo "pg-test-server: stopped and removed $dir"
}

case "$command" in
    start) start ;;
    stop) stop ;;
    *) usage ;;
esac
