#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [dev|asan]
#   dev   the normal build (default)
#   asan  the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
