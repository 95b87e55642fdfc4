#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz for FUZZ_SECONDS each and reports what
# each found. Exits non-zero when any target found a crash, a leak or a
# time-out. Called by `make fuzz` after the build; usage:
#   fuzz/run.sh BUILD_DIR [target...]
# A target's extra libFuzzer flags (-max_len=...) are in fuzz/<target>/flags.
set -uo pipefail

build=${1:?build folder}
shift
seconds=${FUZZ_SECONDS:-60}
src=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$build/fuzz-findings" && cd "$build/fuzz-findings" && pwd)
work=$(mkdir -p "$build/fuzz-corpus" && cd "$build/fuzz-corpus" && pwd)

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$src"/*/; do
    name=$(basename "$dir")
    [ -f "$dir/$name.cpp" ] && targets+=("$name")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
summary=()
failed=0
for t in "${targets[@]}"; do
  bin="$build/fuzz/fuzz-$t"
  if [ ! -x "$bin" ]; then
    summary+=("$t: not built ($bin)")
    failed=1
    continue
  fi
  # New inputs go to a working corpus in the build folder; the seed corpus
  # and regressions in the source tree are only read.
  mkdir -p "$work/$t" "$out/$t"
  seeds=("$src/$t/corpus")
  [ -d "$src/$t/regressions" ] && seeds+=("$src/$t/regressions")
  # Seeds the build makes (real movies for the movie probe).
  [ -d "$build/fuzz-seeds/$t" ] && seeds+=("$build/fuzz-seeds/$t")
  extra=()
  [ -f "$src/$t/flags" ] && read -r -a extra < <(grep -v '^#' "$src/$t/flags" | tr '\n' ' ')
  log="$out/$t.log"
  echo "fuzz: $t for ${seconds}s (log $log)"
  touch "$out/$t/.started"
  "$bin" "$work/$t" "${seeds[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 \
    -artifact_prefix="$out/$t/" "${extra[@]}" > "$log" 2>&1
  rc=$?
  # A target whose flags let it run on past a finding (fork mode) still
  # leaves the finding's input behind: every input written this run counts.
  artifacts=$(find "$out/$t" -maxdepth 1 -type f -newer "$out/$t/.started" \( -name 'crash-*' -o -name 'leak-*' \
              -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  kind=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [^(]*' "$log" | head -1 | cut -c8-72)
  if [ $rc -ne 0 ] || [ -n "$artifacts" ]; then
    failed=1
    # Forked runs keep each job's report in its own log: name the kinds by their inputs.
    [ -z "$kind" ] && [ -n "$artifacts" ] && kind=$(for a in $artifacts; do basename "$a" | cut -d- -f1; done | sort -u | tr '\n' ' ')
    summary+=("$t: FOUND ${kind:-exit $rc}")
    for a in $artifacts; do summary+=("    $(basename "$a" | cut -d- -f1): $a"); done
    [ -z "$artifacts" ] && summary+=("    see $log")
  else
    runs=$(grep -m1 -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$')
    summary+=("$t: nothing found in ${runs:-?} runs")
  fi
done

echo
echo "fuzz findings (folder $out):"
for line in "${summary[@]}"; do echo "  $line"; done
exit $failed
