#!/usr/bin/env bash
# The packages, as a user receives them: builds the release trees (preset "release": the Linux
# build and the Windows build in its windows/ folder) and the .deb and .zip from them, then
#   - checks the .deb with lintian (errors and missing hardening fail; warnings are shown) and
#     its control fields,
#   - unpacks it into a temporary folder and checks what it holds: the desktop entry
#     (desktop-file-validate), the AppStream metadata (appstreamcli validate, and that it names
#     the desktop entry, its icon and the copyright's licences), the icons at their sizes, the
#     manual page (man renders it), the program's hardening (relro, now, PIE, stack protector),
#   - runs the end-to-end cases on the unpacked program, and the desktop suite where it exists,
#   - checks the .zip's content, and that the committed icons are what their SVG source gives,
#   - builds the .exe twice more, in two fresh build folders, and compares the bytes.
# A missing tool fails with its Debian package named.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
version=0.9.4
deb=build/packages/tivalde-cleanup_${version}_amd64.deb
zip=build/packages/tivalde-cleanup-${version}-win64.zip

missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$1 ($2)"); }
need cmake cmake
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need lintian lintian
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need readelf binutils
need python3 python3
need man man-db
need unzip unzip
need file file
need rsvg-convert librsvg2-bin
need icotool icoutils
need wrestool icoutils
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
if [ ${#missing[@]} -ne 0 ]; then
  echo "FAILED: missing tools (Debian packages): ${missing[*]}" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tivalde-packages.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

problems=0
problem() {
  echo "PROBLEM: $*" >&2
  problems=$((problems + 1))
}
# Compares what a command printed with what was expected, line by line.
expect_lines() {
  local what=$1 expected=$2 actual=$3
  if [ "$expected" != "$actual" ]; then
    problem "$what differs (expected, then actual):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  fi
}

echo "== Building the release trees and the packages"
cmake --preset release
cmake --build --preset release
rm -f "$deb" "$zip"
cpack --preset release-deb
cpack --preset release-zip
ls -l "$deb" "$zip"

echo "== lintian"
# Errors fail; warnings and the rest are shown for the record. The release is built with
# Debian's hardening flags, so a hardening tag (even an informational one) is a fault too.
lintian_status=0
lintian --fail-on error --display-level ">=info" "$deb" >"$work/lintian.txt" 2>&1 || lintian_status=$?
cat "$work/lintian.txt"
[ "$lintian_status" -eq 0 ] || problem "lintian reports errors"
if grep -E '(^|: )hardening-' "$work/lintian.txt" >"$work/lintian-hardening.txt"; then
  problem "lintian finds the program built without hardening: $(tr '\n' ';' <"$work/lintian-hardening.txt")"
fi

echo "== Control fields"
depends=$(dpkg-deb --field "$deb" Depends)
recommends=$(dpkg-deb --field "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
case "$depends" in
  *libc6*) ;;
  *) problem "Depends does not name libc6 (dpkg-shlibdeps did not run?): $depends" ;;
esac
case "$depends" in
  *gtk*|*libstdc++*) problem "Depends names GTK or the C++ runtime: $depends" ;;
esac
[ "$recommends" = libgtk-3-0 ] || problem "Recommends is '$recommends', expected libgtk-3-0"
expect_lines "package name and architecture" "tivalde-cleanup amd64 $version" \
  "$(dpkg-deb --show --showformat '${Package} ${Architecture} ${Version}\n' "$deb")"

echo "== What the .deb holds"
root=$work/deb
dpkg-deb --extract "$deb" "$root"
expected_files="./usr/bin/tivalde-cleanup
./usr/share/applications/tivalde-cleanup.desktop"
for n in 128 16 22 24 256 32 48 64; do
  expected_files+=$'\n'"./usr/share/icons/hicolor/${n}x${n}/apps/tivalde-cleanup.png"
done
expected_files+="
./usr/share/icons/hicolor/scalable/apps/tivalde-cleanup.svg
./usr/share/doc/tivalde-cleanup/README.md
./usr/share/doc/tivalde-cleanup/changelog.gz
./usr/share/doc/tivalde-cleanup/copyright
./usr/share/man/man1/tivalde-cleanup.1.gz
./usr/share/metainfo/example.kelvor.tivalde_cleanup.metainfo.xml"
expect_lines "the files in the .deb" "$(LC_ALL=C sort <<<"$expected_files")" \
  "$(cd "$root" && find . -not -type d | LC_ALL=C sort)"
program=$root/usr/bin/tivalde-cleanup
[ -x "$program" ] || problem "the program in the .deb is not executable"
file "$program" | grep -q ', stripped$' || problem "the program in the .deb is not stripped: $(file "$program")"

# Debian's hardening, read off the program as shipped: read-only relocations resolved at start
# (relro and now), a position-independent executable, and the stack protector and fortified
# calls in its code (the symbols of the C library it calls).
readelf --wide --program-headers "$program" | grep -q GNU_RELRO || problem "the program has no relro segment"
readelf --wide --dynamic "$program" | grep -Eq 'FLAGS.*\bNOW\b' || problem "the program binds lazily (no now)"
readelf --wide --file-header "$program" | grep -Eq 'Type: +DYN' || problem "the program is not position-independent"
readelf --wide --dyn-syms "$program" >"$work/dynsyms.txt"
grep -q '__stack_chk_fail' "$work/dynsyms.txt" || problem "the program has no stack protector"
grep -Eq '__[a-z0-9_]+_chk\b' <(grep -v __stack_chk_fail "$work/dynsyms.txt") ||
  problem "the program calls no fortified function (no _FORTIFY_SOURCE)"

if ! desktop-file-validate "$root/usr/share/applications/tivalde-cleanup.desktop"; then
  problem "desktop-file-validate finds fault with the desktop entry"
fi
expect_lines "the desktop entry's launch keys" "Exec=tivalde-cleanup
Icon=tivalde-cleanup
Terminal=false
Categories=Utility;" \
  "$(grep -E '^(Exec|Icon|Terminal|Categories)=' "$root/usr/share/applications/tivalde-cleanup.desktop")"

# An AppStream file's id, launchable, icon, licences and release, then each screenshot's kind
# and image.
metainfo_fields() {
  python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for path in ("id", "launchable[@type='desktop-id']", "icon[@type='stock']", "project_license",
             "metadata_license"):
    found = root.find(path)
    print("(missing %s)" % path if found is None else found.text)
print("release", root.find("releases/release").get("version"))
shots = root.findall("screenshots/screenshot")
for shot in shots:
    print(shot.get("type", "-"), shot.findtext("image"))
if not shots:
    print("(no screenshots)")
EOF
}
# AppStream: what a software centre lists. appstreamcli fails on errors and warnings; --no-net
# since the check must not depend on the network. The id is in reverse-domain form (from the
# vendor's address), as AppStream wants it, and names the desktop entry as its launchable.
metainfo=$root/usr/share/metainfo/example.kelvor.tivalde_cleanup.metainfo.xml
if [ ! -f "$metainfo" ]; then
  problem "the .deb holds no AppStream metadata"
elif ! appstreamcli validate --no-net --explain "$metainfo"; then
  problem "appstreamcli finds fault with the AppStream metadata"
fi
# The component is the desktop entry's, with its icon, and its licences are the copyright's: the
# program's own (Files: *) and the metadata's (its own stanza).
copyright=$root/usr/share/doc/tivalde-cleanup/copyright
license_of() { # the License: line of the copyright stanza whose Files: line is $1
  awk -v files="Files: $1" '$0 == files {found = 1} found && /^License: / {print $2; exit}' "$copyright"
}
[ -f "$metainfo" ] && expect_lines "the AppStream component's id, launchable, icon, licences, release, screenshots" "example.kelvor.tivalde_cleanup
tivalde-cleanup.desktop
$(sed -n 's/^Icon=//p' "$root/usr/share/applications/tivalde-cleanup.desktop")
LicenseRef-$(license_of '*')
$(license_of data/example.kelvor.tivalde_cleanup.metainfo.xml)
release $version
(no screenshots)" "$(metainfo_fields "$metainfo")"
# Where a release names the web folder of its pictures, the metadata lists them there, and the
# result is still valid.
if ! cmake -DTIVALDE_SCREENSHOTS_URL=https://kelvor.example/tivalde-cleanup/ \
  -DMETAINFO_OUT="$work/shots/example.kelvor.tivalde_cleanup.metainfo.xml" -P cmake/metainfo.cmake; then
  problem "cmake/metainfo.cmake cannot list the screenshots"
elif ! appstreamcli validate --no-net "$work/shots/example.kelvor.tivalde_cleanup.metainfo.xml" >"$work/shots.txt" 2>&1; then
  cat "$work/shots.txt" >&2
  problem "appstreamcli finds fault with the metadata once it lists screenshots"
fi
expect_lines "the screenshots listed once they are published" "default https://kelvor.example/tivalde-cleanup/welcome-box-gtk.png
- https://kelvor.example/tivalde-cleanup/question-box-gtk.png
- https://kelvor.example/tivalde-cleanup/summary-box-gtk.png" \
  "$(metainfo_fields "$work/shots/example.kelvor.tivalde_cleanup.metainfo.xml" | sed '1,6d')"

for n in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${n}x${n}/apps/tivalde-cleanup.png
  file "$png" | grep -q "PNG image data, $n x $n," || problem "icon $png is not $n x $n: $(file "$png")"
done

# The manual page renders without a warning from groff or man.
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
  "$root/usr/share/man/man1/tivalde-cleanup.1.gz" 2>&1 >/dev/null) || problem "man cannot render the manual page"
[ -z "$man_warnings" ] || problem "the manual page renders with warnings: $man_warnings"
man -l "$root/usr/share/man/man1/tivalde-cleanup.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
  problem "the rendered manual page has no EXIT STATUS section"

echo "== The unpacked program on sample profiles (the end-to-end cases)"
# The same cases as the build tree's end-to-end suite, on a pseudo-terminal in throwaway homes.
if ! TIVALDE_PROGRAM=$program build/release/tests/e2e/e2e_tests; then
  problem "the end-to-end cases fail on the program from the .deb"
fi
# The desktop face's suite, once it exists in this tree: it reads the program from TIVALDE_PROGRAM.
if ctest --test-dir build/release -N -L desktop | grep -q 'Total Tests: [1-9]'; then
  if ! TIVALDE_PROGRAM=$program ctest --test-dir build/release -L desktop --output-on-failure; then
    problem "the desktop suite fails on the program from the .deb"
  fi
else
  echo "(no desktop suite in this tree)"
fi

echo "== What the .zip holds"
top=tivalde-cleanup-${version}-win64
expect_lines "the files in the .zip" "$top/README.txt
$top/tivalde-cleanup.exe" "$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)"
unzip -q "$zip" -d "$work/zip"
cmp "$work/zip/$top/tivalde-cleanup.exe" build/release/windows/tivalde-cleanup.exe ||
  problem "the .exe in the .zip is not the one the release build made"
grep -q $'^Tivalde Cleanup Tool '"$version"$'\r$' "$work/zip/$top/README.txt" ||
  problem "README.txt in the .zip does not start with the title and a CRLF line end"
if grep -q $'[^\r]$' "$work/zip/$top/README.txt"; then
  problem "README.txt in the .zip has lines without CRLF"
fi

echo "== The icons: committed files against their source, and the .exe's icon"
bash scripts/make-icons.sh "$work/icons"
for n in 16 22 24 32 48 64 128 256; do
  cmp "$work/icons/data/icons/hicolor/${n}x${n}/apps/tivalde-cleanup.png" \
      "data/icons/hicolor/${n}x${n}/apps/tivalde-cleanup.png" ||
    problem "data/icons/hicolor/${n}x${n} is not what scripts/make-icons.sh makes of the SVG"
done
cmp "$work/icons/platform/win32/tivalde-cleanup.ico" platform/win32/tivalde-cleanup.ico ||
  problem "platform/win32/tivalde-cleanup.ico is not what scripts/make-icons.sh makes of the SVG"
# The icon group in the .exe holds the same images as the .ico.
wrestool --extract --type=14 --output="$work/exe-icon.ico" "$work/zip/$top/tivalde-cleanup.exe"
mkdir -p "$work/exe-icon" "$work/ico"
icotool --extract --output="$work/exe-icon" "$work/exe-icon.ico"
icotool --extract --output="$work/ico" platform/win32/tivalde-cleanup.ico
expect_lines "the icon sizes in the .exe" "$(icotool --list platform/win32/tivalde-cleanup.ico)" \
  "$(icotool --list "$work/exe-icon.ico")"
(cd "$work/exe-icon" && for f in *.png; do md5sum <"$f"; done) >"$work/exe-icon.sums"
(cd "$work/ico" && for f in *.png; do md5sum <"$f"; done) >"$work/ico.sums"
cmp -s "$work/exe-icon.sums" "$work/ico.sums" || problem "the .exe's icon images differ from the .ico's"

echo "== The .exe is reproducible: two more builds in fresh folders"
for side in one two; do
  cmake -S . -B "$work/exe-$side" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DTIVALDE_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$work/exe-$side" --target tivalde-cleanup >/dev/null
done
for other in "$work/exe-two/tivalde-cleanup.exe" build/release/windows/tivalde-cleanup.exe; do
  if cmp "$work/exe-one/tivalde-cleanup.exe" "$other"; then
    echo "same bytes: $(sha256sum <"$other" | cut -c1-16)... ($(stat -c %s "$other") bytes)"
  else
    problem "two builds of the .exe from the same sources differ"
  fi
done

if [ "$problems" -ne 0 ]; then
  echo "FAILED: $problems problem(s) with the packages" >&2
  exit 1
fi
echo "The packages are as they should be:"
ls -l "$deb" "$zip"
