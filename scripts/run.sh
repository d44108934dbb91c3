#!/usr/bin/env bash
# Builds Ferlune and runs it as the desktop user.
# The application itself is not assembled yet: for now this replays a sample session recorded on a trackpad
# through the gesture engine and prints the gestures it recognises.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
    echo "Run this as your desktop user, not through sudo: it asks for sudo itself when packages are missing." >&2
    exit 1
fi
scripts/install-deps.sh build
scripts/build.sh --target ferlune-tool
echo "Ferlune is not assembled yet; replaying tests/data/sample-session.jsonl through the gesture engine:"
build/tools/ferlune-tool replay --context tests/data/sample-session.context.json tests/data/sample-session.jsonl
