#!/usr/bin/env bash
# Steps the time of day under a running run, one case at a time, and prints
# a Markdown table (bench/bench_clock_steps.cpp says what it measures).
#
#   bench/clock-steps.sh [BENCH]    BENCH: build-tests/bench/bench_clock_steps
#
# Each case runs the bench under libfaketime (Debian package faketime) with
# a fake clock a little before the step: an offset "+SECONDS" in a file of
# its own, read afresh at every clock read where the bench rewrites it, and
# the steady clock left true. The time of day passes midnight or the end
# of summer time by itself; the bench sets the clock back or forward by
# rewriting the offset. Each case runs with Stop clicked 0.15 s after the
# step, and without Stop on a run that spans the step. A case that has not
# ended after TIMEOUT seconds is killed and its row says so. Builds nothing.
set -euo pipefail

bench=${1:-build-tests/bench/bench_clock_steps}
libfaketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
timeout_seconds=${TIMEOUT:-20}
# Seconds from the bench's start to the step: the window and two short runs
# to warm up come first.
lead=1.0

if [[ ! -x $bench ]]; then
    echo "clock-steps.sh: no bench at $bench (build the tests first)" >&2
    exit 2
fi
if [[ ! -r $libfaketime ]]; then
    echo "clock-steps.sh: no $libfaketime (apt-get install --no-remove faketime)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=()

# run_case LABEL TZ STEP SHIFT: STEP is the moment of the step, as GNU date
# reads it; SHIFT the seconds the bench sets the clock by then, or "" for a
# step the time of day takes by itself.
run_case() {
    local label=$1 zone=$2 step=$3 shift_by=$4
    local step_at
    step_at=$(date -d "$step" +%s.%N)
    local variant
    for variant in stop no-stop; do
        local args=(--label "$label" --step-at "$step_at")
        [[ -n $shift_by ]] && args+=(--shift "$shift_by")
        [[ $variant == no-stop ]] && args+=(--no-stop)
        local file=$work/faketime
        awk -v step="$step_at" -v lead="$lead" -v now="$(date +%s.%N)" \
            'BEGIN { printf "%+.6f\n", step - lead - now }' >"$file"
        # The file is read afresh at every clock read only where the bench
        # rewrites it: such a read costs some 7 us, and just after midnight
        # the run reads the clock before nearly every point, so a run across
        # midnight would take minutes instead of a second.
        local no_cache=0
        [[ -n $shift_by ]] && no_cache=1
        local row status=0
        row=$(timeout --kill-after=5 "$timeout_seconds" env TZ="$zone" \
            LD_PRELOAD="$libfaketime" FAKETIME_TIMESTAMP_FILE="$file" FAKETIME_NO_CACHE=$no_cache \
            FAKETIME_DONT_FAKE_MONOTONIC=1 "$bench" "${args[@]}") || status=$?
        if ((status == 124 || status == 137)); then
            local run="10000 x 10000, Stop 0.15 s after the step"
            [[ $variant == no-stop ]] && run="no Stop"
            row="| $label | $run | not within $timeout_seconds s | not within $timeout_seconds s | — |"
        elif ((status != 0)); then
            row="| $label | $variant | the bench failed ($status) | | |"
        fi
        rows+=("$row")
    done
}

run_case "no step (control)" UTC "2026-03-10 12:00:00 UTC" 0
run_case "local midnight passes (UTC)" UTC "2026-03-15 00:00:00 UTC" ""
run_case "summer time ends (Europe/Berlin, 03:00 CEST to 02:00 CET)" Europe/Berlin \
    "2026-10-25 03:00:00 +0200" ""
run_case "clock set back 1 h" UTC "2026-03-10 12:00:00 UTC" -3600
run_case "clock set forward 2 h" UTC "2026-03-10 12:00:00 UTC" 7200
run_case "clock set back 1 day" UTC "2026-03-10 12:00:00 UTC" -86400

echo "| case | run | longest gap between frames, 0.2 s before the step to 1 s after (ms) | Stop honoured after (ms) | points plotted |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
