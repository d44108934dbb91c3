#!/usr/bin/env bash
# Builds Ferlune and runs it in the foreground as the desktop user (Ctrl+C quits).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
    echo "Run this as your desktop user, not through sudo: it asks for sudo itself when packages are missing." >&2
    exit 1
fi
scripts/install-deps.sh build
scripts/build.sh --target ferlune
exec build/src/App/ferlune "$@"
