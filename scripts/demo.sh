#!/usr/bin/env bash
# Builds the demo program and opens its window in the build tree, beside a
# copy of the sample data, so that Save never writes into the sources.
# Arguments go on to the program (scripts/demo.sh --help lists them); a
# FILE named relative to where the script was started is found from there.
set -euo pipefail
caller="$PWD"
arguments=()
value_next=false
files_only=false
for argument in "$@"; do
  if $value_next; then
    value_next=false
  elif ! $files_only && [ "$argument" = "--" ]; then
    files_only=true
  elif ! $files_only && [ "$argument" = "--select" ]; then
    value_next=true
  elif ! $files_only && [[ "$argument" == -* ]]; then
    :
  elif [[ "$argument" != /* ]]; then
    argument="$caller/$argument"
  fi
  arguments+=("$argument")
done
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
exec ./kestdemo "${arguments[@]+"${arguments[@]}"}"
