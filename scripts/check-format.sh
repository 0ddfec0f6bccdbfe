#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (.clang-format).
# With --fix, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '/host/vst2/')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/q8m-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/q8m-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
    rm -f /tmp/q8m-format.$$
    echo "Run scripts/check-format.sh --fix" >&2
    exit 1
fi
rm -f /tmp/q8m-format.$$
echo "format: every C++ file matches .clang-format"
