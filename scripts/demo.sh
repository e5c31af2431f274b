#!/usr/bin/env bash
# Builds the Linux program, makes a sample old-beta profile in a throwaway home, and runs the
# program on it in this terminal so you can answer every dialog yourself. Afterwards it shows the
# diagnostic lines, and what went to the trash. Your own home and trash are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo.sh needs a terminal: the program's dialogs are drawn on it." >&2
  exit 2
fi

echo "== Building (cmake --preset linux) =="
cmake --preset linux >/dev/null
cmake --build --preset linux --target tivalde-cleanup >/dev/null
program=build/linux/tivalde-cleanup

demo=$(mktemp -d "${TMPDIR:-/tmp}/tivalde-demo-XXXXXX")
case "$demo" in
  "${TMPDIR:-/tmp}"/tivalde-demo-*) ;;
  *) echo "unexpected demo folder $demo" >&2; exit 1 ;;
esac
home="$demo/home"
docs="$home/Documents"
data="$home/.local/share"
mkdir -p "$home"

# A profile as the old betas left it.
put() { mkdir -p "$(dirname "$1")"; printf '%s\n' "${2:-sample}" >"$1"; }
put "$docs/Tivalde/Lark Beta/Database/history-1.db" "old Lark database"
put "$docs/Tivalde/Lark Beta/Database/history-1.db-journal"
put "$docs/Tivalde/Summit Beta/Database/user-1.db" "old Summit database"
put "$docs/Tivalde/Summit Beta/Database/user-1.db-wal"
mkdir -p "$docs/Tivalde/Summit Beta/Cropped Audio"
put "$docs/Tivalde/Lark/Sound Banks/Kick.wav"
put "$docs/Tivalde/Summit/Sound Banks/Pad.wav"
put "$docs/Tivalde Beta/Summit/0.9/0.9.4/settings-1.json" '{"theme": "dark"}'
put "$docs/Tivalde Beta/Summit/0.9/user-1.db" "first 0.9.4 beta database"
put "$docs/Tivalde Beta/Summit/Cache/thumbs.bin"
put "$data/Kelvor/Tivalde/Lark/settings.json"
put "$data/Kelvor/Tivalde/Summit Beta/cache.bin"
put "$data/Kelvor/Tivalde/Crash Dumps/crash-1.dmp"
put "$data/Kelvor/Tivalde Alpha/old.txt"

echo
echo "== The sample profile (in $home) =="
(cd "$home" && find Documents .local -mindepth 1 | sort)
echo
echo "== Running tivalde-cleanup: answer each dialog (Enter picks the first button) =="
echo

status=0
env -i PATH="$PATH" TERM="${TERM:-dumb}" LANG="${LANG:-C.UTF-8}" \
  HOME="$home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
  "$program" >"$demo/diagnostic.txt" 2>&1 || status=$?

echo
echo "== Exit code: $status =="
echo
echo "== Diagnostic lines (standard output and error) =="
cat "$demo/diagnostic.txt"
echo
echo "== What is left of the profile =="
(cd "$home" && find Documents .local -mindepth 1 -not -path '.local/share/Trash*' | sort)
echo
echo "== What went to the trash ($data/Trash) =="
if command -v trash-list >/dev/null; then
  env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$data" trash-list
else
  grep -h '^Path=' "$data"/Trash/info/*.trashinfo 2>/dev/null || echo "(nothing)"
fi
echo
echo "To restore from this demo's trash: HOME=$home XDG_DATA_HOME=$data trash-restore $docs"
echo "The demo folder stays for you to look at: $demo (remove it with: rm -rf '$demo')"
