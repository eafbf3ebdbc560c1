#!/usr/bin/env bash
# The program's main job on any machine, with or without a display or sound
# card: a private PulseAudio whose recording source "mic" carries a 1 kHz test
# tone, a private Icecast 2 on loopback, and Tavirel (headless) on air with
# LAME 128 kbit/s through its real capture chain and encoder. Prints the
# listening address; everything it started is stopped on exit.
#
#   scripts/demo_broadcast.sh [SECONDS]    (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}
ON_AIR=${1:-60}
. scripts/private_servers.sh
private_dir tavirel-demo
start_pulse
start_icecast
tavirel_home "$D/tavirel" /tavirel "Tavirel demo"

# The test tone, at real-time pace, for as long as the broadcast runs.
ffmpeg -v error -re -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=$((ON_AIR + 10))" \
  -ac 2 -f s16le - > "$D/mic.fifo" &
track_pid $!

"$BUILD/tavirel" --home "$D/tavirel" --headless --start --stop-after "$ON_AIR" &
TAV=$!
track_pid $TAV
URL="http://127.0.0.1:$ICE_PORT/tavirel"
for _ in $(seq 100); do curl -s "http://127.0.0.1:$ICE_PORT/status-json.xsl" | grep -q '"listenurl"' && break; sleep 0.1; done
echo "Tavirel is on air for $ON_AIR s: listen at $URL"
if ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bit_rate -of compact=p=0 \
     -read_intervals %+3 "$URL" 2>/dev/null; then
  echo "(a listener on $URL received the stream above)"
fi
wait "$TAV"
