#!/bin/sh
# Runs a program that needs a display (Scilab with Java) with a time limit,
# standard input from /dev/null and its output in LOG. Without DISPLAY it
# starts a virtual display (Xvfb, which picks a free display number itself)
# for each attempt and stops it afterwards.
# A virtual display or a JVM can hang at start on a loaded machine, so each
# attempt is limited to VANTRA_X_TIMEOUT seconds (300 by default; the program's
# whole process group is killed) and an attempt that timed out is made again,
# three attempts in all.
#   scripts/xrun.sh LOG program [arguments...]
# Exits with the program's status, 124 when every attempt timed out, and 77
# when there is no display and no Xvfb.
set -eu
log=$1
shift
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null 2>&1 || { echo "no display and no Xvfb (package xvfb)"; exit 77; }
fi
limit=${VANTRA_X_TIMEOUT:-300}
xpid=""
numfile=""
stop_display() {
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true; fi
  if [ -n "$numfile" ]; then rm -f "$numfile"; fi
  xpid=""
  numfile=""
}
trap stop_display EXIT
# Starts Xvfb and sets DISPLAY once it has written its display number, which
# it does when it accepts connections; 0 when it did within 60 s.
start_display() {
  numfile=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$numfile" >>"$log.xvfb" 2>&1 &
  xpid=$!
  waited=0
  while [ ! -s "$numfile" ]; do
    if ! kill -0 "$xpid" 2>/dev/null || [ "$waited" -ge 600 ]; then
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  DISPLAY=":$(tr -d '\n' <"$numfile")"
  export DISPLAY
}
own_display=0
if [ -z "${DISPLAY:-}" ]; then own_display=1; fi
attempt=1
while :; do
  status=0
  if [ "$own_display" -eq 1 ] && ! start_display; then
    status=124
  else
    timeout -k 15 "$limit" "$@" </dev/null >"$log" 2>&1 || status=$?
  fi
  if [ "$own_display" -eq 1 ]; then
    stop_display
    unset DISPLAY
  fi
  if [ "$status" -ne 124 ] && [ "$status" -ne 137 ]; then
    exit "$status"
  fi
  echo "$1: attempt $attempt did not finish within $limit s" >&2
  if [ "$attempt" -ge 3 ]; then
    exit 124
  fi
  attempt=$((attempt + 1))
done
