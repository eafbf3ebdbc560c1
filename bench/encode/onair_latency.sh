#!/usr/bin/env bash
# Latency from capture to the listener: Tavirel against DarkIce in the same run.
# Both record the same private PulseAudio source and stream LAME 128 kbit/s to
# the same private Icecast 2 (so the server's burst and queue settings are the
# same for both). The source carries silence with a sharp tone burst every few
# seconds; listeners connected beforehand read both streams as they arrive.
# Prints, per program, the median, lowest and highest latency of the bursts.
#
#   bench/encode/onair_latency.sh [BURSTS] [ROUNDS]   (default 10 and 1; needs build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}
BURSTS=${1:-10}
ROUNDS=${2:-1}
SPACING=3
. scripts/private_servers.sh
private_dir tavirel-latency
start_pulse
start_icecast
tavirel_home "$D/tavirel" /tavirel latency
# Long enough for the listeners to join, settle and hear every burst.
ON_AIR=$((BURSTS * SPACING + 30))
darkice_config "$D/darkice.cfg" darkice "$ON_AIR"

echo "capture to listener, LAME 128 kbit/s CBR stereo, $BURSTS bursts per round, one PulseAudio source, one Icecast 2"
for round in $(seq "$ROUNDS"); do
  mkdir -p "$D/round$round"
  /usr/bin/python3 bench/encode/latency_probe.py --fifo "$D/mic.fifo" --out "$D/round$round" \
    --bursts "$BURSTS" --spacing "$SPACING" \
    tavirel="http://127.0.0.1:$ICE_PORT/tavirel" darkice="http://127.0.0.1:$ICE_PORT/darkice" &
  probe=$!
  track_pid $probe
  "$BUILD"/tavirel --home "$D/tavirel" --headless --start --stop-after "$ON_AIR" >"$D/tavirel.log" 2>&1 &
  tav=$!
  track_pid $tav
  darkice -v 0 -c "$D/darkice.cfg" >"$D/darkice.log" 2>&1 &
  dark=$!
  track_pid $dark
  echo "round $round:"
  wait $probe || echo "(round $round failed)"
  kill $tav $dark 2>/dev/null || true
  wait $tav $dark 2>/dev/null || true
  sleep 1  # the server frees the mounts
done
