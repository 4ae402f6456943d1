# The account commands of the CLI on a sandbox root: exact names, ids,
# membership, and the domain refresh through the sandbox's wbinfo.
. "$(dirname "$0")/lib.sh"

"$cli" sandbox init "$root" > /dev/null
nas() { "$cli" --root "$root" --json "$@"; }

expect_eq "user exact" '{"name":"admin"}' "$(nas user exact ADMIN)"
expect_eq "user id" '{"name":"Bob","uid":501}' "$(nas user id Bob)"
expect_eq "group id" '{"name":"staff","gid":101}' "$(nas group id staff)"
expect_eq "group exact" '{"name":"everyone"}' "$(nas group exact EVERYONE)"
expect_eq "user type" '{"name":"alice","type":1,"kind":"local"}' "$(nas user type alice)"
expect_eq "in-group" '{"user":"CAROL","group":"Everyone","member":true}' "$(nas user in-group CAROL Everyone)"
expect_eq "not in group" '{"user":"alice","group":"staff","member":false}' "$(nas user in-group alice staff)"
expect_eq "classify" \
  '{"name":"GUEST","exact":"guest","reserved":true,"hidden":true,"hidden_by_uid":true,"local":true,"system":true,"type":"local"}' \
  "$(nas user classify GUEST)"

# Unknown names fail with the code's name.
if nas user exact dave 2> "$work/err.txt"; then fail "unknown user found"; fi
grep -q 'NAS_ERR_NO_USER (-12)' "$work/err.txt" || fail "unknown user: $(cat "$work/err.txt")"
if nas user id nobody 2> "$work/err.txt"; then fail "id of unknown user"; fi
grep -q 'NAS_ERR_NO_ID (-17)' "$work/err.txt" || fail "unknown id: $(cat "$work/err.txt")"

# After a refresh the domain's names are known, in their own spelling.
expect_eq "domain refresh" '{"users":3,"groups":3}' "$(nas domain refresh)"
expect_eq "domain user" '{"name":"Dave"}' "$(nas user exact dave)"
expect_eq "domain group" '{"name":"Domain Admins"}' "$(nas group exact 'domain admins')"
expect_eq "domain user classified" 'true false' \
  "$(nas user classify ERIN.LEE | sed 's/.*"local":\([a-z]*\),"system":\([a-z]*\).*/\2 \1/')"
expect_eq "wbinfo calls" "$(printf '/usr/bin/wbinfo\t-u\n/usr/bin/wbinfo\t-g')" "$(cat "$root/var/log/kelvix_nas/tools.log")"
finish
