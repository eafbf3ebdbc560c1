#!/usr/bin/env bash
# CPU cost of sending one broadcast to four servers against sending it to one.
# Both programs run at once in each round, record the same private PulseAudio
# source with LAME at 128 kbit/s and stream to the same private Icecast 2 on
# loopback (the four-server one to four mounts of it), so a busy machine
# weighs on both alike. One encoder feeds every server, so the ratio should
# stay near 1. CPU is user + system of the whole process, the lame child
# included. Prints CPU seconds per minute of each and the ratio per round,
# then the median ratio.
#
#   bench/app/several_servers_cpu.sh [SECONDS] [ROUNDS]   (default 60 and 3; needs build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}
ON_AIR=${1:-60}
ROUNDS=${2:-3}
. scripts/private_servers.sh
private_dir tavirel-servers-bench
start_pulse
ICE_SOURCES=8 start_icecast
tavirel_home "$D/one" /one bench-one
tavirel_home "$D/four" /four bench-four
for slot in 2 3 4; do
  printf '%s\n' "[Server$slot]" "Enabled=1" "Server=127.0.0.1" "Port=$ICE_PORT" "Type=0" \
    "Password=$(printf hackme | base64)" "Mount=/four-$slot" >> "$D/four/settings.ini"
done

. scripts/bench_cpu.sh

echo "on air for $ON_AIR s per round, LAME 128 kbit/s, one PulseAudio source, one Icecast 2"
printf '%-6s %10s %10s %8s %8s\n' round one four four/one mounts
for round in $(seq "$ROUNDS"); do
  ffmpeg -v quiet -re -f lavfi -i "anoisesrc=color=pink:amplitude=0.5:sample_rate=44100:duration=$((ON_AIR + 20))" \
    -ac 2 -f s16le - > "$D/mic.fifo" &
  feed=$!
  track_pid $feed
  cpu_to "$D/one.cpu" "$BUILD"/tavirel --home "$D/one" --headless --start --stop-after "$ON_AIR" &
  a=$!
  cpu_to "$D/four.cpu" "$BUILD"/tavirel --home "$D/four" --headless --start --stop-after "$ON_AIR" &
  b=$!
  # Halfway, the server lists what is on air: all five mounts should be there.
  sleep $((ON_AIR / 2))
  mounts=$(curl -s "http://127.0.0.1:$ICE_PORT/status-json.xsl" | grep -o '"listenurl"' | wc -l)
  wait $a $b
  kill $feed 2>/dev/null || true
  wait $feed 2>/dev/null || true
  sleep 1
  printf '%-6s %10s %10s %8s %8s\n' "$round" "$(per_min "$D/one.cpu")" "$(per_min "$D/four.cpu")" \
    "$(ratio "$D/four.cpu" "$D/one.cpu")" "$mounts" | tee -a "$D/rows"
done
echo "(CPU seconds per minute on air; four/one is the ratio of the same round; mounts: sources on the server halfway)"
printf 'median four/one over %s round(s): %s\n' "$ROUNDS" "$(awk '{print $4}' "$D/rows" | median)"
