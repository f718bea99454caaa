#!/usr/bin/env bash
# Checks every C++ file that git tracks against .clang-format and fails if
# clang-format would change any of them, showing where and naming the files.
# The style is clang-format 19's (Debian's clang-format-19 package, in
# Debian 12's archive and Debian 13's default); another version formats
# differently, so it is refused. CLANG_FORMAT names the program to use
# (default: clang-format-19).
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format-19}
wanted_major=19

if ! version=$("$clang_format" --version); then
  echo "check_format: cannot run $clang_format (Debian package clang-format-$wanted_major)" >&2
  exit 1
fi
if [[ ! $version =~ version\ $wanted_major\. ]]; then
  echo "check_format: $clang_format is not clang-format $wanted_major: $version" >&2
  exit 1
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${#files[@]}" -eq 0 ]; then
  echo "check_format: git lists no C++ files" >&2
  exit 1
fi

unformatted=()
for file in "${files[@]}"; do
  "$clang_format" --dry-run --Werror "$file" || unformatted+=("$file")
done

if [ "${#unformatted[@]}" -ne 0 ]; then
  echo "check_format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "  $clang_format -i on them puts them right." >&2
  exit 1
fi
echo "check_format: all ${#files[@]} C++ files as .clang-format has them"
