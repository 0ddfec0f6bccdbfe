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

echo "== Sanitizer tests"
ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs"

echo "== ThreadSanitizer (the suites that start threads: the processor's and the services')"
cmake -S . -B build/tsan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQ8M_TSAN=ON -DQ8M_BUILD_DELIVERABLES=OFF -DQ8M_BUILD_BENCH=OFF
cmake --build build/tsan --parallel "$jobs" --target q8m_tests_plugin q8m_tests_services
bash scripts/run-tsan-tests.sh build/tsan "$jobs"

echo "== Fuzzing (clang, libFuzzer; the targets side by side, about two minutes)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQ8M_BUILD_FUZZ=ON -DQ8M_BUILD_DELIVERABLES=OFF -DQ8M_BUILD_BENCH=OFF
cmake --build build/fuzz --parallel "$jobs" --target q8m_fuzz
Q8M_FUZZ_SECONDS=120 build/fuzz/tests/fuzz/run-fuzzers.sh

echo "== Tests"
ctest --test-dir build/test --output-on-failure --parallel "$jobs"
