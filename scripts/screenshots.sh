#!/usr/bin/env bash
# Writes the pictures of the screens for a person to look at (they are not part of the test run):
# the shots_* programs, and the picture-only functions of some tests. PNG files land under
# <build>/tests/<folder>/; the paths are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${QUORVEL_BUILD_DIR:-build}"
cmake --build "$build" -j3
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" QUORVEL_SCREENSHOTS=1
for program in "$build"/tests/shots_*; do
  [ -x "$program" ] && "$program"
done
"$build"/tests/tst_drive_team_mode_page screenshots
