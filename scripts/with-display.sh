#!/usr/bin/env bash
# with-display.sh CMD [ARG...]: runs CMD with an X display. When DISPLAY is unset, a virtual
# display (Xvfb) is started on a free display number for the time CMD runs, then stopped. The
# exit code is CMD's.
set -euo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: with-display.sh CMD [ARG...]" >&2
  exit 2
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
command -v Xvfb >/dev/null 2>&1 || { echo "with-display.sh: Xvfb is missing (Debian package xvfb)" >&2; exit 1; }

# Xvfb picks a free display number itself and writes it to the descriptor given by -displayfd,
# so that parallel starters never race for the same number.
number_file=$(mktemp "${TMPDIR:-/tmp}/with-display.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$number_file"
}
trap 'stop_xvfb; exit 130' INT TERM HUP

# Wait at most 10 s for the server to report its display.
number=
tries=0
while [ "$tries" -lt 100 ]; do
  number=$(sed -n '1{/^[0-9][0-9]*$/p;}' "$number_file")
  [ -n "$number" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
  tries=$((tries + 1))
done
if [ -z "$number" ]; then
  stop_xvfb
  echo "with-display.sh: could not start Xvfb" >&2
  exit 1
fi

rc=0
DISPLAY=":$number" "$@" || rc=$?
stop_xvfb
exit "$rc"
