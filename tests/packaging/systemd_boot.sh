#!/usr/bin/env bash
# Boots this machine's own systemd in a throwaway container and runs one script inside it as a
# oneshot unit, which powers the container off when it ends. Run by systemd_check.sh, as root,
# inside `unshare --mount --propagation private`, so every mount made here vanishes with it.
#
#   systemd_boot.sh STAGE_DIR OUT_DIR SECONDS
#
# STAGE_DIR is copied into the container as /var/lib/vantrel-check and must hold inside.sh; the
# script writes its findings to /var/lib/vantrel-check/report, which is copied to OUT_DIR
# together with the container's console output (console.log). SECONDS bounds the boot and the
# checks. The container's root is an overlay of / with a tmpfs upper layer: nothing it changes
# reaches this machine. It has no network of its own but loopback.
set -euo pipefail
stage=$1 out=$2 seconds=$3

# nspawn keeps its state under /run, which may be a plain folder here: give it a private tmpfs.
mount -t tmpfs -o mode=0755 tmpfs /run
layers=/run/vantrel-check
mkdir -p "$layers/upper" "$layers/work" "$layers/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" "$layers/root"
root=$layers/root
units=$root/etc/systemd/system

# Only systemd's own units and the check start: mask what this machine enabled, and the SysV
# generator that would turn /etc/init.d scripts into units.
for wanted in "$units"/*.wants/*; do
  [ -e "$wanted" ] || [ -L "$wanted" ] || continue
  ln -sfn /dev/null "$units/$(basename "$wanted")"
done
mkdir -p "$root/etc/systemd/system-generators"
ln -sfn /dev/null "$root/etc/systemd/system-generators/systemd-sysv-generator"
# An image may carry a policy-rc.d that forbids maintainer scripts to touch services.
if [ -e "$root/usr/sbin/policy-rc.d" ]; then
  mv "$root/usr/sbin/policy-rc.d" "$root/usr/sbin/policy-rc.d.vantrel-check"
fi

# A machine ID of its own, so that its journal is not taken for this machine's.
systemd-id128 new >"$root/etc/machine-id"

mkdir -p "$root/var/lib/vantrel-check"
cp -a "$stage/." "$root/var/lib/vantrel-check/"
chmod 0755 "$root/var/lib/vantrel-check"
cat >"$units/vantrel-check.service" <<'UNIT'
[Unit]
Description=vantrel checks under a real systemd
After=multi-user.target
SuccessAction=poweroff-force
FailureAction=poweroff-force

[Service]
Type=oneshot
ExecStart=/bin/bash /var/lib/vantrel-check/inside.sh
StandardOutput=journal+console
StandardError=journal+console
UNIT
mkdir -p "$units/multi-user.target.wants"
ln -sfn ../vantrel-check.service "$units/multi-user.target.wants/vantrel-check.service"

# nspawn runs in cgroups of this check's own (it creates its own below them), removed at the end.
cgroups=()
for hierarchy in /sys/fs/cgroup/systemd /sys/fs/cgroup/unified /sys/fs/cgroup; do
  [ -e "$hierarchy/cgroup.procs" ] || continue
  [ "$hierarchy" = /sys/fs/cgroup ] && [ ! -e /sys/fs/cgroup/cgroup.controllers ] && continue
  mkdir "$hierarchy/vantrel-check.$$"
  cgroups+=("$hierarchy/vantrel-check.$$")
done
# shellcheck disable=SC2317  # called by the trap
remove_cgroups() {
  local cgroup
  for cgroup in "${cgroups[@]}"; do
    # Anything left in them was started by this check.
    if [ -e "$cgroup/cgroup.kill" ]; then echo 1 >"$cgroup/cgroup.kill" 2>/dev/null || true; fi
    for _ in $(seq 50); do
      find "$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null || true
      [ -d "$cgroup" ] || break
      sleep 0.1
    done
    [ -d "$cgroup" ] && echo "note: could not remove the cgroup $cgroup" >&2
  done
  return 0
}
trap remove_cgroups EXIT

status=0
# shellcheck disable=SC2016  # expanded by the inner shell
timeout --kill-after=10 "$seconds" bash -c '
  for cgroup in "${@:2}"; do echo $$ >"$cgroup/cgroup.procs"; done
  exec systemd-nspawn --quiet --register=no --keep-unit --private-network --console=pipe \
    -D "$1" -b' boot "$root" "${cgroups[@]}" >"$out/console.log" 2>&1 </dev/null || status=$?
cp "$root/var/lib/vantrel-check/report" "$out/report" 2>/dev/null || true
exit "$status"
