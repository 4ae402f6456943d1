#!/bin/sh
# The demo: installs what is missing, builds, lays out a sandbox appliance
# root and runs a short scenario through the kelvix-nas CLI.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build"
cli="$top/build/tools/kelvix-nas"

root=$(mktemp -d /tmp/kelvix-demo-XXXXXX)
step() { printf '\n$ kelvix-nas %s\n' "$*"; "$cli" "$@"; }

step version
step sandbox init "$root"
echo
echo "The sandbox appliance root $root holds:"
(cd "$root" && find . -path ./bin -prune -o -path ./usr -prune -o -print | sort | sed 's|^\./|  |; /^\.$/d')
step --root "$root" run -- /bin/sh -c 'echo "hello from $0 under the appliance root"; exit 3'
step --root "$root" --json run -- /usr/local/bin/chage -M 90 alice
echo
echo "The recording stand-in logged its argument vector in var/log/kelvix_nas/tools.log:"
sed 's/^/  /' "$root/var/log/kelvix_nas/tools.log"
step --root "$root" volume list
step --root "$root" volume path 1

echo
echo "Accounts: names settle to their stored spelling; the domain's names come from wbinfo."
step --root "$root" user classify ADMIN
step --root "$root" user in-group CAROL Everyone
step --root "$root" domain refresh
step --root "$root" user exact dave

echo
echo "User details: the database is made from the account files; outside text is stored as given."
step --root "$root" userdb init
step --root "$root" userdb set user alice 'EMAIL=alice@example.com' "NOTE=it's; \"quoted\" 100%"
step --root "$root" --json userdb get user alice
step --root "$root" userdb count user

echo
echo "Shares: one created with its folder and section, access granted, asked and denied."
step --root "$root" share create docs /share/CACHEDEV1_DATA/docs --comment "team files" --read @staff --write alice
sed -n '/^\[docs\]/,$p' "$root/etc/config/smb.conf" | sed 's/^/  /'
step --root "$root" share grant docs 'alice(w)' '@staff(r)'
step --root "$root" share access alice docs
step --root "$root" share access bob docs
step --root "$root" share access carol docs
step --root "$root" share users docs r
step --root "$root" share grant docs 'alice(w)' '@staff(r)' 'bob(i)'
step --root "$root" share access bob docs
if "$cli" --root "$root" share create 'bad/name' /share/CACHEDEV1_DATA/x 2> "$root/tmp/err.txt"; then :; fi
printf '\n$ kelvix-nas share create bad/name ...\n'; cat "$root/tmp/err.txt"
step --root "$root" share names
step --root "$root" share remove docs
echo
echo "Demo sandbox kept at $root"
