#!/usr/bin/env bash
# Builds the demo program and opens its window in the build tree, beside a
# copy of the sample data, so that Save never writes into the sources.
# Arguments go on to the program as they are (scripts/demo.sh --help lists
# them); only a FILE named relative to where the script was started becomes
# a path from there, as the program runs in another folder. The build's own
# output goes to stderr: stdout is the program's (the usage, the version).
set -euo pipefail
caller="$PWD"

# The options that take their value as the next argument: the program's
# (--select, --separator) and Qt's, which the program lets Qt read.
takes_value() {
  case "$1" in
    --select | --separator) return 0 ;;
    -platform | --platform | -platformpluginpath | --platformpluginpath | \
      -platformtheme | --platformtheme | -plugin | --plugin | \
      -qmljsdebugger | --qmljsdebugger | -display | --display | \
      -geometry | --geometry | -title | --title | -name | --name | \
      -style | --style | -stylesheet | --stylesheet | -session | --session | \
      -qwindowgeometry | --qwindowgeometry | -qwindowtitle | --qwindowtitle | \
      -qwindowicon | --qwindowicon) return 0 ;;
  esac
  return 1
}

arguments=()
value_next=false
files_only=false
for argument in "$@"; do
  if $value_next; then
    value_next=false
  elif ! $files_only && [ "$argument" = "--" ]; then
    files_only=true
  elif ! $files_only && [[ "$argument" == -?* ]]; then
    if takes_value "$argument"; then value_next=true; fi
  elif [[ "$argument" != /* ]]; then
    argument="$caller/$argument"
  fi
  arguments+=("$argument")
done
cd "$(dirname "$0")/.."

{
  scripts/install-deps.sh
  cmake --preset dev
  cmake --build --preset dev --target kestdemo
} >&2

folder=build/demo
# An earlier copy may hold the user's saved changes: it stays.
[ -e "$folder/KestDemo.dat" ] || cp demo/KestDemo.dat "$folder/KestDemo.dat"
cd "$folder"
exec ./kestdemo "${arguments[@]+"${arguments[@]}"}"
