#!/usr/bin/env bash
# Runs one Windows program under Wine with its arguments (CTest's cross-compiling emulator).
#
# With TIVALDE_WINE_ROOT set (a root that scripts/wine-env.sh made and booted, as the whole-suite
# run does), the program runs in that prefix. Otherwise it gets a fresh root of its own, which is
# booted first and removed afterwards. Either way HOME, the XDG folders and WINEPREFIX are
# temporary, and the prefix's Documents is checked to lie inside the root before anything runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

tivalde_wine_pick || { echo "wine-run: wine is not installed (Debian package wine64)" >&2; exit 1; }
limit="${TIVALDE_WINE_TIMEOUT:-900}"

if [ -n "${TIVALDE_WINE_ROOT:-}" ]; then
  tivalde_wine_enter "$TIVALDE_WINE_ROOT"
  tivalde_wine_contained "$TIVALDE_WINE_ROOT" || exit 1
  exec timeout -k 10 "$limit" "$TIVALDE_WINE" "$@"
fi

root=$(tivalde_wine_root_create)
trap 'tivalde_wine_end "$root"; exit 130' INT TERM HUP
tivalde_wine_enter "$root"
if ! tivalde_wine_boot "$root"; then
  tivalde_wine_end "$root"
  exit 1
fi
rc=0
timeout -k 10 "$limit" "$TIVALDE_WINE" "$@" || rc=$?
tivalde_wine_end "$root"
exit "$rc"
