#!/bin/sh
# fuzz.sh [SECONDS [BUILD_DIR]]: builds the libFuzzer targets with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer) and runs each on a copy
# of its seed corpus, sharing SECONDS (default 60) between them:
# - ini_reader_fuzz, the INI reader and its edits (fuzz/corpus/ini);
# - share_chain_fuzz, the share records read from smb.conf and their lists
#   written back (fuzz/corpus/shares, with the tokens of fuzz/share_chain.dict).
# Findings are kept in BUILD_DIR (default build-fuzz) as crash-* files in
# the target's folder (ini/, shares/); the exit status is nonzero when a
# fuzzer found a fault.
set -eu
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$top/build-fuzz}
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Wall -Wextra -Werror"
mkdir -p "$out/ini/corpus" "$out/shares/corpus"

# The two builds run side by side; each links only what its target reaches.
# shellcheck disable=SC2086
clang++ $flags -I"$top" -I"$top/include" \
  "$top/frame/ini.cc" "$top/frame/line_continuation.cc" "$top/frame/text_compare.cc" \
  "$top/fuzz/ini_reader_fuzz.cc" -o "$out/ini_reader_fuzz" &
ini_build=$!
# The share writer's file side (lock, atomic replacement, flash save) and
# the list operations' name checks come along; the target calls neither.
# shellcheck disable=SC2086
clang++ $flags -I"$top" -I"$top/include" -I"$top/platform/include" \
  "$top/frame/appliance_root.cc" "$top/frame/atomic_file.cc" "$top/frame/buffer.cc" "$top/frame/file_lock.cc" \
  "$top/frame/ini.cc" "$top/frame/line_continuation.cc" "$top/frame/log_file.cc" "$top/frame/random_name.cc" \
  "$top/frame/real_path.cc" "$top/frame/runner.cc" "$top/frame/samba_names.cc" "$top/frame/setting_value.cc" \
  "$top/frame/storage_trace.cc" \
  "$top/frame/text_compare.cc" "$top/frame/whole_file.cc" "$top/platform/share_services.cc" \
  "$top/shares/share_memory.cc" "$top/shares/share_name.cc" "$top/shares/share_reader.cc" \
  "$top/shares/share_writer.cc" "$top/shares/smb_conf_syntax.cc" "$top/shares/user_list.cc" \
  "$top/fuzz/share_chain_fuzz.cc" -o "$out/share_chain_fuzz" &
share_build=$!
wait "$ini_build"
wait "$share_build"

cp "$top"/fuzz/corpus/ini/* "$out/ini/corpus/"
cp "$top"/fuzz/corpus/shares/* "$out/shares/corpus/"
ini_seconds=$(( (seconds + 1) / 2 ))
share_seconds=$(( seconds - ini_seconds ))
[ "$share_seconds" -gt 0 ] || share_seconds=1

status=0
(cd "$out/ini" && ../ini_reader_fuzz -max_total_time="$ini_seconds" -max_len=4096 -timeout=10 \
  -print_final_stats=1 corpus) || status=1
(cd "$out/shares" && ../share_chain_fuzz -max_total_time="$share_seconds" -max_len=4096 -timeout=10 \
  -dict="$top/fuzz/share_chain.dict" -print_final_stats=1 corpus) || status=1
exit "$status"
