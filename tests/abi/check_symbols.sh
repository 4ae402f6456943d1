#!/bin/sh
# check_symbols.sh LIBRARY LISTDIR: the dynamic symbols LIBRARY defines must
# be exactly the names listed in LISTDIR/*.symbols.
set -eu
lib=$1
dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort -u > "$tmp/actual"
cat "$dir"/*.symbols | sed 's/#.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u > "$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/actual" > "$tmp/diff"; then
  echo "exported symbols of $lib differ from the documented list in $dir:"
  echo "(- documented but missing, + exported but undocumented)"
  sed -n '3,$p' "$tmp/diff"
  exit 1
fi
echo "$(wc -l < "$tmp/actual") symbols, all documented"
