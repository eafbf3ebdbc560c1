# Sourced by the demonstration and the benchmarks: a private PulseAudio whose
# recording source "mic" is fed through a FIFO, a private Icecast 2 on
# loopback, and a program directory for Tavirel set up for that server.
# Everything lives in one temporary folder and is stopped on exit.
#
#   . scripts/private_servers.sh
#   private_dir tavirel-demo      # $D: the temporary folder; cleanup on exit
#   start_pulse                   # PULSE_SERVER, source "mic" fed by $D/mic.fifo
#   start_icecast                 # $ICE_PORT
#   tavirel_home DIR MOUNT TITLE  # a program directory on LAME 128 kbit/s stereo
#   track_pid PID                 # stopped (by its PID) on exit
#
# Needs ROOT (the repository) and BUILD (the build folder) for tavirel_home.

PRIVATE_PIDS=()

track_pid() { PRIVATE_PIDS+=("$1"); }

private_cleanup() {
  local p
  for p in "${PRIVATE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PRIVATE_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${D:-}" ] && rm -rf "$D"
}

private_dir() {
  D=$(mktemp -d "/tmp/$1.XXXXXX")
  chmod 755 "$D"  # Icecast drops to nobody and must reach its log folder
  trap private_cleanup EXIT
  trap 'exit 130' INT TERM
}

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# A sound server of our own, no sound card needed; "mic" is the default source.
start_pulse() {
  mkdir -p "$D/run" "$D/home"
  chmod 700 "$D/run"  # as XDG_RUNTIME_DIR must be
  export XDG_RUNTIME_DIR=$D/run HOME=$D/home
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --realtime=false --high-priority=false --enable-memfd=no \
    --log-target=file:"$D/pa.log" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$D/run/native" \
    -L "module-null-sink sink_name=loop rate=44100 channels=2 format=s16le" \
    -L "module-pipe-source source_name=mic file=$D/mic.fifo format=s16le rate=44100 channels=2" &
  track_pid $!
  export PULSE_SERVER=unix:$D/run/native
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-source mic
}

start_icecast() {
  mkdir -p "$D/icelog" && chown nobody:nogroup "$D/icelog"
  local attempt pid
  # Icecast now and then dies while starting up; a second start does not.
  for attempt in 1 2 3; do
    ICE_PORT=$(free_port)
    cat > "$D/icecast.xml" <<XML
<icecast>
  <limits><sources>${ICE_SOURCES:-4}</sources><source-timeout>10</source-timeout></limits>
  <authentication><source-password>hackme</source-password><admin-user>admin</admin-user><admin-password>hackme</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$ICE_PORT</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><logdir>$D/icelog</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><errorlog>error.log</errorlog><accesslog>access.log</accesslog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot><changeowner><user>nobody</user><group>nogroup</group></changeowner></security>
</icecast>
XML
    icecast2 -c "$D/icecast.xml" >/dev/null 2>&1 &
    pid=$!
    track_pid $pid
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      curl -s -o /dev/null "http://127.0.0.1:$ICE_PORT/" && return 0
      sleep 0.1
    done
    echo "icecast2 did not start (attempt $attempt)" >&2
  done
  return 1
}

# A program directory with the built data and encoders, on air to the private
# Icecast with LAME 128 kbit/s stereo at 44.1 kHz.
tavirel_home() {
  local dir=$1 mount=$2 title=$3 f
  mkdir -p "$dir"
  for f in "$BUILD"/*.ini "$BUILD"/*.so; do [ -e "$f" ] && cp "$f" "$dir"/; done
  ln -s "$BUILD/encoder" "$dir/encoder"
  rm -f "$dir/settings.ini"
  printf '%s\n' "[Server]" "Server=127.0.0.1" "Port=$ICE_PORT" "Type=0" "Password=$(printf hackme | base64)" \
    "[Program]" "Title=$title" "Mount=$mount" "Charset=utf-8" \
    "[Stream]" "UseMP3=1" "UseOgg=0" "UseAAC=0" "MP3UseLame=1" "MP3UseGogo=0" "MP3UseACM=0" \
    "[MP3Encode]" "Channel=1" "Bitrate=128" "SampleRate=44100" > "$dir/settings.ini"
}

# A DarkIce configuration for the same source and server: LAME 128 kbit/s CBR
# stereo, with an optional encoder quality (0.0 .. 1.0; DarkIce's own default
# when empty).
darkice_config() {
  local file=$1 mount=$2 duration=$3 quality=${4:-}
  {
    printf '%s\n' "[general]" "duration = $duration" "bufferSecs = 1" "reconnect = no" \
      "[input]" "device = pulseaudio" "sampleRate = 44100" "bitsPerSample = 16" "channel = 2" "paSourceName = mic" \
      "[icecast2-0]" "bitrateMode = cbr" "format = mp3" "bitrate = 128" \
      "server = 127.0.0.1" "port = $ICE_PORT" "password = hackme" "mountPoint = $mount" "name = bench"
    if [ -n "$quality" ]; then echo "quality = $quality"; fi
  } > "$file"
}
