#!/usr/bin/env bash
# snapshots.sh PROFILE TOUR SERVER COMPARE REFERENCES OUT: walks the whole
# tour on the device profile PROFILE (KV_DEVICE) in a fresh container against
# a local server it starts on free ports, its screens drawn at one pixel a
# point, and compares every picture the tour wrote with the reference of the
# same name in REFERENCES/PROFILE (kv-compare-snapshots). Pictures that differ
# are written with their differences to OUT/PROFILE. With
# KV_RECORD_SNAPSHOTS=1 the tour's pictures become the references instead.
set -uo pipefail
profile=$1
tour=$2
server=$3
compare=$4
references=$5
failures=$6
source "$(dirname "$0")/tour-server.sh"

# Fixed inputs, so the same screens come out on every run: a new install,
# the brand's time zone, the phone's clock and the server's stopped at one
# instant (Monday 2 March 2026, 09:30 in the brand's zone; the server's SMS
# codes then count up too), and the verification kit's card marks counted
# rather than random.
clock=1772415000
start_server KV_LOCAL_SERVER_CLOCK="${clock}000"
mkdir -p "$work/container" "$work/screens"
env KV_CONTAINER="$work/container" KV_KEYCHAIN="$work/keychain.json" KV_KEYCHAIN_KEYRING=off \
    KV_SERVER_URLS="$work/urls.json" KV_DEVICE="$profile" KV_TOUR_SCALE=1 KV_TOUR_CLOCK="$clock" \
    KV_VERIFY_KIT_NONCES=count TZ=Asia/Shanghai \
    "$tour" --out "$work/screens" >"$work/tour.out" 2>&1
status=$?
if [ "$status" != 0 ]; then
  echo "the tour on $profile did not reach the end of every road (status $status); its last lines:"
  tail -40 "$work/tour.out"
  exit 1
fi

record=()
[ "${KV_RECORD_SNAPSHOTS:-0}" = 1 ] && record=(--record)
"$compare" --screens "$work/screens" --references "$references/$profile" --out "$failures/$profile" \
  --allowances "$references/allowances.txt" \
  --record-hint "record the references with \`make snapshots\` (or KV_RECORD_SNAPSHOTS=1 ctest -R TourSnapshot.$profile)" \
  "${record[@]}"
