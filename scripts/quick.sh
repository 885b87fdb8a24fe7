#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs the main job or the tests:
#   bash scripts/quick.sh start    the main job: this machine's sensors (npm start)
#   bash scripts/quick.sh test     every Linux test
# Installs the Debian build packages that are missing (as root, or through
# sudo), then the npm dependencies, which builds the native code.
set -euo pipefail
cd "$(dirname "$0")/.."

task=${1:-test}
needed=(cmake g++ make nlohmann-json3-dev libgtest-dev)
missing=()
for pkg in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing ${missing[*]}"
  $sudo apt-get update
  $sudo apt-get install -y "${missing[@]}"
fi

npm install --no-audit --no-fund

case "$task" in
  start) npm start ;;
  test) npm test ;;
  *) echo "usage: $0 start|test" >&2; exit 2 ;;
esac
