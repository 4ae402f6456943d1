#!/bin/sh
# fuzz.sh [SECONDS [BUILD_DIR]]: builds the INI reader's libFuzzer target
# with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs it
# for SECONDS (default 60) on a copy of the seed corpus. Findings are kept
# in BUILD_DIR (default build-fuzz) as crash-* files; the exit status is
# nonzero when the fuzzer found a fault.
set -eu
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$top/build-fuzz}
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Wall -Wextra -Werror -I"$top" -I"$top/include" \
  "$top/frame/ini.cc" "$top/frame/line_continuation.cc" "$top/frame/text_compare.cc" \
  "$top/fuzz/ini_reader_fuzz.cc" -o "$out/ini_reader_fuzz"
cp "$top"/fuzz/corpus/ini/* "$out/corpus/"
cd "$out"
exec ./ini_reader_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 corpus
