# The CLI lays out a sandbox root and runs tools under it through the
# library's runner.
. "$(dirname "$0")/lib.sh"

"$cli" sandbox init "$root" > "$work/init.txt"
grep -q "^sandbox: $root\$" "$work/init.txt" || fail "sandbox init did not name its root"
if [ -L "$root/etc/smb.conf" ]; then
  expect_eq "smb.conf link" "config/smb.conf" "$(readlink "$root/etc/smb.conf")"
else
  fail "etc/smb.conf is not a symbolic link"
fi
grep -q '^\[global\]' "$root/etc/config/smb.conf" || fail "smb.conf lacks [global]"

# A second init on the same folder is refused with the result code's name.
if "$cli" sandbox init "$root" 2> "$work/err.txt"; then fail "second init succeeded"; fi
grep -q 'NAS_ERR_EXISTS (-8)' "$work/err.txt" || fail "second init did not name NAS_ERR_EXISTS: $(cat "$work/err.txt")"
# An empty folder name (an unset variable) is refused, not taken for the
# current folder.
mkdir "$work/cwd"
if (cd "$work/cwd" && "$cli" sandbox init "" 2> "$work/err.txt"); then fail "init of an empty name succeeded"; fi
grep -q 'NAS_ERR_BAD_ARG (-2)' "$work/err.txt" || fail "empty name did not give NAS_ERR_BAD_ARG: $(cat "$work/err.txt")"
expect_eq "current folder after init of an empty name" "" "$(ls -A "$work/cwd")"
# An empty folder that others may write in is refused: another user could
# swap one of its folders for a link while it is laid out.
mkdir "$work/open" && chmod 0777 "$work/open"
if "$cli" sandbox init "$work/open" 2> "$work/err.txt"; then fail "init of a folder open to all succeeded"; fi
grep -q 'NAS_ERR_EXISTS (-8)' "$work/err.txt" || fail "open folder did not give NAS_ERR_EXISTS: $(cat "$work/err.txt")"
expect_eq "open folder after the refused init" "" "$(ls -A "$work/open")"

# run: the status word, and the output captured.
expect_eq "run status" '{"program":"/bin/sh","status":768,"stdout":"hi\n","stderr":""}' \
  "$("$cli" --root "$root" --json run -- /bin/sh -c 'echo hi; exit 3')"
# The text form writes the whole reply, NUL bytes and all.
expect_eq "run text with a NUL" "$(printf 'program: /bin/sh\nstatus: 0\nstdout: a\\0b\nstderr: e')" \
  "$("$cli" --root "$root" run -- /bin/sh -c 'printf "a\000b"; printf e >&2' | sed 's/\x0/\\0/g')"
# A reply that cannot be written is a failure, not a silent success.
set +e; "$cli" --root "$root" --json volume list > /dev/full 2> "$work/err.txt"; rc=$?; set -e
expect_eq "status of a reply to a full disk" 1 "$rc"
grep -q 'volume list: the reply could not be written' "$work/err.txt" || fail "no message for a lost reply: $(cat "$work/err.txt")"
# Memory that runs out while the reply is made is a failure named by its
# code: a value of 50 MB of control characters passes the library within
# the limit and grows sixfold in JSON, beyond it.
if command -v prlimit > /dev/null; then
  python3 -c 'import sys; open(sys.argv[1], "w").write("[s]\nk = a" + "\x01" * 50000000 + "a\n")' "$root/etc/config/big.conf"
  set +e
  prlimit --as=$((300 * 1024 * 1024)) "$cli" --root "$root" --json conf get /etc/config/big.conf s k > /dev/null 2> "$work/err.txt"
  rc=$?; set -e
  expect_eq "status when memory runs out" 1 "$rc"
  grep -q 'conf get: NAS_ERR_NO_MEMORY (-10)' "$work/err.txt" || fail "memory running out: $(cat "$work/err.txt")"
  rm "$root/etc/config/big.conf"
fi
# A recording stand-in logs its argument vector in the sandbox.
"$cli" --root "$root" run -- /usr/local/bin/chage -M 90 alice > /dev/null
expect_eq "recorded call" "$(printf '/usr/local/bin/chage\t-M\t90\talice')" "$(cat "$root/var/log/kelvix_nas/tools.log")"
# Usage errors exit 2.
set +e; "$cli" frobnicate 2> /dev/null; rc=$?; set -e
expect_eq "unknown command status" 2 "$rc"
finish
