# kelvix-nas conf: fields and sections of a sandbox smb.conf, written
# through the link, read back by the CLI and by Samba's testparm.
. "$(dirname "$0")/lib.sh"

"$cli" sandbox init "$root" > /dev/null
conf() { "$cli" --root "$root" conf "$@"; }

expect_eq "get" "value: WORKGROUP" "$(conf get /etc/smb.conf global workgroup)"
conf set /etc/smb.conf docs path /share/CACHEDEV1_DATA/docs
conf set /etc/smb.conf docs comment "team documents"
conf set /etc/smb.conf global "server string" "Kelvix Test"
expect_eq "json get" '{"value":"team documents"}' "$("$cli" --root "$root" --json conf get /etc/smb.conf docs comment)"
expect_eq "sections" '{"sections":["global","docs"]}' "$("$cli" --root "$root" --json conf sections /etc/smb.conf)"
[ -L "$root/etc/smb.conf" ] || fail "the link was replaced by a file"
expect_eq "real file" "[global]
workgroup = WORKGROUP
server string = Kelvix Test
security = user
map to guest = Bad User
[docs]
path = /share/CACHEDEV1_DATA/docs
comment = team documents" "$(cat "$root/etc/config/smb.conf")"

if command -v testparm > /dev/null; then
  testparm -s "$root/etc/config/smb.conf" > "$work/testparm.out" 2> "$work/testparm.err" || fail "testparm: $(cat "$work/testparm.err")"
  grep -q '^\[docs\]$' "$work/testparm.out" || fail "testparm did not see [docs]"
  grep -q '^	comment = team documents$' "$work/testparm.out" || fail "testparm did not see the comment"
else
  echo "note: testparm is not installed; Samba's reading of the file is not checked"
fi

# Structural input is refused by name and leaves the file as it was.
before=$(cat "$root/etc/config/smb.conf")
if conf set /etc/smb.conf docs comment "$(printf 'x\n[evil]')" 2> "$work/err.txt"; then fail "LF in a value accepted"; fi
grep -q 'NAS_ERR_BAD_ARG (-2)' "$work/err.txt" || fail "bad value not named: $(cat "$work/err.txt")"
if conf set /etc/smb.conf 'docs]' comment x 2> /dev/null; then fail "] in a section accepted"; fi
expect_eq "file after refused writes" "$before" "$(cat "$root/etc/config/smb.conf")"

if conf get /etc/smb.conf docs nosuch 2> "$work/err.txt"; then fail "absent field found"; fi
grep -q 'NAS_ERR_FAIL (-1)' "$work/err.txt" || fail "absent field: $(cat "$work/err.txt")"
if conf get /etc/config/none.conf s k 2> "$work/err.txt"; then fail "missing file read"; fi
grep -q 'NAS_ERR_OPEN (-3)' "$work/err.txt" || fail "missing file: $(cat "$work/err.txt")"

conf remove /etc/smb.conf docs comment
expect_eq "removed field" "" "$(conf get /etc/smb.conf docs comment 2> /dev/null || true)"
conf remove /etc/smb.conf docs
expect_eq "removed section" '{"sections":["global"]}' "$("$cli" --root "$root" --json conf sections /etc/smb.conf)"

# A section name longer than any first guess of its size is listed whole.
long=$(printf 'a%.0s' $(seq 5000))
printf '[%s]\nk = v\n[b]\n' "$long" > "$root/etc/config/long.conf"
expect_eq "long section name" "{\"sections\":[\"$long\",\"b\"]}" \
  "$("$cli" --root "$root" --json conf sections /etc/config/long.conf)"

# JSON output is UTF-8 whatever bytes the file holds: a Latin-1 byte and a
# cut sequence become U+FFFD, well-formed UTF-8 passes as it is.
printf '[s]\nk = caf\351 \303\251 \342\202\n' > "$root/etc/config/bytes.conf"
"$cli" --root "$root" --json conf get /etc/config/bytes.conf s k > "$work/bytes.json"
expect_eq "JSON of raw bytes" "$(printf '{"value":"caf\\ufffd \303\251 \\ufffd\\ufffd"}')" "$(cat "$work/bytes.json")"
python3 -c 'import json, sys; json.loads(open(sys.argv[1], encoding="utf-8", errors="strict").read())' "$work/bytes.json" ||
  fail "conf get --json printed text that is not JSON in UTF-8"
finish
