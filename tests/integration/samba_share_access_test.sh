# A share created and granted through the library, served by a real smbd on
# 127.0.0.1 and reached with smbclient by users of each access level: what
# Samba allows each user equals the level the library reports.
#
# Runs as root in a private mount namespace: the users and the group are
# made with useradd/usermod in a copy of /etc bind-mounted over /etc, and
# the sandbox's /srv is bind-mounted over /srv so that the share's logical
# path is the path smbd serves. Nothing on the machine changes; the
# namespace, and all in it, goes when the test ends.
. "$(dirname "$0")/lib.sh"

for tool in smbd smbclient smbpasswd testparm useradd usermod unshare timeout python3; do
  if ! command -v "$tool" > /dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
if [ "$(id -u)" -ne 0 ]; then echo "SKIP: needs root (users are created with useradd for smbd)"; exit 77; fi

if [ "${KELVIX_IN_NAMESPACE:-}" != 1 ]; then
  if ! unshare -m true 2> /dev/null; then echo "SKIP: no private mount namespace here"; exit 77; fi
  rm -rf "$work"
  trap - EXIT
  exec env KELVIX_IN_NAMESPACE=1 timeout 240 unshare -m bash "$0" "$@"
fi

# --- inside the namespace -----------------------------------------------
mount --make-rprivate /
smbd_pid=
conf=
# Our Samba processes: smbd's process group, and any helper that left it
# (they name the test's own configuration file on their command line).
stop_samba() {
  [ -n "$smbd_pid" ] && kill -TERM -- "-$smbd_pid" 2> /dev/null
  for _ in $(seq 50); do kill -0 "$smbd_pid" 2> /dev/null || break; sleep 0.1; done
  [ -n "$smbd_pid" ] && kill -KILL -- "-$smbd_pid" 2> /dev/null
  if [ -n "$conf" ]; then
    for p in /proc/[0-9]*; do
      if tr '\0' ' ' < "$p/cmdline" 2> /dev/null | grep -qF -- "$conf"; then kill -KILL "${p#/proc/}" 2> /dev/null; fi
    done
  fi
  return 0
}
cleanup() {
  stop_samba
  # The users exist only in the namespace's copy of /etc; remove them anyway
  # so that a test run outside a namespace would not leave them behind.
  for u in alice bob carol; do userdel "$u" 2> /dev/null || true; done
  cd /; umount /srv 2> /dev/null || true; umount /etc 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -a /etc "$work/etc"
mount --bind "$work/etc" /etc
"$cli" sandbox init "$root" > /dev/null
mkdir -p "$root/srv/it"
mount --bind "$root/srv" /srv

# The users and the group, for smbd (NSS) and in the sandbox's account files.
getent group staff > /dev/null || groupadd staff
for u in alice bob carol; do useradd -M "$u"; done
usermod -a -G staff bob
for f in passwd group; do
  grep -v -E '^(alice|bob|carol|staff):' "$root/etc/$f" > "$work/$f.new" || true
  cat "$work/$f.new" > "$root/etc/$f"
done
for u in alice bob carol; do getent passwd "$u" >> "$root/etc/passwd"; done
for g in alice bob carol staff; do getent group "$g" >> "$root/etc/group"; done

nas() { "$cli" --root "$root" "$@"; }
nas share create docs /srv/it/docs --comment "team files" > /dev/null
nas share grant docs 'alice(w)' '@staff(r)' > /dev/null
expect_eq "folder made" "777" "$(stat -c %a "$root/srv/it/docs")"

# The test server: its own folders and ports, then the library's file.
s=$work/samba
mkdir -p "$s/private" "$s/lock" "$s/state" "$s/cache" "$s/pid" "$s/ncalrpc"
# A port the kernel hands out as free (a fixed one could be another
# server's, which would then answer the readiness probe below).
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
conf=$s/smb-test.conf
cat > "$conf" << EOF
[global]
private dir = $s/private
lock directory = $s/lock
state directory = $s/state
cache directory = $s/cache
pid directory = $s/pid
ncalrpc dir = $s/ncalrpc
log file = $s/log.%m
smb ports = $port
interfaces = 127.0.0.1
bind interfaces only = yes
passdb backend = tdbsam:$s/private/passdb.tdb
load printers = no
printcap name = /dev/null
disable spoolss = yes
disable netbios = yes
rpc start on demand helpers = no
include = $root/etc/config/smb.conf
EOF
testparm -s "$root/etc/config/smb.conf" > /dev/null 2> "$work/testparm.err" ||
  fail "testparm refuses the library's smb.conf: $(cat "$work/testparm.err")"

for u in alice bob carol; do
  printf '%s\n%s\n' "pw-$u" "pw-$u" | smbpasswd -c "$conf" -a -s "$u" > /dev/null
  printf 'username = %s\npassword = %s\n' "$u" "pw-$u" > "$s/auth.$u"
  chmod 600 "$s/auth.$u"
done

# Its own session and process group, so that stopping it stops its children.
setsid smbd --foreground --no-process-group -s "$conf" > "$s/smbd.out" 2>&1 &
smbd_pid=$!
ready=0
for _ in $(seq 100); do
  if (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then ready=1; break; fi
  kill -0 "$smbd_pid" 2> /dev/null || break
  sleep 0.1
done
if [ "$ready" != 1 ]; then cat "$s/smbd.out" >&2; fail "smbd did not start"; finish; fi

# smb USER COMMANDS: 0 when smbclient did all of them.
smb() {
  (cd "$work" && timeout 20 smbclient -s "$conf" -p "$port" -A "$s/auth.$1" //127.0.0.1/docs -c "$2") \
    > "$work/smb.out" 2>&1
}
level() { nas --json share access "$1" docs | sed 's/.*"level":\([0-9]\).*/\1/'; }

echo "written by alice" > "$work/alice.txt"
smb alice 'put alice.txt' || fail "alice cannot write: $(cat "$work/smb.out")"
expect_eq "alice level" 2 "$(level alice)"
rm -f "$work/got.txt"
smb bob 'get alice.txt got.txt' || fail "bob cannot read: $(cat "$work/smb.out")"
expect_eq "bob read the file" "written by alice" "$(cat "$work/got.txt" 2> /dev/null)"
if smb bob 'put alice.txt bob.txt'; then fail "bob could write"; fi
grep -q NT_STATUS_ACCESS_DENIED "$work/smb.out" || fail "bob's write: $(cat "$work/smb.out")"
expect_eq "bob level" 1 "$(level bob)"
if smb carol 'ls'; then fail "carol could connect"; fi
grep -q 'tree connect failed: NT_STATUS_ACCESS_DENIED' "$work/smb.out" || fail "carol: $(cat "$work/smb.out")"
expect_eq "carol level" 0 "$(level carol)"
expect_eq "bob decided by" "read list" "$(nas --json share access bob docs | sed 's/.*"decided_by":"\([^"]*\)".*/\1/')"

# Deny bob; smbd rereads its configuration on SIGHUP.
nas share grant docs 'alice(w)' '@staff(r)' 'bob(i)' > /dev/null
expect_eq "bob denied in the file" '"bob"' "$(nas --json share users docs i | sed 's/.*"entries":\[\(.*\)\].*/\1/')"
kill -HUP "$smbd_pid"
refused=0
for _ in $(seq 50); do
  if ! smb bob 'ls' && grep -q 'NT_STATUS_ACCESS_DENIED' "$work/smb.out"; then refused=1; break; fi
  sleep 0.1
done
expect_eq "bob refused after the reload" 1 "$refused"
expect_eq "bob level after deny" 0 "$(level bob)"
smb alice 'ls' || fail "alice lost access: $(cat "$work/smb.out")"
testparm -s "$root/etc/config/smb.conf" > /dev/null 2>&1 || fail "testparm refuses the file after the grants"
finish
