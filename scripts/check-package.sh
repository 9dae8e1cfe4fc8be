#!/usr/bin/env bash
# Builds the program of examples/ as a project of a user's own would: once
# against the component installed from BUILD_DIR (find_package), once with
# the component's source tree added to it (add_subdirectory), and checks
# what each prints. Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: scripts/check-package.sh BUILD_DIR}"
work="$(realpath -m "$build")/package"
rm -rf "$work"
mkdir -p "$work"
cp -r examples "$work/example"   # outside the tree the component builds in

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The rows sorted by the date in column 1: the header first, then 17.01.2025
# 07:00, 17.01.2025 09:30, 28.02.2025, 03.05.2026, 01.12.2026.
expected="Nr 5 2 4 1 3"
check() {
  local how="$1" program="$2"
  local got
  got="$("$program" "$work/example/appointments.tsv" 1 | cut -f1 | tr -d '\r' | xargs)"
  if [ "$got" != "$expected" ]; then
    echo "example ($how): printed the rows $got, expected $expected" >&2
    exit 1
  fi
  echo "example ($how): sorted as expected"
}

cmake -S "$work/example" -B "$work/installed" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/installed" >/dev/null
check "find_package" "$work/installed/sort_by_date"

cmake -S "$work/example" -B "$work/subdirectory" -G Ninja -DKEST_SOURCE_DIR="$PWD" \
  -DKEST_WITH_QT=OFF >/dev/null
cmake --build "$work/subdirectory" >/dev/null
check "add_subdirectory" "$work/subdirectory/sort_by_date"
