#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: quick when everything is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev
  libpulse-dev pulseaudio pulseaudio-utils
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libmp3lame-dev lame vorbis-tools ffmpeg mpg123
  libopusenc-dev libopus-dev libogg-dev libflac-dev
  zlib1g-dev libpcre2-dev libminiupnpc-dev libcpp-httplib-dev libmicrohttpd-dev libssl-dev openssl
  libgtest-dev libgmock-dev googletest libbenchmark-dev libfftw3-dev
  icecast2 darkice liquidsoap python3 python3-oauthlib
  xvfb xauth fonts-noto-cjk imagemagick qt6-translations-l10n
  desktop-file-utils appstream
  dbus dbus-x11 systemd curl procps psmisc valgrind iproute2 util-linux
  libx11-dev
  chromium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
