#!/bin/sh
# with-display.sh CMD [ARG...]: runs CMD with an X display. When DISPLAY is unset, a virtual one
# (Xvfb) is started on a free display number for the time CMD runs, then stopped. The exit code
# is CMD's.
set -u
if [ "$#" -eq 0 ]; then
    echo "usage: with-display.sh CMD [ARG...]" >&2
    exit 2
fi
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
command -v Xvfb >/dev/null 2>&1 || { echo "with-display.sh: Xvfb is not installed" >&2; exit 1; }

# A display is free when neither its lock file nor its socket exists. Xvfb itself refuses a
# taken number, so a race with another starter only costs a retry.
xvfb_pid=
display=
number=99
while [ "$number" -lt 200 ]; do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        # Wait (at most 10 s) for the server to take its socket, or to die.
        tries=0
        while [ "$tries" -lt 100 ]; do
            if [ -e "/tmp/.X11-unix/X$number" ]; then
                display=":$number"
                break
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
            tries=$((tries + 1))
        done
        [ -n "$display" ] && break
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    fi
    number=$((number + 1))
done
if [ -z "$display" ]; then
    echo "with-display.sh: could not start Xvfb" >&2
    exit 1
fi

stop_xvfb() {
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
}
trap 'stop_xvfb; exit 130' INT TERM HUP
DISPLAY="$display" "$@"
rc=$?
stop_xvfb
exit "$rc"
