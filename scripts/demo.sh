#!/usr/bin/env bash
# Builds the demo program and opens its window in the build tree, beside a
# copy of the sample data, so that Save never writes into the sources.
# Arguments go on to the program (scripts/demo.sh --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target kestdemo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the demo window on; without one run: xvfb-run -a scripts/demo.sh" >&2
  exit 1
fi

folder=build/demo
# An earlier copy may hold the user's saved changes: it stays.
[ -e "$folder/KestDemo.dat" ] || cp demo/KestDemo.dat "$folder/KestDemo.dat"
cd "$folder"
exec ./kestdemo "$@"
