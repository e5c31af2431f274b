#!/usr/bin/env bash
# The whole Windows suite, from the repository root: cross-builds tivalde-cleanup.exe and its
# tests with MinGW-w64 (preset "mingw"), then runs them under Wine through CTest: the unit and
# scenario suites in one temporary prefix shared by this run, the end-to-end cases each in a
# fresh prefix of its own on a virtual display.
#
# On a machine without the tools it prints "SKIPPED: ..." with the packages to install and
# exits 0; it never reports a pass it did not see.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
need x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
need cmake cmake
need ninja ninja-build
need python3 python3
need Xvfb xvfb
need xdotool xdotool
# Debian's wine64 has its loader and server below /usr/lib/wine; the wine package adds wrappers.
{ [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1; } || missing+=(wine64)
{ [ -x /usr/lib/wine/wineserver64 ] || command -v wineserver >/dev/null 2>&1; } || missing+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
if [ ${#missing[@]} -ne 0 ]; then
  # One mention per package.
  list=$(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')
  echo "SKIPPED: the Windows suite needs the Debian packages: ${list% }"
  exit 0
fi

. "$here/scripts/wine-env.sh"
tivalde_wine_pick || { echo "SKIPPED: no usable Wine loader"; exit 0; }

# One prefix for the suites that do not depend on prefix state.
root=$(tivalde_wine_root_create)
trap 'tivalde_wine_end "$root"; exit 130' INT TERM HUP
if ! (tivalde_wine_enter "$root" && tivalde_wine_boot "$root"); then
  tivalde_wine_end "$root"
  echo "the shared Wine prefix could not be created" >&2
  exit 1
fi

rc=0
TIVALDE_WINE_ROOT="$root" "$here/scripts/with-display.sh" cmake --workflow --preset mingw || rc=$?
tivalde_wine_end "$root"
exit "$rc"
