#!/usr/bin/env bash
# Every C and C++ source of the project is formatted as .clang-format says: clang-format would
# change nothing. Prints the files it would change and fails; skips (status 77) without
# clang-format.
#   tests/format_check.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?path of the project}

if ! command -v clang-format >/dev/null; then
    echo "clang-format is not installed: the format check is skipped (scripts/setup.sh test installs it)"
    exit 77
fi

cd "$source_dir"
# Every source folder of the tree; build folders, the run folder and git's own are not sources.
mapfile -t files < <(find . \( -name 'build*' -o -name run -o -name .git \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sed 's|^\./||' | sort)
[ ${#files[@]} -gt 0 ] || { echo "no sources found under $source_dir" >&2; exit 1; }

unformatted=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "not formatted as .clang-format says (clang-format -i fixes them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "${#files[@]} sources formatted"
