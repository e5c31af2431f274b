#!/usr/bin/env bash
# The whole Windows suite, from the repository root: cross-builds tivalde-cleanup.exe and its
# tests with MinGW-w64 (preset "mingw"), then runs them under Wine through CTest: the unit and
# scenario suites in one temporary prefix shared by this run, the end-to-end cases each in a
# fresh prefix of its own on a virtual display.
#
# Run by hand on a machine without the tools, it prints "SKIPPED: ..." with the packages to
# install and exits 0; it never reports a pass it did not see.
#
# test-windows.sh --build-dir DIR runs the tests of a Windows build already made in DIR (the
# release build's), and there a missing package is a failure: a release is never made untested.
# So it is with TIVALDE_WINDOWS_REQUIRED=1, which test-all.sh (and so CI) sets: the Windows
# build is the product, and a run of every suite that could not run this one has not passed.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
build_dir=
required=${TIVALDE_WINDOWS_REQUIRED:-0}
if [ "${1:-}" = --build-dir ]; then
  build_dir=${2:?usage: test-windows.sh [--build-dir DIR]}
fi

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
  if [ -n "$build_dir" ] || [ "$required" = 1 ]; then
    echo "FAILED: the Windows suite needs the Debian packages: ${list% }" >&2
    exit 1
  fi
  echo "SKIPPED: the Windows suite needs the Debian packages: ${list% }"
  exit 0
fi

. "$here/scripts/wine-env.sh"
if ! tivalde_wine_pick; then
  if [ -n "$build_dir" ] || [ "$required" = 1 ]; then
    echo "FAILED: no usable Wine loader (Debian package wine64)" >&2
    exit 1
  fi
  echo "SKIPPED: no usable Wine loader"
  exit 0
fi

# One prefix for the suites that do not depend on prefix state.
root=$(tivalde_wine_root_create)
trap 'tivalde_wine_end "$root"; exit 130' INT TERM HUP
if ! (tivalde_wine_enter "$root" && tivalde_wine_boot "$root"); then
  tivalde_wine_end "$root"
  echo "the shared Wine prefix could not be created" >&2
  exit 1
fi

rc=0
if [ -n "$build_dir" ]; then
  TIVALDE_WINE_ROOT="$root" "$here/scripts/with-display.sh" \
    ctest --test-dir "$build_dir" --output-on-failure -j 4 || rc=$?
else
  TIVALDE_WINE_ROOT="$root" "$here/scripts/with-display.sh" cmake --workflow --preset mingw || rc=$?
fi
tivalde_wine_end "$root"
exit "$rc"
