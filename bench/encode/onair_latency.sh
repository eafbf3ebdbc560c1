#!/usr/bin/env bash
# Latency from capture to the listener: Tavirel against DarkIce in the same run.
# Both record the same private PulseAudio source and stream LAME 128 kbit/s to
# the same private Icecast 2 (so the server's burst and queue settings are the
# same for both). The source carries silence with a sharp tone burst every few
# seconds; listeners connected beforehand read both streams as they arrive.
# Prints, per program and round, the median, lowest and highest latency of the
# bursts and the ratio of the medians (tavirel / darkice), then the median of
# each over the rounds.
#
#   bench/encode/onair_latency.sh [BURSTS] [ROUNDS]   (default 10 and 1; needs build/)
#   DARKICE_QUALITY=0.7 ...   DarkIce at LAME quality 3, as our lame program
#                             encodes (default: DarkIce's own default, quality 9)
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
darkice_config "$D/darkice.cfg" darkice "$ON_AIR" "${DARKICE_QUALITY:-}"

echo "capture to listener, LAME 128 kbit/s CBR stereo, $BURSTS bursts per round, one PulseAudio source, one Icecast 2"
for round in $(seq "$ROUNDS"); do
  mkdir -p "$D/round$round"
  /usr/bin/python3 bench/encode/latency_probe.py --fifo "$D/mic.fifo" --out "$D/round$round" \
    --bursts "$BURSTS" --spacing "$SPACING" --seed "$round" \
    tavirel="http://127.0.0.1:$ICE_PORT/tavirel" darkice="http://127.0.0.1:$ICE_PORT/darkice" \
    >"$D/round$round/probe.txt" &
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
  cat "$D/round$round/probe.txt"
  ours=$(awk '$1 == "tavirel" && $2 == "median" {print $3}' "$D/round$round/probe.txt")
  theirs=$(awk '$1 == "darkice" && $2 == "median" {print $3}' "$D/round$round/probe.txt")
  if [ -n "$ours" ] && [ -n "$theirs" ]; then
    echo "$ours $theirs" >>"$D/medians"
    awk -v a="$ours" -v b="$theirs" 'BEGIN{printf "ratio tavirel/darkice %.2f\n", a / b}'
  fi
  kill $tav $dark 2>/dev/null || true
  wait $tav $dark 2>/dev/null || true
  sleep 1  # the server frees the mounts
done
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
if [ -s "$D/medians" ]; then
  m_ours=$(awk '{print $1}' "$D/medians" | median)
  m_theirs=$(awk '{print $2}' "$D/medians" | median)
  m_ratio=$(awk '{print $1 / $2}' "$D/medians" | median)
  printf 'median over %s round(s): tavirel %s ms, darkice %s ms, ratio %.2f\n' \
    "$(wc -l <"$D/medians")" "$m_ours" "$m_theirs" "$m_ratio"
fi
