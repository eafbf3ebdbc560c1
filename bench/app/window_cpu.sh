#!/usr/bin/env bash
# The window's own CPU cost on air: the program's own CPU (its process only,
# the lame child excluded) on air with LAME 128 kbit/s, with the main window on
# its first page under a private Xvfb of 1366x768, minus the same run headless.
# Both record a test tone from a private PulseAudio and stream to a private
# Icecast 2 on loopback; a round runs the two one after the other.
#
#   bench/app/window_cpu.sh [SECONDS] [ROUNDS]     (default 60 s, 3 rounds; needs build/)
# Prints % of one core per round and state, the window's share per round and the medians.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}
SECONDS_ON_AIR=${1:-60}
ROUNDS=${2:-3}
WARM=5  # start-up and connection are not counted
. scripts/private_servers.sh
private_dir tavirel-wcpu
start_pulse
start_icecast
tavirel_home "$D/tavirel" /tavirel wcpu

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$D/xvfb.display" 2>"$D/xvfb.log" &
track_pid $!
for _ in $(seq 50); do [ -s "$D/xvfb.display" ] && break; sleep 0.1; done
XDISPLAY=:$(cat "$D/xvfb.display")

ffmpeg -v quiet -re -f lavfi \
  -i "sine=frequency=1000:sample_rate=44100:duration=$((ROUNDS * 2 * (SECONDS_ON_AIR + WARM + 6) + 30))" \
  -ac 2 -f s16le - >"$D/mic.fifo" &
track_pid $!

TICK=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime of the process itself
median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs the program on air and prints its CPU in % of a core over SECONDS_ON_AIR.
measure() {
  local pid a b
  "$@" --home "$D/tavirel" --start --stop-after $((SECONDS_ON_AIR + WARM + 3)) >>"$D/run.log" 2>&1 &
  pid=$!
  sleep "$WARM"
  a=$(cpu_ticks $pid)
  sleep "$SECONDS_ON_AIR"
  b=$(cpu_ticks $pid)
  wait $pid || true
  awk -v t=$((b - a)) -v hz="$TICK" -v s="$SECONDS_ON_AIR" 'BEGIN {printf "%.2f\n", t / hz / s * 100}'
  sleep 1  # the server frees the mount
}

printf '%-6s %10s %10s %10s   (%% of one core, load %s)\n' round headless window share "$(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$ROUNDS"); do
  h=$(measure "$BUILD"/tavirel --headless)
  w=$(DISPLAY=$XDISPLAY measure "$BUILD"/tavirel)
  share=$(awk -v h="$h" -v w="$w" 'BEGIN {printf "%.2f", w - h}')
  printf '%-6s %10s %10s %10s\n' "$round" "$h" "$w" "$share" | tee -a "$D/rows"
done
for col in 2 3 4; do
  printf 'median %-8s %s %%\n' "$(echo headless window share | cut -d' ' -f$((col - 1)))" \
    "$(awk -v c=$col '{print $c}' "$D/rows" | median)"
done
