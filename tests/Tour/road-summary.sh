#!/usr/bin/env bash
# road-summary.sh TOUR SERVER: runs the tour twice against a local server it
# starts on free ports, each time with one road that cannot reach its end,
# and checks the exit status and the summary of the roads.
set -uo pipefail
tour=$1
server=$2
source "$(dirname "$0")/tour-server.sh"
failures=0

# run_tour NAME EXPECTED-STATUS ONLY ENV... : runs the tour in a fresh container.
run_tour() {
  local name=$1 expected=$2 only=$3
  shift 3
  rm -rf "$work/container" "$work/screens" && mkdir -p "$work/container" "$work/screens"
  env KV_CONTAINER="$work/container" KV_KEYCHAIN="$work/keychain-$name.json" KV_KEYCHAIN_KEYRING=off \
      KV_SERVER_URLS="$work/urls.json" "$@" "$tour" --out "$work/screens" --only "$only" >"$work/$name.out" 2>&1
  local status=$?
  if [ "$status" != "$expected" ]; then
    echo "$name: the tour exited with $status, expected $expected"; failures=$((failures + 1))
  fi
}

# expect NAME LINE: the tour's output of NAME holds LINE as a whole line.
expect() {
  if ! grep -Fxq -- "$2" "$work/$1.out"; then
    echo "$1: missing line: $2"; failures=$((failures + 1))
  fi
}

# The phone's network is off: the login cannot reach the server, and the
# road after it is skipped, not reported as failed on its own.
start_server
run_tour offline 1 paying KV_REACHABILITY=none
expect offline "tour:   login: failed: the network is unreachable (KV_REACHABILITY=none)"
expect offline "tour:   paying: skipped because login did not reach its end"
expect offline "tour: 0 of 2 roads reached their end"

# The server cannot read its shops file: the member logs in and passes the
# identity checks, and the reservation road fails at the store list, naming
# the shops file rather than the store list alone.
start_server KV_SHOPS_FILE=/nonexistent/qvshops.json
run_tour noshops 1 identity,reservation KV_SHOPS_FILE=/nonexistent/qvshops.json
expect noshops "tour:   login: reached its end"
expect noshops "tour:   identity: reached its end"
expect noshops "tour:   reservation: failed: the shops file could not be read (KV_SHOPS_FILE=/nonexistent/qvshops.json)"
expect noshops "tour: 2 of 3 roads reached their end"

if [ "$failures" -ne 0 ]; then
  for name in offline noshops; do
    echo "---- $name"; tail -40 "$work/$name.out"
  done
  exit 1
fi
echo "road summaries as expected"
