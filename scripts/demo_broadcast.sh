#!/usr/bin/env bash
# The program's main job on any machine, with or without a display or sound
# card: a private PulseAudio whose recording source "mic" carries a 1 kHz test
# tone, a private Icecast 2 on loopback, and Tavirel on air with LAME
# 128 kbit/s through its real capture chain and encoder. Prints the listening
# address; everything it started is stopped on exit.
#
# With a display (DISPLAY or WAYLAND_DISPLAY) the main window opens already on
# air and the demonstration lasts until it is closed; without one (or with
# DEMO_HEADLESS=1) the program runs headless for SECONDS.
#
#   scripts/demo_broadcast.sh [SECONDS]    (default 60; headless only)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}
ON_AIR=${1:-60}
WINDOW=0
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${DEMO_HEADLESS:-}" ] && WINDOW=1
# The private PulseAudio moves HOME and XDG_RUNTIME_DIR: keep the way to the
# desktop's display server first.
if [ "$WINDOW" = 1 ]; then
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
  if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
    export WAYLAND_DISPLAY=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY
  fi
fi
. scripts/private_servers.sh
private_dir tavirel-demo
start_pulse
start_icecast
tavirel_home "$D/tavirel" /tavirel "Tavirel demo"
# What the window shows beyond the broadcast: help, board designs, jingles.
for f in help bbs sound; do [ -e "$BUILD/$f" ] && ln -s "$BUILD/$f" "$D/tavirel/$f"; done

# The test tone at real-time pace, for as long as the broadcast runs.
tone="sine=frequency=1000:sample_rate=44100"
[ "$WINDOW" = 1 ] || tone="$tone:duration=$((ON_AIR + 10))"
ffmpeg -v error -re -f lavfi -i "$tone" -ac 2 -f s16le - > "$D/mic.fifo" &
track_pid $!

if [ "$WINDOW" = 1 ]; then
  "$BUILD/tavirel" --home "$D/tavirel" --start &
else
  "$BUILD/tavirel" --home "$D/tavirel" --headless --start --stop-after "$ON_AIR" &
fi
TAV=$!
track_pid $TAV
URL="http://127.0.0.1:$ICE_PORT/tavirel"
for _ in $(seq 100); do curl -s "http://127.0.0.1:$ICE_PORT/status-json.xsl" | grep -q '"listenurl"' && break; sleep 0.1; done
if [ "$WINDOW" = 1 ]; then
  echo "Tavirel's window is on air: listen at $URL (close the window to end the demonstration)"
else
  echo "Tavirel is on air for $ON_AIR s: listen at $URL"
fi
if ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bit_rate -of compact=p=0 \
     -read_intervals %+3 "$URL" 2>/dev/null; then
  echo "(a listener on $URL received the stream above)"
fi
wait "$TAV"
