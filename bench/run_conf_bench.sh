#!/bin/sh
# run_conf_bench.sh [BUILD_DIR [DIR]]: the configuration-file benchmark and
# its peers in one run. conf_bench measures get, set and the section walk
# against the fgets and copy + fsync + rename floors; conf_peers.py then
# measures Python's configparser, crudini --set and kelvix-nas conf set on
# the same generated files, in a fresh folder under DIR (default /tmp).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
base=${2:-/tmp}
work=$(mktemp -d "$base/kelvix-conf-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/root"
"$build/bench/conf_bench" --dir "$base" --benchmark_out="$work/bench.json" --benchmark_out_format=json
"$build/bench/conf_bench" --generate "$work/root"
echo
python3 "$top/bench/conf_peers.py" "$work/root" "$build/tools/kelvix-nas" "$work/bench.json"
