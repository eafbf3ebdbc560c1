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
D=$(mktemp -d /tmp/tavirel-demo.XXXXXX)
chmod 755 "$D"  # Icecast drops to nobody and must reach its log folder
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$D"
}
trap cleanup EXIT INT TERM
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Private sound server with a FIFO-fed source "mic" as the default recording device.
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

# Private Icecast 2.
PORT=$(free_port)
mkdir -p "$D/icelog" && chown nobody:nogroup "$D/icelog"
cat > "$D/icecast.xml" <<XML
<icecast>
  <limits><sources>2</sources><source-timeout>10</source-timeout></limits>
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

# A program directory of its own: settings for this server, the built data and encoders.
H=$D/tavirel
mkdir -p "$H"
for f in "$BUILD"/*.ini "$BUILD"/*.so; do [ -e "$f" ] && cp "$f" "$H"/; done
ln -s "$BUILD/encoder" "$H/encoder"
rm -f "$H/settings.ini"
printf '%s\n' "[Server]" "Server=127.0.0.1" "Port=$PORT" "Type=0" "Password=$(printf hackme | base64)" \
  "[Program]" "Title=Tavirel demo" "Mount=/tavirel" "Charset=utf-8" \
  "[Stream]" "UseMP3=1" "UseOgg=0" "UseAAC=0" "MP3UseLame=1" "MP3UseGogo=0" "MP3UseACM=0" \
  "[MP3Encode]" "Channel=1" "Bitrate=128" "SampleRate=44100" > "$H/settings.ini"

# The test tone, at real-time pace, for as long as the broadcast runs.
ffmpeg -v error -re -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=$((ON_AIR + 10))" \
  -ac 2 -f s16le - > "$D/mic.fifo" &
PIDS+=($!)

"$BUILD/tavirel" --home "$H" --headless --start --stop-after "$ON_AIR" &
TAV=$!
PIDS+=($TAV)
URL="http://127.0.0.1:$PORT/tavirel"
for _ in $(seq 100); do curl -s "http://127.0.0.1:$PORT/status-json.xsl" | grep -q '"listenurl"' && break; sleep 0.1; done
echo "Tavirel is on air for $ON_AIR s: listen at $URL"
if ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bit_rate -of compact=p=0 \
     -read_intervals %+3 "$URL" 2>/dev/null; then
  echo "(a listener on $URL received the stream above)"
fi
wait "$TAV"
