#!/usr/bin/env bash
# Formats every C++ file of the repository with its .clang-format, or with
# --check lists the files that drift from it and fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  drift=()
  for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || drift+=("$f")
  done
  if [ ${#drift[@]} -gt 0 ]; then
    printf 'Not formatted as .clang-format says (fix: cmake --build build --target format):\n' >&2
    printf '  %s\n' "${drift[@]}" >&2
    exit 1
  fi
else
  clang-format -i "${files[@]}"
fi
