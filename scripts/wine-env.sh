# Shared by the Wine scripts (sourced by bash under set -euo pipefail): a throw-away Wine world in
# one temporary folder.
#
#   ROOT/home     HOME (a new prefix links Documents, Desktop, ... here)
#   ROOT/data     XDG_DATA_HOME (Wine's Recycle Bin is ROOT/data/Trash)
#   ROOT/config   XDG_CONFIG_HOME    ROOT/cache  XDG_CACHE_HOME    ROOT/state  XDG_STATE_HOME
#   ROOT/run      XDG_RUNTIME_DIR    ROOT/prefix WINEPREFIX
#
# Nothing here ever touches the caller's own home, trash or ~/.wine.

tivalde_wine_pick() {
    if [ -x /usr/lib/wine/wine64 ]; then
        TIVALDE_WINE=/usr/lib/wine/wine64
    elif command -v wine64 >/dev/null 2>&1; then
        TIVALDE_WINE=$(command -v wine64)
    else
        TIVALDE_WINE=$(command -v wine) || return 1
    fi
    if [ -x /usr/lib/wine/wineserver64 ]; then
        TIVALDE_WINESERVER=/usr/lib/wine/wineserver64
    else
        TIVALDE_WINESERVER=$(command -v wineserver) || return 1
    fi
    export TIVALDE_WINE TIVALDE_WINESERVER
}

# Prints the path of a new, empty root.
tivalde_wine_root_create() {
    _root=$(mktemp -d "${TMPDIR:-/tmp}/tivalde-wine.XXXXXXXX") || return 1
    mkdir -p "$_root/home" "$_root/data" "$_root/config" "$_root/cache" "$_root/state" \
        "$_root/run" || return 1
    chmod 700 "$_root/run"
    printf '%s\n' "$_root"
}

tivalde_wine_enter() {
    HOME="$1/home"
    XDG_DATA_HOME="$1/data"
    XDG_CONFIG_HOME="$1/config"
    XDG_CACHE_HOME="$1/cache"
    XDG_STATE_HOME="$1/state"
    XDG_RUNTIME_DIR="$1/run"
    WINEPREFIX="$1/prefix"
    # No Mono or Gecko download dialogs in a new prefix; quiet unless the caller asks for traces.
    WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
    WINEDEBUG="${WINEDEBUG:--all}"
    export HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR \
        WINEPREFIX WINEDLLOVERRIDES WINEDEBUG
}

# True when every shell folder Wine linked for the user lies inside the root: a prefix whose
# Documents led anywhere else would have the tests write and delete outside their folder.
tivalde_wine_contained() {
    _real_root=$(cd "$1" && pwd -P) || return 1
    _users="$1/prefix/drive_c/users"
    [ -d "$_users" ] || { echo "wine-env: no users folder in $1/prefix" >&2; return 1; }
    _found_documents=no
    for _entry in "$_users"/*/*; do
        [ -L "$_entry" ] || continue
        _target=$(readlink -f "$_entry") || return 1
        case "$_target" in
            "$_real_root"/*) ;;
            *) echo "wine-env: $_entry leads to $_target, outside $_real_root" >&2; return 1 ;;
        esac
        case "$_entry" in */Documents) _found_documents=yes ;; esac
    done
    for _entry in "$_users"/*/Documents; do
        if [ -e "$_entry" ]; then _found_documents=yes; fi
    done
    [ "$_found_documents" = yes ] || { echo "wine-env: no Documents folder in the prefix" >&2; return 1; }
}

# Creates the prefix (first start takes a while) and checks where its folders lead.
tivalde_wine_boot() {
    timeout -k 10 240 "$TIVALDE_WINE" wineboot -i >"$1/wineboot.log" 2>&1 || {
        echo "wine-env: wineboot failed or timed out, see $1/wineboot.log" >&2
        return 1
    }
    timeout -k 5 60 "$TIVALDE_WINESERVER" -w || true
    tivalde_wine_contained "$1"
}

# Stops the root's wineserver and removes the root. Only a folder this file created is removed.
tivalde_wine_end() {
    case "$1" in
        "${TMPDIR:-/tmp}"/tivalde-wine.*) ;;
        *) echo "wine-env: refusing to remove $1" >&2; return 1 ;;
    esac
    [ -d "$1" ] || return 0
    # No server left running is the usual case here, not a failure.
    WINEPREFIX="$1/prefix" timeout -k 5 30 "$TIVALDE_WINESERVER" -k >/dev/null 2>&1 || true
    WINEPREFIX="$1/prefix" timeout -k 5 30 "$TIVALDE_WINESERVER" -w >/dev/null 2>&1 || true
    if [ -n "${TIVALDE_KEEP_WINE_ROOT:-}" ]; then
        echo "wine-env: kept $1" >&2
        return 0
    fi
    rm -rf -- "$1"
}
