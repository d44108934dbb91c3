#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build-fuzz/ and runs each one: first over its corpus
# (fuzz/corpus/<name>/, every input once, as a regression test), then for a short while on new inputs.
#   scripts/fuzz.sh [seconds per harness, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
sanitizers="address,undefined"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DFERLUNE_CORE_ONLY=ON -DFERLUNE_TESTS=OFF -DFERLUNE_BENCH=OFF -DFERLUNE_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" >/dev/null
cmake --build build-fuzz --target fuzz_settings fuzz_replay fuzz_recording fuzz_frame_assembler fuzz_touch_copy_filter

work=$(mktemp -d /tmp/ferlune-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
for name in settings replay recording frame_assembler touch_copy_filter; do
    corpus="fuzz/corpus/$name"
    harness="build-fuzz/fuzz/fuzz_$name"
    echo "fuzz: $name over its corpus"
    if ! "$harness" -runs=0 -rss_limit_mb=2048 "$corpus" >"$work/$name.log" 2>&1; then
        tail -n 40 "$work/$name.log"
        status=1
        continue
    fi
    echo "fuzz: $name for ${seconds}s"
    mkdir -p "$work/$name"
    # New inputs go to the scratch folder; the corpus in the repository is only read.
    if ! "$harness" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/" \
        -print_final_stats=1 "$work/$name" "$corpus" >"$work/$name.log" 2>&1; then
        tail -n 40 "$work/$name.log"
        for crash in "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$work"/leak-*; do
            [ -e "$crash" ] && echo "fuzz: failing input $(basename "$crash"): $(head -c 300 "$crash" | od -c | head -5)"
        done
        status=1
    fi
done
exit $status
