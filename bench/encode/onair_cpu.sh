#!/usr/bin/env bash
# CPU cost of time on air with LAME at 128 kbit/s: Tavirel against DarkIce.
# In each round all of them run at once, recording the same private PulseAudio
# source and streaming to the same private Icecast 2 on loopback, so a busy
# machine weighs on every one alike. DarkIce runs twice: with its own default
# encoder quality and with the quality our lame program uses (-q 3, which is
# DarkIce's 0.7). CPU is user + system of the whole process, children included
# (our lame). Each round is played with every signal: a 1 kHz sine, pink noise
# and a music-like mix (tones that move, with a tremolo and a little noise),
# since the encoder works harder on noise than on a pure tone. Prints CPU
# seconds per minute for each and the ratios, per round, then the median ratio
# per signal over the rounds.
#
#   bench/encode/onair_cpu.sh [SECONDS] [ROUNDS]   (default 60 and 3; needs build/)
#   SIGNALS="pink" bench/encode/onair_cpu.sh 60 3  (a subset of: sine pink music)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${BUILD:-$ROOT/build}
ON_AIR=${1:-60}
ROUNDS=${2:-3}
SIGNALS=${SIGNALS:-sine pink music}
. scripts/private_servers.sh
private_dir tavirel-bench
start_pulse
start_icecast
tavirel_home "$D/tavirel" /tavirel bench
darkice_config "$D/darkice-default.cfg" darkice-default "$ON_AIR"
darkice_config "$D/darkice-q3.cfg" darkice-q3 "$ON_AIR" 0.7

. scripts/bench_cpu.sh

# The lavfi source of a signal, stereo at 44.1 kHz, `seconds` long.
signal_source() {
  local name=$1 seconds=$2
  case $name in
    sine) echo "sine=frequency=1000:sample_rate=44100:duration=$seconds" ;;
    pink) echo "anoisesrc=color=pink:amplitude=0.5:sample_rate=44100:duration=$seconds" ;;
    music)
      # A bass line and two voices that glide, a slow swell and a little hiss.
      echo "aevalsrc=exprs='(0.30*sin(2*PI*(110+55*floor(mod(t,4)))*t)+0.20*sin(2*PI*(440+30*sin(2*PI*0.3*t))*t)+0.12*sin(2*PI*660*t+2*sin(2*PI*5*t)))*(0.55+0.45*sin(2*PI*0.25*t))+0.04*(2*random(0)-1)|(0.30*sin(2*PI*(110+55*floor(mod(t,4)))*t)+0.18*sin(2*PI*(554+20*sin(2*PI*0.2*t))*t)+0.12*sin(2*PI*880*t))*(0.55+0.45*sin(2*PI*0.25*t+1))+0.04*(2*random(1)-1)':sample_rate=44100:duration=$seconds"
      ;;
    *) echo "unknown signal $name" >&2; return 1 ;;
  esac
}

echo "on air for $ON_AIR s per round, LAME 128 kbit/s CBR stereo, one PulseAudio source, one Icecast 2"
printf '%-6s %-6s %10s %16s %12s %14s %12s\n' round signal tavirel darkice-default darkice-q3 "t/d-default" "t/d-q3"
for round in $(seq "$ROUNDS"); do
  for signal in $SIGNALS; do
    # The signal outlasts the runs; the recorders are connected before it matters.
    ffmpeg -v quiet -re -f lavfi -i "$(signal_source "$signal" $((ON_AIR + 20)))" \
      -ac 2 -f s16le - > "$D/mic.fifo" &
    feed=$!
    track_pid $feed
    cpu_to "$D/tavirel.cpu" "$BUILD"/tavirel --home "$D/tavirel" --headless --start --stop-after "$ON_AIR" &
    a=$!
    cpu_to "$D/default.cpu" darkice -v 0 -c "$D/darkice-default.cfg" &
    b=$!
    cpu_to "$D/q3.cpu" darkice -v 0 -c "$D/darkice-q3.cfg" &
    c=$!
    wait $a $b $c
    kill $feed 2>/dev/null || true
    wait $feed 2>/dev/null || true
    sleep 1  # the server frees the mounts
    printf '%-6s %-6s %10s %16s %12s %14s %12s\n' "$round" "$signal" "$(per_min "$D/tavirel.cpu")" \
      "$(per_min "$D/default.cpu")" "$(per_min "$D/q3.cpu")" "$(ratio "$D/tavirel.cpu" "$D/default.cpu")" \
      "$(ratio "$D/tavirel.cpu" "$D/q3.cpu")" | tee -a "$D/rows"
  done
done
echo "(CPU seconds per minute on air; ratios are tavirel / darkice of the same round)"
for signal in $SIGNALS; do
  printf 'median over %s round(s), %-6s t/d-default %s  t/d-q3 %s\n' "$ROUNDS" "$signal" \
    "$(awk -v s="$signal" '$2 == s {print $6}' "$D/rows" | median)" \
    "$(awk -v s="$signal" '$2 == s {print $7}' "$D/rows" | median)"
done
