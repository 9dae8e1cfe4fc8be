#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with, and
# any further packages named as arguments (scripts/fuzz.sh names its own).
# Idempotent: a machine that has everything installs nothing and needs no sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libicu-dev
  qt6-base-dev
  libgtest-dev libgmock-dev
  xvfb xauth xdotool xclip fonts-dejavu-core
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
