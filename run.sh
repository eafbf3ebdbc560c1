#!/usr/bin/env bash
# Installs what is missing, builds the program (with its libraries, encoder
# programs and data; not the tests and benchmarks), and runs its main job.
#   ./run.sh              demonstration: a private Icecast 2 and PulseAudio, a test tone on air
#                         through the real capture chain and LAME (scripts/demo_broadcast.sh);
#                         with a display the window opens on air, without one it runs headless
#   ./run.sh ARGS...      the program itself with these arguments (e.g. ./run.sh --help)
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target tavirel_program
if [ $# -eq 0 ]; then
  exec bash scripts/demo_broadcast.sh "${DEMO_SECONDS:-60}"
fi
exec build/tavirel "$@"
