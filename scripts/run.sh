#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and starts it.
# Arguments are passed to the program (a project file "Qmark.qmk" to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" --target zvquill
exec "${ZV_BUILD_DIR:-$root/build}/bin/zvquill" "$@"
