# The CLI finds the volume that sandbox init lays out, and reports a volume
# that is not mounted or not configured by its result code.
. "$(dirname "$0")/lib.sh"

"$cli" sandbox init "$root" > /dev/null
expect_eq "volume path" '{"volume":1,"path":"/share/CACHEDEV1_DATA"}' "$("$cli" --root "$root" --json volume path 1)"
[ -d "$root/share/CACHEDEV1_DATA" ] || fail "the volume's mount point is not a folder of the sandbox"
expect_eq "volume list" \
  '{"default_volume":1,"volumes":[{"volume":1,"name":"DataVol1","mapping_name":"CACHEDEV1_DATA","drive":1,"fs_type":9,"status":"Ready","mounted":true,"mount_path":"/share/CACHEDEV1_DATA","device":"/dev/mapper/cachedev1"}]}' \
  "$("$cli" --root "$root" --json volume list)"
"$cli" --root "$root" volume list | grep -q '^default_volume: 1$' || fail "text listing lacks the default volume"

# Not configured, not mounted, not a number.
if "$cli" --root "$root" volume path 2 2> "$work/err.txt"; then fail "volume 2 has a path"; fi
grep -q 'NAS_ERR_NOT_EXIST (-6)' "$work/err.txt" || fail "volume 2: $(cat "$work/err.txt")"
: > "$root/proc/mounts"
if "$cli" --root "$root" volume path 1 2> "$work/err.txt"; then fail "an unmounted volume has a path"; fi
grep -q 'NAS_ERR_FAIL (-1)' "$work/err.txt" || fail "unmounted volume 1: $(cat "$work/err.txt")"
expect_eq "unmounted volume listed" 'false' \
  "$("$cli" --root "$root" --json volume list | sed 's/.*"mounted":\([a-z]*\).*/\1/')"
if "$cli" --root "$root" volume path one 2> "$work/err.txt"; then fail "volume path one succeeded"; fi
grep -q 'NAS_ERR_BAD_ARG (-2)' "$work/err.txt" || fail "volume path one: $(cat "$work/err.txt")"
# A settings file that cannot be read is a failure, not "no default".
mv "$root/etc/config/Kelvix.conf" "$work/Kelvix.conf" && mkdir "$root/etc/config/Kelvix.conf"
if "$cli" --root "$root" volume list > /dev/null 2> "$work/err.txt"; then fail "volume list without its settings succeeded"; fi
grep -q 'volume list: NAS_ERR_OPEN (-3)' "$work/err.txt" || fail "unreadable settings: $(cat "$work/err.txt")"
finish
