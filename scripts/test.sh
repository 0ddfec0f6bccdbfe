#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the full build, then the engine and processor suites again under AddressSanitizer and UBSan
# (the processor's code without the deliverables, which the release build tests in a host), the
# suites that start threads under ThreadSanitizer, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

bash scripts/install-deps.sh test
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

echo "== Format"
bash scripts/check-format.sh

echo "== Test build (optimised, with debug information)"
cmake -S . -B build/test "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test --parallel "$jobs"

echo "== Sanitizer build (engine, tools and the processor's code)"
cmake -S . -B build/sanitize "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
      -DQ8M_SANITIZE=ON -DQ8M_BUILD_DELIVERABLES=OFF -DQ8M_BUILD_BENCH=OFF
cmake --build build/sanitize --parallel "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The ThreadSanitizer and fuzz builds are made at the lowest priority while suites run, in the
# cores those leave idle (a long suite runs alone at the end); their output goes to a log.
background_build() {
    local name=$1
    shift
    nice -n 19 bash -c "$*" >"build/$name-build.log" 2>&1
}
wait_for_build() {
    if ! wait "$1"; then
        echo "== The $2 build failed; the end of build/$2-build.log:"
        tail -n 60 "build/$2-build.log"
        return 1
    fi
}
mkdir -p build

background_build tsan "cmake -S . -B build/tsan ${generator[*]} -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQ8M_TSAN=ON -DQ8M_BUILD_DELIVERABLES=OFF -DQ8M_BUILD_BENCH=OFF &&
    cmake --build build/tsan --parallel $jobs --target q8m_tests_plugin q8m_tests_services" &
tsan_build=$!

echo "== Sanitizer tests (the ThreadSanitizer build is made meanwhile)"
ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs"
wait_for_build "$tsan_build" tsan

background_build fuzz "CC=clang CXX=clang++ cmake -S . -B build/fuzz ${generator[*]} -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQ8M_BUILD_FUZZ=ON -DQ8M_BUILD_DELIVERABLES=OFF -DQ8M_BUILD_BENCH=OFF &&
    cmake --build build/fuzz --parallel $jobs --target q8m_fuzz" &
fuzz_build=$!

echo "== ThreadSanitizer (the suites that start threads: the processor's and the services'; the fuzz build is made meanwhile)"
bash scripts/run-tsan-tests.sh build/tsan "$jobs"
wait_for_build "$fuzz_build" fuzz

echo "== Fuzzing (clang, libFuzzer; the targets side by side, about a minute)"
Q8M_FUZZ_SECONDS=60 build/fuzz/tests/fuzz/run-fuzzers.sh

echo "== Tests"
ctest --test-dir build/test --output-on-failure --parallel "$jobs"
