#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the packages and the demo need (through
# sudo when not run as root). Each line names the tools or modules it brings, so that a suite
# that reports a missing package can be matched to its line here.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo bash "$0" "$@"
fi
packages=(
  cmake ninja-build g++ googletest libgtest-dev libgmock-dev     # the Linux build and its tests
  clang libclang-rt-14-dev                                       # the fuzz target (clang, libFuzzer)
  trash-cli                                                      # trash-list, trash-restore
  libglib2.0-bin gvfs gvfs-daemons                               # gio; GIO's GVfs module; gvfsd-trash
  dbus-daemon                                                    # dbus-run-session
  coreutils e2fsprogs mount util-linux                           # truncate, timeout; mkfs.ext4; losetup; unshare, setsid
  python3 strace time                                            # end-to-end driver, benchmark (strace, /usr/bin/time)
  rsync                                                          #   the benchmark's peer onto a FUSE drive (rsync --fsync)
  sqlite3                                                        # the nothing-lost suite reads back its databases
  exfatprogs exfat-fuse ntfs-3g fuse3                            # external drives: mkfs.exfat, mount.exfat-fuse; mkntfs, ntfs-3g; fusermount3
  bindfs                                                         #   and a FUSE view of a folder: bindfs
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64           # the Windows build (g++, windres, objdump)
  wine64 xvfb xdotool                                            # the Windows tests under Wine (wine64, Xvfb, xdotool)
  x11-utils                                                      # xprop: the desktop windows' taskbar hint and icon
  xfwm4                                                          # xfwm4: the window manager some desktop cases need
  librsvg2-bin icoutils                                          # the icon: rsvg-convert, icotool
  dpkg-dev file lintian desktop-file-utils man-db unzip          # the packages: dpkg-shlibdeps, lintian, desktop-file-validate, man
  binutils                                                       #   readelf: the release program's hardening
  appstream                                                      #   and their AppStream metadata: appstreamcli
  libgtk-3-0 at-spi2-core python3-gi python3-pyatspi             # the desktop face, its AT-SPI
  gir1.2-atspi-2.0 gir1.2-gtk-3.0 locales                        #   tests and its screenshots
)
export DEBIAN_FRONTEND=noninteractive
# Waits for another apt run (a fresh machine's first upgrade) instead of failing on its lock.
lock_wait=(-o DPkg::Lock::Timeout=600)
apt-get "${lock_wait[@]}" update -qq
apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${packages[@]}"
