#!/usr/bin/env bash
# Runs the processor's and the services' suites of a ThreadSanitizer build: the processor's in
# shards side by side, each under its own virtual display (windows need one). Any report fails
# the run; the shard's log is printed.
set -euo pipefail
build=${1:?usage: run-tsan-tests.sh BUILD_FOLDER [JOBS]}
jobs=${2:-$(nproc)}
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
logs="$build/tsan-logs"
mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export Q8M_SOURCE_DIR="$source_dir"

failed=0
report() {
    echo "== $1 failed; the end of $2:"
    tail -n 80 "$2"
    failed=1
}

if ! timeout 900 "$build/tests/q8m_tests_services" >"$logs/services.log" 2>&1; then
    report services "$logs/services.log"
fi

shards=$((jobs < 8 ? jobs : 8))
pids=()
for ((i = 0; i < shards; ++i)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i timeout 1200 \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/plugin/q8m_tests_plugin" >"$logs/plugin-$i.log" 2>&1 &
    pids+=($!)
    # xvfb-run -a takes the first free display without a lock: start the next one after this
    # one has claimed its display.
    sleep 2
done
for ((i = 0; i < shards; ++i)); do
    wait "${pids[$i]}" || report "processor shard $i" "$logs/plugin-$i.log"
done
[[ $failed -eq 0 ]] && echo "ThreadSanitizer: no reports"
exit $failed
