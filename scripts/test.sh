#!/usr/bin/env bash
# Builds Ferlune and runs every test, with the services the tests need started and stopped around them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# Formatting first: it takes seconds and says at once what the build would not.
scripts/check-format.sh
scripts/build.sh
scripts/with-services.sh ctest --test-dir build --output-on-failure --timeout 300 "$@"
# The sound tests once more against PipeWire's PulseAudio layer.
FERLUNE_SOUND_SERVER=pipewire scripts/with-services.sh ctest --test-dir build --output-on-failure --timeout 300 \
    -L audio "$@"
# The readers of outside input under libFuzzer: every input of each corpus, then a short run of new ones.
scripts/fuzz.sh
