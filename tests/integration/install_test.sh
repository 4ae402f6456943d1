# The installed library is usable the two documented ways: pkg-config and
# the CMake package config, from a C program that links it.
. "$(dirname "$0")/lib.sh"
build=${KELVIX_BUILD_DIR:?KELVIX_BUILD_DIR names the build folder}
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

lib=$(ls -d "$prefix"/lib*/ | head -n 1)
[ -f "$prefix/include/kelvix/result.h" ] || fail "headers not installed under include/kelvix"
real=$(readlink -f "$lib/libKelvix_NAS.so")
case "$real" in *libKelvix_NAS.so.0.*) ;; *) fail "dev link does not reach a versioned real name: $real" ;; esac
[ -L "$lib/libKelvix_NAS.so.0" ] || fail "no SONAME link libKelvix_NAS.so.0"

cat > "$work/use.c" <<'C'
#include <kelvix/result.h>
#include <kelvix/runner.h>
#include <stdio.h>
int main(void) {
  char w[16];
  return Get_Command_Line_Parameter_String("a", w, (int)sizeof w) == 4 && NAS_OK == 0 ? 0 : 1;
}
C
export PKG_CONFIG_PATH="$lib/pkgconfig"
# shellcheck disable=SC2046
cc -o "$work/use_pc" "$work/use.c" $(pkg-config --cflags --libs kelvix_nas) -Wl,-rpath,"$lib"
"$work/use_pc" || fail "pkg-config consumer did not run"

mkdir -p "$work/consumer"
cp "$work/use.c" "$work/consumer/use.c"
cat > "$work/consumer/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(KelvixNAS REQUIRED)
add_executable(use use.c)
target_link_libraries(use PRIVATE Kelvix::Kelvix_NAS)
CM
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; fail "CMake consumer did not configure"; }
cmake --build "$work/consumer/build" > "$work/consumer-build.log" 2>&1 ||
  { cat "$work/consumer-build.log"; fail "CMake consumer did not build"; }
"$work/consumer/build/use" || fail "CMake consumer did not run"
finish
