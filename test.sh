#!/usr/bin/env bash
# Builds everything with the tests and runs them all: the C++ unit tests, the test
# hosts on the built bundle, the page's tests, and the sanitizer runs.
set -euo pipefail
cd "$(dirname "$0")"

jobs=${VARNEL_JOBS:-$(nproc)}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

# Sanitizer runs, each in a build of its own that builds only the programs it runs:
# the fuzz runs of the state reader and of the page's messages through the editor,
# the state and meter tests and the meter ring across two threads under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the ring alone under
# ThreadSanitizer. Any sanitizer report stops its program and fails the run.
sanitizer_run() { # build folder, sanitizers, test-name pattern, targets...
    local dir=$1 sanitizers=$2 pattern=$3
    shift 3
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DVARNEL_SANITIZE="$sanitizers"
    cmake --build "$dir" -j "$jobs" --target "$@"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 -R "$pattern"
}

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1
sanitizer_run build/asan address,undefined '^(StateFuzz|BridgeFuzz|PluginState|MeterCapture|MeterRingThreads)\.' \
    varnel_state_fuzz varnel_bridge_fuzz varnel_plugin_tests varnel_meter_ring_threads
sanitizer_run build/tsan thread '^MeterRingThreads\.' varnel_meter_ring_threads
