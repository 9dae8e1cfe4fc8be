#!/usr/bin/env bash
# Builds and runs every test. Usage: scripts/test.sh [dev|asan|model]
#   dev    the normal build (default), then the example program built
#          against the installed package and with the source tree added
#   asan   the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   model  the model alone, configured without Qt, and its tests
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
if [ "$preset" = dev ]; then
  scripts/check-package.sh build
fi
