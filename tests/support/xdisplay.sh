#!/usr/bin/env bash
# xdisplay.sh PROGRAM [ARG...]: runs a test program on an X display of its
# own, for what shows only on X11 (the clipboard, the selection, focus).
# Xvfb picks a free display itself (-displayfd), so tests run side by side;
# openbox manages the windows; the program runs with DISPLAY set and
# QT_QPA_PLATFORM=xcb (without OpenGL), and its exit status is this
# script's. Both servers stop however the program ends. CTest runs the X11
# tests through it (zv_add_test ... X11), and lists their cases through it.
set -u
# Listing the cases needs no display: where Xvfb is missing, CTest still
# lists them, and each fails saying what to install.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "xdisplay.sh: $tool is not installed; bash scripts/deps.sh installs it" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zv-xdisplay.XXXXXX") || exit 1
xvfb="" wm="" prog=""
stop() {
  local p
  for p in "$prog" "$wm" "$xvfb"; do
    [ -n "$p" ] || continue
    kill "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits for one line on the FIFO open as fd 3 while process $2 lives; a bound
# only guards against a server that never answers. Sets $line.
line=""
await() {
  local tries=0
  while ! read -r -t 1 -u 3 line; do
    if ! kill -0 "$2" 2>/dev/null || ((++tries >= 120)); then
      echo "xdisplay.sh: $1 did not start:" >&2
      cat "$work/$1.log" >&2
      return 1
    fi
  done
}

# Opened for reading and writing, a FIFO's open never blocks, whoever is late.
mkfifo "$work/display" "$work/ready" || exit 1
exec 3<>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/Xvfb.log" 2>&1 &
xvfb=$!
await Xvfb "$xvfb" || exit 1
exec 3>&-
export DISPLAY=":$line"
# The X11 tests run only on the display made for them.
export ZV_XDISPLAY="$DISPLAY"
# No one's X cookies are read, nor (below) their openbox settings.
export XAUTHORITY="$work/Xauthority"

# openbox runs its start-up command once it manages the screen.
exec 3<>"$work/ready"
ZV_XDISPLAY_READY="$work/ready" XDG_CONFIG_HOME="$work/config" \
  openbox --sm-disable --startup 'sh -c "echo ready >\"$ZV_XDISPLAY_READY\""' >"$work/openbox.log" 2>&1 3>&- &
wm=$!
await openbox "$wm" || exit 1
exec 3>&-

# No OpenGL: none of these tests draws with it, and the Mesa driver that Qt
# WebEngine's shared context would load on Xvfb leaks at exit, which the
# sanitizer run would count against the test.
QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none "$@" &
prog=$!
wait "$prog"
status=$?
prog=""
exit "$status"
