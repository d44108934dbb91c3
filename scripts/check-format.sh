#!/usr/bin/env bash
# Fails when a C++ source of the tree is not formatted as .clang-format says; run by scripts/test.sh.
exec "$(dirname "$0")/format.sh" --check
