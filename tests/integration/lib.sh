# Shared helpers of the integration scripts: a fresh sandbox root that is
# removed on exit, and checks that say what failed.
set -euo pipefail
cli=${KELVIX_NAS_CLI:?KELVIX_NAS_CLI names the kelvix-nas program}
work=$(mktemp -d /tmp/kelvix-it-XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() { # expect_eq WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then fail "$1: expected [$2], got [$3]"; fi
}
finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
  echo "all checks passed"
}
