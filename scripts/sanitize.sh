#!/usr/bin/env bash
# Builds Ferlune with the sanitizers and runs the tests under them, each build in a folder of its own:
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite, with its services
#   build-tsan/  ThreadSanitizer: the concurrency, touch and coordinator tests
# Any report fails the run. Pass "asan" or "tsan" to run only one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

which=${1:-all}
here=$(pwd)
failed=0

configure() {
    local dir=$1 flags=$2
    # Benchmarks and fuzz harnesses measure or search; the sanitizers would only slow them.
    # Debug keeps the assertions; -O1 keeps the sanitized tests quick and the stacks readable.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DFERLUNE_BENCH=OFF -DFERLUNE_FUZZ=OFF -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
}

if [ "$which" = all ] || [ "$which" = asan ]; then
    configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined"
    cmake --build build-asan
    # A report fails the test that made it; leaks are reported when each test program exits.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
    export LSAN_OPTIONS="suppressions=$here/scripts/sanitize/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/sanitize/ubsan.supp"
    scripts/with-services.sh ctest --test-dir build-asan --output-on-failure --timeout 900 -j4 || failed=1
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi

if [ "$which" = all ] || [ "$which" = tsan ]; then
    configure build-tsan "-fsanitize=thread"
    tsan_tests=(platform_concurrency_tests platform_touch_tests core_tests core_end_to_end_tests)
    cmake --build build-tsan --target "${tsan_tests[@]}"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/scripts/sanitize/tsan.supp"
    for t in "${tsan_tests[@]}"; do
        binary=$(find build-tsan/tests -type f -name "$t" -perm -u+x | head -n1)
        echo "== $t under ThreadSanitizer"
        scripts/with-services.sh "$binary" || failed=1
    done
    unset TSAN_OPTIONS
fi

exit $failed
