#!/usr/bin/env bash
# Builds everything with the tests and runs them all: the C++ unit tests, the test
# hosts on the built bundle, the page's tests, and the sanitizer runs.
set -euo pipefail
cd "$(dirname "$0")"

jobs=${VARNEL_JOBS:-$(nproc)}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600
