#!/usr/bin/env bash
# Builds everything and runs every test: the main build (unit, GPU and end-to-end tests under a
# virtual X display, with the Windows version cross-built and played under Wine beside it, and the
# release's archives run in fresh Debian 12 and 13 roots and under Wine), an
# AddressSanitizer + UndefinedBehaviorSanitizer build of the unit tests, a ThreadSanitizer build of
# the concurrent tests, and bounded libFuzzer runs. Installs its own dependencies. Exits non-zero
# when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
status=0
run() {  # run LABEL COMMAND...: keeps going after a failing stage so every summary is printed
  echo "=== $1"
  shift
  if ! "$@"; then status=1; fi
}
source scripts/display.sh  # xrun: an X display for the GPU and end-to-end tests

# The main build's tests include the Windows version's under Wine, cross-built here beside it, and
# the release's archives (scripts/release.sh) as viewers run them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WINDOWS_DIR="$PWD/build-windows/orvane" \
  -DORVANE_RELEASE_DIR="$PWD/dist"
cmake --build build -j "$jobs"
bash scripts/build-windows.sh
bash scripts/release.sh
run "tests" xrun ctest --test-dir build --output-on-failure -j "$jobs"

# The sanitizer builds compile only the test programs they run.
targets() { ninja -C "$1" -t targets all | sed -n "s/^\($2\): phony$/\1/p"; }

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=address,undefined \
  -DORVANE_BUILD_DATA=OFF -DORVANE_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs" --target $(targets build-asan 'unit_[a-z_]*') orvane
run "unit tests, address and undefined-behaviour sanitizers" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
# The sanitizer build of the demo on the main build's data, with the rows of the bad-input table
# that reach the effects (the others end before any effect runs, so the main build covers them).
# Leak checking is off for these runs: the desktop libraries under SDL and GTK (D-Bus) keep memory
# at exit, with stacks that cannot be unwound to suppress them.
export ORVANE_PROGRAM="$PWD/build-asan/orvane" ASAN_OPTIONS=detect_leaks=0
run "bad input, address and undefined-behaviour sanitizers" \
  xrun ctest --test-dir build --output-on-failure -j "$jobs" \
  -R 'BadInput.*(absurd|without_particles|curves|stats_on_a_full_disk|soundtrack_not_sound|picture_that)'
unset ORVANE_PROGRAM ASAN_OPTIONS

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=thread \
  -DORVANE_BUILD_DATA=OFF -DORVANE_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target $(targets build-tsan 'unit_[a-z_]*')
run "concurrent tests, thread sanitizer" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L unit -R Concurrent --no-tests=error

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_FUZZ=ON -DORVANE_BUILD_DATA=OFF -DORVANE_BUILD_BENCH=OFF -DORVANE_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$jobs"
run "fuzzers" ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz

if [ "$status" -eq 0 ]; then echo "all test stages passed"; else echo "some test stage FAILED"; fi
exit "$status"
