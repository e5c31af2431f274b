#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need (through sudo when not
# run as root).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo bash "$0" "$@"
fi
packages=(
  cmake ninja-build g++ googletest libgtest-dev libgmock-dev     # the Linux build and its tests
  clang libclang-rt-14-dev                                       # the fuzz target
  trash-cli gvfs-daemons libglib2.0-bin dbus                     # trash interoperation
  e2fsprogs util-linux mount                                     # a second file system in tests
  python3 strace time                                            # end-to-end driver, benchmark
  sqlite3                                                        # nothing-lost suite: reads back the databases python3 makes
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64           # the Windows build
  wine64 xvfb xdotool                                            # the Windows tests under Wine
)
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}"
