#!/usr/bin/env bash
# Resident memory (VmRSS) of the program in its two everyday states, each
# against a private PulseAudio and Icecast 2 on loopback:
#   headless  `tavirel --headless --start`, on air with LAME 128 kbit/s, read 10 s in
#   window    the main window idle under a private Xvfb of 1366x768, read 12 s in
# Prints VmRSS per round and the median, and whether FFmpeg's demuxer library
# (libavformat) was mapped at the time of reading.
#
#   bench/app/resident_memory.sh [ROUNDS]     (default 3; needs build/)
#   DETAIL=1 bench/app/resident_memory.sh 1   also the largest mappings by Rss
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}
ROUNDS=${1:-3}
. scripts/private_servers.sh
private_dir tavirel-rss
start_pulse
start_icecast
tavirel_home "$D/tavirel" /tavirel rss

# A private X server; -displayfd picks a free display number.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$D/xvfb.display" 2>"$D/xvfb.log" &
track_pid $!
for _ in $(seq 50); do [ -s "$D/xvfb.display" ] && break; sleep 0.1; done
XDISPLAY=:$(cat "$D/xvfb.display")

# A tone on the recording source for as long as the rounds last.
ffmpeg -v quiet -re -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=$((ROUNDS * 40 + 30))" \
  -ac 2 -f s16le - >"$D/mic.fifo" &
track_pid $!

median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Reads VmRSS (MiB) of PID after SECONDS; notes libavformat in the maps.
sample() {
  local pid=$1 seconds=$2 label=$3 kib mapped=no
  sleep "$seconds"
  kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  grep -q libavformat "/proc/$pid/maps" && mapped=yes
  if [ "${DETAIL:-0}" = 1 ]; then
    {
      echo "--- $label: largest mappings by Rss (KiB), per file"
      awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6 ? $6 : "[anon]")} /^Rss:/ {rss[name] += $2}
           END {for (n in rss) print rss[n], n}' "/proc/$pid/smaps" | sort -rn | head -40 || true
      grep -E '^(Rss|Pss|Shared_Clean|Private_Clean|Private_Dirty|Anonymous):' "/proc/$pid/smaps_rollup"
    } >&2
  fi
  awk -v k="$kib" -v m="$mapped" 'BEGIN {printf "%.1f %s\n", k / 1024, m}'
}

printf '%-6s %-9s %10s %12s\n' round state "VmRSS MiB" libavformat
for round in $(seq "$ROUNDS"); do
  "$BUILD"/tavirel --home "$D/tavirel" --headless --start --stop-after 14 >"$D/headless.log" 2>&1 &
  pid=$!
  read -r mib mapped < <(sample $pid 10 headless)
  wait $pid || true
  printf '%-6s %-9s %10s %12s\n' "$round" headless "$mib" "$mapped" | tee -a "$D/rows"
  DISPLAY=$XDISPLAY "$BUILD"/tavirel --home "$D/tavirel" --stop-after 16 >"$D/window.log" 2>&1 &
  pid=$!
  read -r mib mapped < <(sample $pid 12 window)
  wait $pid || true
  printf '%-6s %-9s %10s %12s\n' "$round" window "$mib" "$mapped" | tee -a "$D/rows"
  sleep 1  # the server frees the mount
done
for state in headless window; do
  printf 'median over %s round(s), %-8s %s MiB\n' "$ROUNDS" "$state" \
    "$(awk -v s="$state" '$2 == s {print $3}' "$D/rows" | median)"
done
