# share list shows every listed share with its lists; share reset-users
# keeps only the guest, everyone and admin entries, and Samba still loads
# the file it wrote.
. "$(dirname "$0")/lib.sh"

"$cli" sandbox init "$root" > /dev/null
# A name too long for its field gets the library's code for a long name.
before=$(cat "$root/etc/config/smb.conf")
long=$(printf 'a%.0s' $(seq 70))
if "$cli" --root "$root" share create "$long" /share/CACHEDEV1_DATA/long 2> "$work/err.txt"; then fail "a 70-character name was created"; fi
grep -q 'NAS_ERR_ILLEGAL_NAME (-24)' "$work/err.txt" || fail "long name: $(cat "$work/err.txt")"
expect_eq "smb.conf after the long name" "$before" "$(cat "$root/etc/config/smb.conf")"
cat >> "$root/etc/config/smb.conf" <<'CONF'
[docs]
comment = Docs
path = /share/CACHEDEV1_DATA/docs
browsable = yes
invalid users = "mallory"
read list = "alice",@"staff",@"everyone"
write list = "bob",@"administrators"
valid users = "alice","bob"
[printers]
comment = All Printers
path = /tmp
printable = yes
[hidden]
path = /share/CACHEDEV1_DATA/hidden
CONF

list=$("$cli" --root "$root" --json share list)
expect_eq "share list" \
  '{"shares":[{"name":"docs","path":"/share/CACHEDEV1_DATA/docs","comment":"Docs","browsable":true,"oplocks":false,"ftp_write_only":false,"recycle_bin":false,"recycle_bin_admin_only":false,"is_gx":false,"vbox":false,"encryption":"","snapsync_enc":"","snapsync_alais":"","encryption_status":"","savekey":"","encryption_timestamp":"","invalid_users":["mallory"],"read_list":["alice","@staff","@everyone"],"write_list":["bob","@administrators"],"valid_users":["alice","bob"],"admin_users":[],"admin_only":[]}]}' \
  "$list"
"$cli" --root "$root" share list | grep -q '^  read_list: alice @staff @everyone$' || fail "text listing lacks the read list"

expect_eq "reset-users" '{"reset":true}' "$("$cli" --root "$root" --json share reset-users)"
expect_eq "lists after reset" 'read list = @"everyone"|write list = @"administrators"|valid users = "alice","bob"' \
  "$(grep -E '^(read list|write list|valid users) = ' "$root/etc/config/smb.conf" | paste -sd '|')"
grep -q '^invalid users = $' "$root/etc/config/smb.conf" || fail "invalid users not emptied"
expect_eq "flash save" "$(printf '/etc/init.d/init_disk.sh\tupdate_flash_config')" "$(cat "$root/var/log/kelvix_nas/tools.log")"
testparm -s --suppress-prompt "$root/etc/config/smb.conf" > /dev/null 2> "$work/testparm.txt" ||
  fail "testparm refused the written file: $(cat "$work/testparm.txt")"

# Without a readable smb.conf the listing fails, as share names does, and
# so does the reset, which has nothing to reset.
mv "$root/etc/config/smb.conf" "$work/smb.conf.saved"
mkdir "$root/etc/config/smb.conf"
if "$cli" --root "$root" share list 2> "$work/err.txt"; then fail "share list of an unreadable smb.conf succeeded"; fi
grep -q 'NAS_ERR_OPEN (-3)' "$work/err.txt" || fail "unreadable smb.conf did not give NAS_ERR_OPEN: $(cat "$work/err.txt")"
rmdir "$root/etc/config/smb.conf"
if "$cli" --root "$root" share list 2> "$work/err.txt"; then fail "share list without smb.conf succeeded"; fi
if "$cli" --root "$root" share reset-users 2> "$work/err.txt"; then fail "reset without smb.conf succeeded"; fi
grep -q 'NAS_ERR_OPEN (-3)' "$work/err.txt" || fail "reset without smb.conf did not give NAS_ERR_OPEN: $(cat "$work/err.txt")"
finish
