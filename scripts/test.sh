#!/bin/sh
# The whole test suite: installs what is missing, builds, runs the unit and
# integration tests, then the unit tests again in an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and fuzzes the INI reader and the share
# records for a minute in all.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/install-deps.sh"

echo "== build"
"$top/scripts/build.sh" "$top/build"
echo "== unit and integration tests"
(cd "$top/build" && ctest --output-on-failure -j"$jobs" -L 'unit|integration')

echo "== sanitizer build"
"$top/scripts/build.sh" "$top/build-asan" -DKELVIX_SANITIZE=ON -DKELVIX_BUILD_BENCH=OFF
echo "== unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$jobs" -L unit)

echo "== fuzzing the INI reader and the share records for a minute"
"$top/scripts/fuzz.sh" 60 "$top/build-fuzz"
