# Hand-edited share sections served by a real smbd on 127.0.0.1: for each
# one, what smbd lets alice or bob do equals the level the library reports
# (2 write, 1 read only, 0 no access).
#
# Runs as root in a private mount namespace, as samba_share_access_test.sh
# does; nothing on the machine changes.
. "$(dirname "$0")/lib.sh"

for tool in smbd smbclient smbpasswd useradd usermod unshare timeout python3; do
  if ! command -v "$tool" > /dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
if [ "$(id -u)" -ne 0 ]; then echo "SKIP: needs root (users are created with useradd for smbd)"; exit 77; fi
if [ "${KELVIX_IN_NAMESPACE:-}" != 1 ]; then
  if ! unshare -m true 2> /dev/null; then echo "SKIP: no private mount namespace here"; exit 77; fi
  rm -rf "$work"
  trap - EXIT
  exec env KELVIX_IN_NAMESPACE=1 timeout 240 unshare -m bash "$0" "$@"
fi

mount --make-rprivate /
smbd_pid=
conf=
stop_samba() {
  [ -n "$smbd_pid" ] && kill -TERM -- "-$smbd_pid" 2> /dev/null
  for _ in $(seq 50); do kill -0 "$smbd_pid" 2> /dev/null || break; sleep 0.1; done
  [ -n "$smbd_pid" ] && kill -KILL -- "-$smbd_pid" 2> /dev/null
  return 0
}
cleanup() {
  stop_samba
  for u in alice bob; do userdel "$u" 2> /dev/null || true; done
  cd /; umount /srv 2> /dev/null || true; umount /etc 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -a /etc "$work/etc"
mount --bind "$work/etc" /etc
"$cli" sandbox init "$root" > /dev/null
mkdir -p "$root/srv/it"
mount --bind "$root/srv" /srv
for u in alice bob; do useradd -M "$u"; done
for f in passwd group; do
  grep -v -E '^(alice|bob):' "$root/etc/$f" > "$work/$f.new" || true
  cat "$work/$f.new" > "$root/etc/$f"
done
for u in alice bob; do getent passwd "$u" >> "$root/etc/passwd"; getent group "$u" >> "$root/etc/group"; done

# Each case: SHARE|USER.
mkdir -p /srv/it/emptydir /srv/it/incdir /srv/it/plain /srv/it/padded
chmod 777 /srv/it/incdir /srv/it/plain /srv/it/padded
printf '[plain]\ncomment = c\npath = /srv/it/plain\nvalid users = alice\nwrite list = alice\n' \
  >> "$root/etc/config/smb.conf"
# A header with blanks inside its brackets names another share than "padded".
printf '[ padded ]\ncomment = c\npath = /srv/it/padded\nvalid users = alice\nwrite list = alice\n' \
  >> "$root/etc/config/smb.conf"
cases=("plain|alice" "padded|alice")
# SIDs and substitutions: a Unix user's SID denies that user only,
# Everyone's denies all, "%U" is the session's user and "@%G" its primary
# group. (A list with "%u" or "%g" in the same file changes what smbd makes
# of "%U" elsewhere: none here.)
bob_sid=S-1-22-1-$(id -u bob)
while IFS='|' read -r name lines users; do
  mkdir -p "/srv/it/$name"
  chmod 777 "/srv/it/$name"
  printf '[%s]\ncomment = c\npath = /srv/it/%s\n%b\n' "$name" "$name" "$lines" >> "$root/etc/config/smb.conf"
  for u in $users; do cases+=("$name|$u"); done
done << EOF
sid|valid users = alice bob\nwrite list = alice bob\ninvalid users = $bob_sid|alice bob
world|valid users = alice bob\nwrite list = alice bob\ninvalid users = S-1-1-0|alice bob
subst|valid users = alice\nwrite list = %U|alice
primary|valid users = alice\nwrite list = @%G|alice
EOF

s=$work/samba
mkdir -p "$s/private" "$s/lock" "$s/state" "$s/cache" "$s/pid" "$s/ncalrpc"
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
for u in alice bob; do
  printf '%s\n%s\n' "pw-$u" "pw-$u" | smbpasswd -c "$conf" -a -s "$u" > /dev/null
  printf 'username = %s\npassword = %s\n' "$u" "pw-$u" > "$s/auth.$u"
  chmod 600 "$s/auth.$u"
done
setsid smbd --foreground --no-process-group -s "$conf" > "$s/smbd.out" 2>&1 &
smbd_pid=$!
ready=0
for _ in $(seq 100); do
  if (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then ready=1; break; fi
  kill -0 "$smbd_pid" 2> /dev/null || break
  sleep 0.1
done
if [ "$ready" != 1 ]; then cat "$s/smbd.out" >&2; fail "smbd did not start"; finish; fi

echo data > "$work/f.txt"
# smbd_level SHARE USER: 2 when USER can write, 1 when only list, else 0.
smbd_level() {
  if (cd "$work" && timeout 20 smbclient -s "$conf" -p "$port" -A "$s/auth.$2" "//127.0.0.1/$1" -c "put f.txt $2.txt") \
    > "$work/smb.out" 2>&1; then echo 2
  elif (cd "$work" && timeout 20 smbclient -s "$conf" -p "$port" -A "$s/auth.$2" "//127.0.0.1/$1" -c ls) \
    > "$work/smb.out" 2>&1; then echo 1
  else echo 0; fi
}
check_cases() {
  for c in "${cases[@]}"; do
    IFS='|' read -r -a f <<< "$c"
    lib=$("$cli" --root "$root" --json share access "${f[1]}" "${f[0]}" | sed 's/.*"level":\([0-9]\).*/\1/')
    expect_eq "${f[0]}: ${f[1]}'s level (smbd, library)" "$(smbd_level "${f[0]}" "${f[1]}")" "$lib"
  done
}
check_cases
# An include of a folder: smbd reads nothing from it and goes on (and so
# must every lookup, of this share and of the others).
printf '[incdir]\ncomment = c\npath = /srv/it/incdir\nvalid users = alice\ninclude = /srv/it/emptydir\nwrite list = alice\n' \
  >> "$root/etc/config/smb.conf"
kill -HUP "$smbd_pid"
for _ in $(seq 50); do
  (timeout 20 smbclient -s "$conf" -p "$port" -A "$s/auth.alice" //127.0.0.1/incdir -c ls > /dev/null 2>&1) && break
  sleep 0.1
done
cases+=("incdir|alice")
check_cases
finish
