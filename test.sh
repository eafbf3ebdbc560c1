#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   ASan + UBSan build in build-asan/
# Extra arguments after -- go to ctest (for example: ./test.sh -- -R Handshake).
set -euo pipefail
cd "$(dirname "$0")"

build_dir=build
cmake_extra=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  # -O1 and line tables only: the sanitizer build compiles much faster and its
  # reports still name file and line.
  cmake_extra=(-DTAVIREL_SANITIZE=ON -DTAVIREL_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
               "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
  shift
fi
[ "${1:-}" = "--" ] && shift

bash scripts/setup.sh
# Compiled objects are kept between builds and between clones of the project
# (paths relative to the clone), so a second build of the same sources, in
# CI or after switching folders, takes minutes instead of half an hour.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
  cmake_extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja "${cmake_extra[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:${LSAN_OPTIONS:-}"
cd "$build_dir"
# The tests may reach nothing but loopback. As root they run in a network
# namespace of their own, whose only interface is loopback: a lookup of an
# outside name (a default directory or update host) fails at once there
# instead of asking the machine's resolver.
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && unshare --net true 2>/dev/null; then
  exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh ctest -j "$(nproc)" --output-on-failure "$@"
fi
ctest -j "$(nproc)" --output-on-failure "$@"
