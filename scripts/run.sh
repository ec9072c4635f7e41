#!/usr/bin/env bash
# Installs what is needed, builds, and starts the application. When the build points at a
# backend on this machine (the default http://127.0.0.1:8787) and nothing answers there, the
# stand-in backend with demo data runs for as long as the application does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir="${QUORVEL_BUILD_DIR:-build}"

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

backend_url="$(sed -n 's/^QUORVEL_BACKEND_URL:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
if [[ "$backend_url" =~ ^http://(127\.0\.0\.1|localhost)(:([0-9]+))?/?$ ]]; then
  port="${BASH_REMATCH[3]:-80}"
  if ! answers "$port"; then
    # Accounts, teams and reports are kept between runs in this file.
    state="${QUORVEL_DEV_BACKEND_DB:-$build_dir/dev_backend_state.sqlite}"
    "$build_dir/tools/dev_backend/quorvel_dev_backend" "$port" --db "$state" &
    backend_pid=$!
    trap 'kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true' EXIT
    # The dev backend also serves the map tiles, so the location picker needs no outside host.
    export QUORVEL_TILE_URL="http://127.0.0.1:$port/tiles"
    for _ in $(seq 100); do
      answers "$port" && break
      if ! kill -0 "$backend_pid" 2>/dev/null; then
        echo "run.sh: the stand-in backend did not start" >&2
        exit 1
      fi
      sleep 0.1
    done
  fi
fi

"$build_dir/src/quorvel" "$@"
