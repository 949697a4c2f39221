#!/usr/bin/env bash
# vantrel's package and unit under a real systemd: builds the package from the tree and a copy of
# vantrel aimed at loopback fakes, boots this machine's own systemd in a throwaway container
# (systemd_boot.sh) and runs systemd_check_inside.sh there: install, the unit's condition, exit
# statuses and restarts, a real update, the status line, the journal, the watchdog, the system
# call filter, an AAAA record from an interface's address (ipv6_interface), an A record from one
# (ipv4_interface) and a run started by the kernel's announcement of its change, AAAA records of
# other hosts (ipv6_host), an echo list (ip_echo), a heartbeat, the timer, the encrypted
# configuration, failed set-ups, remove and purge with every documented extra in
# place, and a new set-up as the manual describes it.
#
#   tests/packaging/systemd_check.sh [BUILD_DIR]     (default build/systemd-check)
#
# Exit status: 0 passed, 1 failed, 77 skipped (not root, or no container can be booted here:
# the reason is printed). Needs root, systemd and systemd-container (scripts/install-deps).
set -uo pipefail
readonly kSkip=77
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build/systemd-check}")
# Loopback ports of the fakes inside the container (which has a network of its own), compiled
# into the test copy.
readonly echo_port=38453 api_port=38454
readonly boot_seconds=240

skip() {
  echo "SKIP: systemd check: $*"
  exit $kSkip
}
die() {
  echo "FAIL: systemd check: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "needs root to boot a container"
for tool in systemd-nspawn unshare timeout; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done
[ -x /lib/systemd/systemd ] || skip "systemd is not installed (scripts/install-deps installs it)"

mkdir -p "$build"
work=$(mktemp -d "$build/run.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"

# boot STAGE OUT: one container with STAGE as its /var/lib/vantrel-check.
boot() {
  mkdir -p "$2"
  unshare --mount --propagation private bash "$here/systemd_boot.sh" "$1" "$2" "$boot_seconds"
}

# A container that only reports back tells whether this machine can boot one at all, and
# whether its loopback is up (the interface flags in sysfs: IFF_UP is bit 0).
mkdir -p "$work/probe"
cat >"$work/probe/inside.sh" <<'PROBE'
#!/bin/bash
{ echo "LOOPBACK_FLAGS=$(cat /sys/class/net/lo/flags 2>/dev/null)"; echo DONE; } >/var/lib/vantrel-check/report
PROBE
boot "$work/probe" "$work/probe-out" >"$work/probe-out.log" 2>&1
if ! grep -qx DONE "$work/probe-out/report" 2>/dev/null; then
  skip "cannot boot a systemd container with systemd-nspawn here: $(tail -n 3 "$work/probe-out.log" \
    "$work/probe-out/console.log" 2>/dev/null | tr '\n' ' ')"
fi
# Every check talks to fakes on the container's own loopback. A container nested in another
# one without CAP_NET_ADMIN boots, but nspawn cannot bring its loopback up.
loopback_flags=$(sed -n 's/^LOOPBACK_FLAGS=//p' "$work/probe-out/report")
if [ -z "$loopback_flags" ] || (((loopback_flags & 1) == 0)); then
  # nspawn colours its messages: the escape sequences go.
  reason=$(grep -ho 'Failed to configure loopback network device.*' "$work/probe-out.log" \
    "$work/probe-out/console.log" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | head -n 1)
  skip "the container's loopback is down (flags ${loopback_flags:-unknown})${reason:+: $reason}"
fi

echo "== systemd check: building the package"
"$root/scripts/package" "$build/package" >"$work/package.log" 2>&1 ||
  { tail -n 40 "$work/package.log" >&2; die "scripts/package failed"; }
grep -E '^(lintian|package):' "$work/package.log"

echo "== systemd check: building the copy aimed at loopback fakes"
copy=$build/copy
stage=$work/stage
mkdir -p "$stage"
{ cmake -S "$root" --preset loopback -B "$copy" \
    -DVANTREL_PUBLIC_IP_ECHO_URL="https://127.0.0.1:$echo_port/" \
    -DVANTREL_RECORD_API_BASE="https://127.0.0.1:$api_port" \
    -DVANTREL_CA_FILE=/var/lib/vantrel-check/ca.pem -DVANTREL_RUN_PERIOD_MS=1000 \
    >>"$work/copy.log" 2>&1 &&
    cmake --build "$copy" --target vantrel vantrelctl fake_services -j "$(nproc)" \
      >>"$work/copy.log" 2>&1 &&
    cp "$copy/vantrel" "$stage/vantrel-fast" && cp "$copy/vantrelctl" "$stage/vantrelctl-fast"; } ||
  { tail -n 40 "$work/copy.log" >&2; die "building the test copy failed"; }
cp "$copy/tests/fakes/fake_services" "$root/tests/fakes/fakes.sh" "$stage/"
cp "$build"/package/vantrel_*.deb "$stage/"
cp "$here/systemd_check_inside.sh" "$stage/inside.sh"
printf 'ECHO_PORT=%s\nAPI_PORT=%s\n' "$echo_port" "$api_port" >"$stage/ports"

echo "== systemd check: booting systemd $(/lib/systemd/systemd --version | head -n 1 | cut -d' ' -f2) in a container"
started=$SECONDS
boot "$stage" "$work/out" >"$work/boot.log" 2>&1
boot_status=$?
report=$work/out/report
cat "$report" 2>/dev/null
echo "(checks took $((SECONDS - started)) s)"
if ! grep -q '^DONE failures=0$' "$report" 2>/dev/null || grep -q '^FAIL' "$report"; then
  echo "--- boot (exit status $boot_status)" >&2
  tail -n 20 "$work/boot.log" >&2
  echo "--- container console" >&2
  tail -n 60 "$work/out/console.log" >&2
  die "see above"
fi
echo "systemd check: passed"
