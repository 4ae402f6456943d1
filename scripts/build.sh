#!/bin/sh
# build.sh DIR [CMAKE OPTIONS...]: configures (once) and builds into DIR.
# A DIR that is already configured is built as it is, with whichever
# generator configured it.
set -eu
dir=$1
shift
top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$dir/build.ninja" ] && [ ! -f "$dir/Makefile" ]; then
  # CMake refuses another generator for a folder it has configured before.
  generator="-G Ninja"
  [ -f "$dir/CMakeCache.txt" ] && generator=""
  # shellcheck disable=SC2086
  cmake -S "$top" -B "$dir" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVIX_WERROR=ON "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
fi
cmake --build "$dir" --parallel "$(nproc)"
