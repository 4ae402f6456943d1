# Hand-edited share sections served by a real smbd on 127.0.0.1: for each
# one, what smbd lets alice or bob do equals the level the library reports
# (2 write, 1 read only, 0 no access).
#
# Runs as root in a private mount namespace (samba_server.sh); nothing on
# the machine changes.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/samba_server.sh"

samba_enter
samba_sandbox
samba_users alice bob
# A group whose name holds a blank (no tool makes one; NSS reads it).
gid=60000
while getent group "$gid" > /dev/null; do gid=$((gid - 1)); done
echo "domain users:x:$gid:alice" >> /etc/group
samba_accounts alice bob "domain users"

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
# of "%U" elsewhere: none here.) "[Team  Docs]" is more of "[team docs]",
# its write list the one that counts; a run of blanks in quotes is one
# blank, so the quoted entry is the group "domain users".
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
team docs|valid users = alice bob\nread list = alice bob\nwrite list = alice\n[Team  Docs]\nwrite list = bob|alice bob
quoted|valid users = alice bob\nread list = alice bob\nwrite list = "@domain  users"|alice bob
EOF

samba_start

echo data > "$work/f.txt"
# smbd_level SHARE USER: 2 when USER can write, 1 when only list, else 0.
smbd_level() {
  if smb "$2" "$1" "put f.txt $2.txt"; then echo 2
  elif smb "$2" "$1" ls; then echo 1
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
# A section without list lines, and one whose comment key is spelt
# "Comment": a grant and a deny through the library must reach smbd (they
# were written nowhere, and bob kept his access). Made before the include
# below, as the writer adds no list line to a file that includes another.
mkdir -p /srv/it/hand /srv/it/cap
chmod 777 /srv/it/hand /srv/it/cap
printf '[hand]\ncomment = c\npath = /srv/it/hand\n' >> "$root/etc/config/smb.conf"
printf '[cap]\nComment = c\npath = /srv/it/cap\nwrite list = bob\n' >> "$root/etc/config/smb.conf"
for share in hand cap; do
  "$cli" --root "$root" share grant "$share" 'alice(w)' 'bob(i)' > /dev/null
done
# An include of a folder: smbd reads nothing from it and goes on (and so
# must every lookup, of this share and of the others).
printf '[incdir]\ncomment = c\npath = /srv/it/incdir\nvalid users = alice\ninclude = /srv/it/emptydir\nwrite list = alice\n' \
  >> "$root/etc/config/smb.conf"
kill -HUP "$smbd_pid"
for _ in $(seq 50); do
  smb alice incdir ls && smb alice hand ls && smb alice cap ls && break
  sleep 0.1
done
cases+=("incdir|alice" "hand|alice" "hand|bob" "cap|alice" "cap|bob")
for share in hand cap; do
  expect_eq "$share: bob after his deny (smbd)" 0 "$(smbd_level "$share" bob)"
done
check_cases
finish
