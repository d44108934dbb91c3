#!/usr/bin/env bash
# Formats every C++ source of the tree with clang-format and the root .clang-format.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and fails if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "format: $clang_format not found (Debian package clang-format; scripts/install-deps.sh test)" >&2
    exit 2
fi

# The sources Git knows of, or every source below the code folders outside a Git checkout.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- \
        'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
        'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
else
    mapfile -d '' files < <(find src tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ "${1:-}" = "--check" ]; then
    # A style file clang-format cannot read would make every file look unformatted: say so instead.
    "$clang_format" --style=file --dump-config >/dev/null
    # One line per file that differs; lines this short reach the pipe whole even from parallel runs.
    mapfile -t differ < <(printf '%s\0' "${files[@]}" |
        xargs -0 -n 50 -P "$(nproc)" sh -c \
            'for f; do "$0" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' \
            "$clang_format" | sort)
    if [ ${#differ[@]} -ne 0 ]; then
        echo "These files are not formatted as .clang-format says (scripts/format.sh formats them):" >&2
        printf '  %s\n' "${differ[@]}" >&2
        exit 1
    fi
    echo "format: ${#files[@]} files follow .clang-format"
else
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$clang_format" --style=file -i
fi
