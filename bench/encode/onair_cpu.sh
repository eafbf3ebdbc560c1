#!/usr/bin/env bash
# CPU cost of one minute on air with LAME at 128 kbit/s: Tavirel against
# DarkIce, both capturing the same private PulseAudio source and streaming to
# the same private Icecast 2 on loopback. Prints CPU seconds per minute of each
# and their ratio. Everything runs in a temporary directory and is stopped on exit.
#
#   bench/encode/onair_cpu.sh [SECONDS]     (default 60; the build must exist in build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
SECONDS_ON_AIR=${1:-60}
BUILD=${BUILD:-$ROOT/build}
D=$(mktemp -d /tmp/tavirel-bench.XXXXXX)
chmod 755 "$D"  # Icecast drops to nobody and must reach its log folder
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$D"
}
trap cleanup EXIT

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# --- private PulseAudio with a FIFO-fed source "mic" ---
mkdir -p "$D/run" "$D/home"
export XDG_RUNTIME_DIR=$D/run HOME=$D/home
pulseaudio --daemonize=no -n --exit-idle-time=-1 --realtime=false --high-priority=false --enable-memfd=no \
  --log-target=file:"$D/pa.log" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$D/run/native" \
  -L "module-null-sink sink_name=loop rate=44100 channels=2 format=s16le" \
  -L "module-pipe-source source_name=mic file=$D/mic.fifo format=s16le rate=44100 channels=2" &
PIDS+=($!)
export PULSE_SERVER=unix:$D/run/native
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-source mic

# --- private Icecast 2 ---
PORT=$(free_port)
mkdir -p "$D/icelog" && chown nobody:nogroup "$D/icelog"
cat > "$D/icecast.xml" <<XML
<icecast>
  <limits><sources>4</sources><source-timeout>10</source-timeout></limits>
  <authentication><source-password>hackme</source-password><admin-user>admin</admin-user><admin-password>hackme</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$PORT</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><logdir>$D/icelog</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><errorlog>error.log</errorlog><accesslog>access.log</accesslog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot><changeowner><user>nobody</user><group>nogroup</group></changeowner></security>
</icecast>
XML
icecast2 -c "$D/icecast.xml" >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$PORT/" && break; sleep 0.1; done

# --- a tone fed into "mic" at real-time pace for as long as the runs need ---
feed() {
  ffmpeg -v quiet -re -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=$((SECONDS_ON_AIR + 30))" \
    -ac 2 -f s16le - > "$D/mic.fifo"
}

# CPU seconds (user + system, including reaped children) of one command.
cpu_of() {
  TIMEFORMAT='%U %S'
  { time "$@" >"$D/run.out" 2>&1 ; } 2>"$D/time.out" || true
  awk '{printf "%.2f", $1 + $2}' "$D/time.out"
}

# --- DarkIce ---
cat > "$D/darkice.cfg" <<CFG
[general]
duration = $SECONDS_ON_AIR
bufferSecs = 1
reconnect = no
[input]
device = pulseaudio
sampleRate = 44100
bitsPerSample = 16
channel = 2
paSourceName = mic
[icecast2-0]
bitrateMode = cbr
format = mp3
bitrate = 128
server = 127.0.0.1
port = $PORT
password = hackme
mountPoint = darkice
name = bench
CFG
feed & FEED=$!; PIDS+=($FEED)
darkice_cpu=$(cpu_of darkice -v 0 -c "$D/darkice.cfg")
kill $FEED 2>/dev/null || true; wait $FEED 2>/dev/null || true

# --- Tavirel, headless, same source, same server, LAME 128 kbit/s stereo ---
HOMEDIR=$D/tavirel
mkdir -p "$HOMEDIR"
for f in "$BUILD"/*.ini "$BUILD"/*.so; do [ -e "$f" ] && cp "$f" "$HOMEDIR"/; done
ln -s "$BUILD/encoder" "$HOMEDIR/encoder"
rm -f "$HOMEDIR/settings.ini"
printf '%s\n' "[Server]" "Server=127.0.0.1" "Port=$PORT" "Type=0" "Password=$(printf hackme | base64)" \
  "[Program]" "Title=bench" "Mount=/tavirel" "Charset=utf-8" \
  "[Stream]" "UseMP3=1" "UseOgg=0" "UseAAC=0" "MP3UseLame=1" "MP3UseGogo=0" "MP3UseACM=0" \
  "[MP3Encode]" "Channel=1" "Bitrate=128" "SampleRate=44100" > "$HOMEDIR/settings.ini"
feed & FEED=$!; PIDS+=($FEED)
tavirel_cpu=$(cpu_of "$BUILD"/tavirel --home "$HOMEDIR" --headless --start --stop-after "$SECONDS_ON_AIR")
kill $FEED 2>/dev/null || true; wait $FEED 2>/dev/null || true

per_min() { awk -v c="$1" -v s="$SECONDS_ON_AIR" 'BEGIN{printf "%.2f", c * 60 / s}'; }
echo "on air for $SECONDS_ON_AIR s, LAME 128 kbit/s stereo, one PulseAudio source, one Icecast 2"
echo "darkice: $(per_min "$darkice_cpu") CPU s per minute"
echo "tavirel: $(per_min "$tavirel_cpu") CPU s per minute"
awk -v t="$tavirel_cpu" -v d="$darkice_cpu" 'BEGIN{ if (d > 0) printf "ratio tavirel/darkice: %.2f\n", t / d }'
