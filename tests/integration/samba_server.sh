# A real smbd for the integration scripts, sourced after lib.sh. It serves
# the sandbox's smb.conf on 127.0.0.1 from inside a private mount
# namespace: users are made with useradd in a copy of /etc bind-mounted over
# /etc, and the sandbox's /srv is bind-mounted over /srv so that a share's
# logical path is the path smbd serves. Nothing on the machine changes; the
# namespace, and all in it, goes when the script ends.
#
#   samba_enter TOOL...      exit 77 (skipped) unless smbd and its tools, the
#                            given TOOLs and root are here; run the script
#                            again inside a namespace of its own
#   samba_sandbox            lay out $root and the bind mounts
#   samba_users USER...      make the users (for smbd and smbpasswd)
#   samba_accounts NAME...   copy those accounts and groups into the
#                            sandbox's files
#   samba_start              start smbd on a free port ($conf, $port, $s)
#   smb USER SHARE COMMANDS  0 when smbclient did all of them as USER
#                            (its output in $work/smb.out)

smbd_pid=
conf=
samba_made_users=()

samba_enter() {
  local tool
  for tool in smbd smbclient smbpasswd useradd unshare timeout python3 "$@"; do
    if ! command -v "$tool" > /dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
  done
  if [ "$(id -u)" -ne 0 ]; then echo "SKIP: needs root (users are created with useradd for smbd)"; exit 77; fi
  if [ "${KELVIX_IN_NAMESPACE:-}" != 1 ]; then
    if ! unshare -m true 2> /dev/null; then echo "SKIP: no private mount namespace here"; exit 77; fi
    rm -rf "$work"
    trap - EXIT
    exec env KELVIX_IN_NAMESPACE=1 timeout 240 unshare -m bash "$0"
  fi
  mount --make-rprivate /
  trap samba_cleanup EXIT
}

# Our Samba processes: smbd's process group, and any helper that left it
# (they name the test's own configuration file on their command line).
samba_stop() {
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

samba_cleanup() {
  samba_stop
  # The users exist only in the namespace's copy of /etc; remove them anyway
  # so that a run outside a namespace would not leave them behind.
  local u
  for u in "${samba_made_users[@]}"; do userdel "$u" 2> /dev/null || true; done
  cd /; umount /srv 2> /dev/null || true; umount /etc 2> /dev/null || true
  rm -rf "$work"
}

samba_sandbox() {
  cp -a /etc "$work/etc"
  mount --bind "$work/etc" /etc
  "$cli" sandbox init "$root" > /dev/null
  mkdir -p "$root/srv/it"
  mount --bind "$root/srv" /srv
}

# The users for smbd (NSS), removed again at the end.
samba_users() {
  local u
  for u in "$@"; do useradd -M "$u"; samba_made_users+=("$u"); done
}

# The machine's accounts and groups of these names in the sandbox's files,
# in place of any it had of those names.
samba_accounts() {
  local f n names
  names=$(printf '%s|' "$@")
  for f in passwd group; do
    grep -v -E "^(${names%|}):" "$root/etc/$f" > "$work/$f.new" || true
    cat "$work/$f.new" > "$root/etc/$f"
  done
  for n in "$@"; do
    getent passwd "$n" >> "$root/etc/passwd" || true
    getent group "$n" >> "$root/etc/group" || true
  done
}

samba_start() {
  s=$work/samba
  mkdir -p "$s/private" "$s/lock" "$s/state" "$s/cache" "$s/pid" "$s/ncalrpc"
  # A port the kernel hands out as free (a fixed one could be another
  # server's, which would then answer the readiness probe below).
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  conf=$s/smb-test.conf
  cat > "$conf" << EOF_CONF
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
EOF_CONF
  local u
  for u in "${samba_made_users[@]}"; do
    printf '%s\n%s\n' "pw-$u" "pw-$u" | smbpasswd -c "$conf" -a -s "$u" > /dev/null
    printf 'username = %s\npassword = %s\n' "$u" "pw-$u" > "$s/auth.$u"
    chmod 600 "$s/auth.$u"
  done
  # Its own session and process group, so that stopping it stops its children.
  setsid smbd --foreground --no-process-group -s "$conf" > "$s/smbd.out" 2>&1 &
  smbd_pid=$!
  local ready=0
  for _ in $(seq 100); do
    if (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then ready=1; break; fi
    kill -0 "$smbd_pid" 2> /dev/null || break
    sleep 0.1
  done
  if [ "$ready" != 1 ]; then cat "$s/smbd.out" >&2; fail "smbd did not start"; finish; fi
}

smb() {
  (cd "$work" && timeout 20 smbclient -s "$conf" -p "$port" -A "$s/auth.$1" "//127.0.0.1/$2" -c "$3") \
    > "$work/smb.out" 2>&1
}
