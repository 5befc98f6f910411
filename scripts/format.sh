#!/usr/bin/env bash
# Formats the C++ sources by .clang-format.
#   scripts/format.sh           rewrites every file that differs
#   scripts/format.sh --check   lists the files that differ and fails if any do
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$clang_format" ]; then
    echo "format: clang-format not found: run scripts/setup.sh" >&2
    exit 1
fi

mapfile -t files < <(find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) -type f | sort)

if [ "${1:-}" = "--check" ]; then
    differing=0
    for f in "${files[@]}"; do
        if ! "$clang_format" --style=file "$f" | cmp -s "$f" -; then
            lines=$("$clang_format" --style=file "$f" | diff "$f" - | grep -c '^[<>]' || true)
            echo "format: $f differs ($lines lines)"
            differing=$((differing + 1))
        fi
    done
    if [ "$differing" -gt 0 ]; then
        echo "format: $differing of ${#files[@]} files differ; scripts/format.sh rewrites them" >&2
        exit 1
    fi
    echo "format: all ${#files[@]} files formatted"
else
    "$clang_format" --style=file -i "${files[@]}"
fi
