# A share created and granted through the library, served by a real smbd on
# 127.0.0.1 and reached with smbclient by users of each access level: what
# Samba allows each user equals the level the library reports.
#
# Runs as root in a private mount namespace (samba_server.sh); nothing on
# the machine changes.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/samba_server.sh"

samba_enter testparm usermod
samba_sandbox
# The users and the group, for smbd (NSS) and in the sandbox's account files.
getent group staff > /dev/null || groupadd staff
samba_users alice bob carol
usermod -a -G staff bob
samba_accounts alice bob carol staff

nas() { "$cli" --root "$root" "$@"; }
nas share create docs /srv/it/docs --comment "team files" > /dev/null
nas share grant docs 'alice(w)' '@staff(r)' > /dev/null
expect_eq "folder made" "777" "$(stat -c %a "$root/srv/it/docs")"

testparm -s "$root/etc/config/smb.conf" > /dev/null 2> "$work/testparm.err" ||
  fail "testparm refuses the library's smb.conf: $(cat "$work/testparm.err")"
samba_start

level() { nas --json share access "$1" docs | sed 's/.*"level":\([0-9]\).*/\1/'; }

echo "written by alice" > "$work/alice.txt"
smb alice docs 'put alice.txt' || fail "alice cannot write: $(cat "$work/smb.out")"
expect_eq "alice level" 2 "$(level alice)"
rm -f "$work/got.txt"
smb bob docs 'get alice.txt got.txt' || fail "bob cannot read: $(cat "$work/smb.out")"
expect_eq "bob read the file" "written by alice" "$(cat "$work/got.txt" 2> /dev/null)"
if smb bob docs 'put alice.txt bob.txt'; then fail "bob could write"; fi
grep -q NT_STATUS_ACCESS_DENIED "$work/smb.out" || fail "bob's write: $(cat "$work/smb.out")"
expect_eq "bob level" 1 "$(level bob)"
if smb carol docs 'ls'; then fail "carol could connect"; fi
grep -q 'tree connect failed: NT_STATUS_ACCESS_DENIED' "$work/smb.out" || fail "carol: $(cat "$work/smb.out")"
expect_eq "carol level" 0 "$(level carol)"
expect_eq "bob decided by" "read list" "$(nas --json share access bob docs | sed 's/.*"decided_by":"\([^"]*\)".*/\1/')"

# Deny bob; smbd rereads its configuration on SIGHUP.
nas share grant docs 'alice(w)' '@staff(r)' 'bob(i)' > /dev/null
expect_eq "bob denied in the file" '"bob"' "$(nas --json share users docs i | sed 's/.*"entries":\[\(.*\)\].*/\1/')"
kill -HUP "$smbd_pid"
refused=0
for _ in $(seq 50); do
  if ! smb bob docs 'ls' && grep -q 'NT_STATUS_ACCESS_DENIED' "$work/smb.out"; then refused=1; break; fi
  sleep 0.1
done
expect_eq "bob refused after the reload" 1 "$refused"
expect_eq "bob level after deny" 0 "$(level bob)"
smb alice docs 'ls' || fail "alice lost access: $(cat "$work/smb.out")"
testparm -s "$root/etc/config/smb.conf" > /dev/null 2>&1 || fail "testparm refuses the file after the grants"
finish
