#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks
# need. Idempotent and non-interactive; run as root (or through sudo).
set -eu
packages="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libsqlite3-dev sqlite3 libssl-dev libcrypt-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  samba smbclient crudini python3 binutils"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -z "$missing" ]; then
  echo "install-deps: all packages present"
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
echo "install-deps: installed$missing"
