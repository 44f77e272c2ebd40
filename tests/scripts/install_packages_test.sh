#!/usr/bin/env bash
# Runs scripts/install-packages (or the copy given as $1) against stand-ins for apt-get, dpkg-query, sudo
# and id, with a service policy file of its own, and checks its status and what it leaves behind.
set -uo pipefail
script=${1:-$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-packages}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

fail() {
    echo "FAIL ($case): $*" >&2
    failures=$((failures + 1))
}

# The stand-ins keep the installed packages in $root/installed and log each call in $root/calls.
mkdir -p "$root/bin" "$root/scripts/packages"
cat >"$root/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
name=$(eval echo "\${$#}")
grep -qx "$name" "$STANDIN_ROOT/installed" || exit 1
printf 'install ok installed'
STANDIN
cat >"$root/bin/apt-get" <<'STANDIN'
#!/bin/sh
echo "apt-get $*" >>"$STANDIN_ROOT/calls"
[ "$1" = install ] || exit 0
if [ -x "$POLICY_RC_D" ] && "$POLICY_RC_D"; [ $? = 101 ]; then
    echo "services held" >>"$STANDIN_ROOT/calls"
fi
[ -n "${STANDIN_APT_FAILS:-}" ] && exit 100
shift
for word in "$@"; do
    case "$word" in -*) ;; *) echo "$word" >>"$STANDIN_ROOT/installed" ;; esac
done
STANDIN
cat >"$root/bin/sudo" <<'STANDIN'
#!/bin/sh
echo "sudo $1" >>"$STANDIN_ROOT/calls"
exec "$@"
STANDIN
printf '#!/bin/sh\necho 1000\n' >"$root/bin/id"
chmod +x "$root/bin/"*
cp "$script" "$root/scripts/install-packages"
printf '# Two packages.\nalpha\nbeta # the second\n' >"$root/scripts/packages/both.txt"

own_policy='#!/bin/sh
# the machine'"'"'s own
exit 0'

# Runs the script in a fresh state: $1 the installed packages, $2 "present" for a policy file of the
# machine's own, $3 non-empty for an apt-get that fails. Sets $status.
run() {
    printf '%s\n' $1 >"$root/installed"
    : >"$root/calls"
    rm -f "$root/policy-rc.d"
    if [ "$2" = present ]; then
        printf '%s\n' "$own_policy" >"$root/policy-rc.d"
        chmod 755 "$root/policy-rc.d"
    fi
    PATH="$root/bin:$PATH" STANDIN_ROOT="$root" STANDIN_APT_FAILS="$3" POLICY_RC_D="$root/policy-rc.d" \
        "$root/scripts/install-packages" both >"$root/output" 2>&1
    status=$?
}

policy_left() {
    if [ "$1" = present ]; then
        [ "$(cat "$root/policy-rc.d" 2>/dev/null)" = "$own_policy" ] || fail "the machine's policy file was changed"
    else
        [ ! -e "$root/policy-rc.d" ] || fail "the policy file placed for the install was left behind"
    fi
}

for policy in present absent; do
    case="beta missing, policy $policy"
    run alpha "$policy" ""
    [ "$status" = 0 ] || fail "exit status $status: $(cat "$root/output")"
    grep -qx "apt-get install -y -q --no-install-recommends beta" "$root/calls" || fail "beta not installed alone"
    grep -qx "sudo apt-get" "$root/calls" || fail "apt-get not run through sudo"
    if [ "$policy" = absent ]; then
        grep -qx "services held" "$root/calls" || fail "services could start during the install"
    fi
    policy_left "$policy"

    case="install fails, policy $policy"
    run alpha "$policy" yes
    [ "$status" != 0 ] || fail "a failed install ended with status 0"
    grep -qx "apt-get update -q" "$root/calls" || fail "no retry after updating the package lists"
    policy_left "$policy"
done

case="nothing missing"
run "alpha beta" absent ""
[ "$status" = 0 ] || fail "exit status $status: $(cat "$root/output")"
[ ! -s "$root/calls" ] || fail "ran $(head -1 "$root/calls")"

[ "$failures" = 0 ] && echo "install-packages: all cases passed"
exit $((failures > 0))
