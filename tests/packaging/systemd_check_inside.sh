#!/usr/bin/env bash
# The checks that run inside the container booted by systemd_boot.sh, as a oneshot unit under
# the container's systemd. Everything they need is in this folder:
#   vantrel_*.deb      the package built from the tree
#   vantrel-fast       a copy of vantrel whose endpoints are the loopback fakes below (trusted
#                      through ca.pem, written here by the fakes) and whose schedule ticks every
#                      second
#   vantrelctl-fast    vantrelctl of the same build, for the timer's service (vantrelctl update)
#   fake_services      the loopback echo and record API (tests/fakes/fake_services_main.cc)
#   fakes.sh           starts and stops it (tests/fakes/fakes.sh)
#   ports              ECHO_PORT=... API_PORT=... as compiled into the copies
# Every finding goes to ./report, one "PASS: ..." or "FAIL: ..." line each, then "DONE".
set -uo pipefail
here=/var/lib/vantrel-check
report=$here/report
config=/etc/vantrel/vantrel.ini
dropins=/etc/systemd/system/vantrel.service.d
timer_dropins=/etc/systemd/system/vantrel-update.timer.d
# shellcheck source=/dev/null
. "$here/ports"
: >"$report"
failures=0

pass() { echo "PASS: $*" | tee -a "$report"; }
fail() {
  echo "FAIL: $*" | tee -a "$report"
  failures=$((failures + 1))
}
# check WHAT COMMAND...: one finding from the command's exit status.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
prop() { systemctl show -P "$1" vantrel.service; }
is() { [ "$(prop "$1")" = "$2" ]; }
# within SECONDS COMMAND...: true once the command succeeds, false when SECONDS have passed.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# log_count PID TEXT: how many of that process's journal lines contain TEXT.
log_count() { journalctl --no-pager -q -o cat _PID="$1" 2>/dev/null | grep -cF -- "$2"; }
logs_at_least() { [ "$(log_count "$1" "$2")" -ge "$3" ]; }
status_matches() { [[ "$(prop StatusText)" =~ $1 ]]; }
# subscribed_to_address_announcements PID: the process holds a NETLINK_ROUTE socket subscribed to
# the kernel's IPv4 address announcements (group RTMGRP_IPV4_IFADDR, 0x10).
subscribed_to_address_announcements() {
  local links eth groups inode
  links=$(readlink "/proc/$1/fd/"* 2>/dev/null)
  while read -r _ eth _ groups _ _ _ _ _ inode; do
    [ "$eth" = 0 ] && (((16#$groups & 16) != 0)) || continue
    grep -qxF "socket:[$inode]" <<<"$links" && return 0
  done < <(tail -n +2 /proc/net/netlink)
  return 1
}
dynamic_uid() {
  local uid
  uid=$(awk '/^Uid:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  [ -n "$uid" ] && [ "$uid" -ge 61184 ] && [ "$uid" -le 65519 ]
}
reload() { systemctl daemon-reload; }
# restart_anew: restarts the service with its start rate limit reset. The cases below restart it
# a few seconds apart, more often than systemd's default limit (five starts in ten seconds)
# allows: systemd 257 refused one of them.
restart_anew() {
  systemctl reset-failed vantrel.service
  systemctl restart vantrel.service
}
restarted_since() { [ "$(prop NRestarts)" -gt "$1" ]; }
# new_process OLD_PID: a main process runs, and it is not OLD_PID.
new_process() { [ "$(prop MainPID)" != "$1" ] && [ "$(prop MainPID)" != 0 ]; }
running_as() { [ "$(prop MainPID)" = "$1" ] && is SubState running; }
stopped() { is ActiveState inactive || is ActiveState failed; }
journal_has() { journalctl --no-pager -q -o cat -u "${2:-vantrel.service}" | grep -qF -- "$1"; }
# The timer's service (vantrelctl update, a oneshot run).
update_prop() { systemctl show -P "$1" vantrel-update.service; }
# update_ran_since ID: a run of the timer's service other than the one of InvocationID ID (empty
# for none) has started and is over.
update_ran_since() {
  local id
  id=$(update_prop InvocationID)
  [ -n "$id" ] && [ "$id" != "$1" ] && [ "$(update_prop ActiveState)" != activating ]
}
# check_config WHAT: vantrelctl check passes on the configuration; its output goes into the report.
check_config() {
  local out status=0
  out=$(vantrelctl check -c "$config" 2>&1) || status=$?
  check "$1 vantrelctl check finds nothing wrong (exit status $status): $out" [ "$status" -eq 0 ]
}
update_journal_has() { journal_has "$1" vantrel-update.service; }
# update_said TEXT: how many lines of the timer's service's runs hold TEXT.
update_said() { journalctl --no-pager -q -o cat -u vantrel-update.service | grep -cF -- "$1"; }
update_said_more() { [ "$(update_said "$1")" -gt "$2" ]; }
# status_shows TEXT: systemctl status vantrel shows TEXT (its journal lines included). It exits 3
# for a unit that is not active, so its output is taken whole first.
status_shows() {
  local out
  out=$(SYSTEMD_COLORS=0 systemctl status --no-pager -n 20 vantrel.service 2>&1)
  grep -qF -- "$1" <<<"$out"
}
# stays_failed: still failed, and not restarted, after more than the restart delay.
stays_failed() {
  local restarts
  restarts=$(prop NRestarts)
  sleep 3.5  # more than three times RestartSec
  is ActiveState failed && is NRestarts "$restarts" && is NRestarts 0
}
status_without() { ! prop StatusText | grep -qF -- "$1"; }
write_config() {
  install -m 0600 /dev/null "$config"
  cat >"$config"
}

# ---- the fakes ----
# shellcheck source=tests/fakes/fakes.sh
. "$here/fakes.sh"
start_fakes() {
  fakes_start "$here/fake.err" "$here/fake_services" --echo-port "$ECHO_PORT" \
    --api-port "$API_PORT" --ca-out "$here/ca.pem" --token "${1:-10000,check-token}" \
    --record example.com:home --record example.org:www --record example.com:home:AAAA \
    --record example.net:www:A:电信:10=0 --record example.net:www:A:默认:0 \
    --record example.net:www:A:联通:10=1 --record example.com:nas:AAAA ||
    { fail "the loopback fakes did not start: $fakes_error"; return 1; }
  closed_port=$fakes_closed_port
  chmod 0644 "$here/ca.pem"
}
stop_fakes() { fakes_stop; }
# fake_stat_at_least NAME N: a counter of the fakes (ddns_applied, echo, ...) is at least N.
fake_stat_at_least() {
  local value
  value=$(fakes_stat "$1") && [ "$value" -ge "$2" ]
}

# ---- install ----
# install_package WHEN: installs the package and checks that it enables and starts nothing.
install_package() {
  install_plain_package "$1"
  install_copies
}
install_plain_package() {
  check "$1: the package installs" dpkg -i "$here"/vantrel_*.deb
  check "$1: the service is installed disabled" [ "$(systemctl is-enabled vantrel.service)" = disabled ]
  check "$1: the timer is installed disabled" \
    [ "$(systemctl is-enabled vantrel-update.timer)" = disabled ]
  check "$1: installing starts nothing" is ActiveState inactive
  check "$1: installing starts no timer" \
    [ "$(systemctl show -P ActiveState vantrel-update.timer)" = inactive ]
  check "$1: postinst creates /etc/vantrel, root-only (0700)" \
    [ "$(stat -c '%a %U' /etc/vantrel 2>/dev/null)" = "700 root" ]
}
# The copies aimed at the fakes replace the packaged programs; the units stay as packaged.
install_copies() {
  install -m 0755 "$here/vantrel-fast" /usr/bin/vantrel
  install -m 0755 "$here/vantrelctl-fast" /usr/bin/vantrelctl
}
# write_proxy_settings: routes anything not on loopback to a closed proxy port, through the
# root-only file that the units read, as the manual advises for proxies.
write_proxy_settings() {
  install -m 0600 /dev/null /etc/vantrel/proxy.env
  printf 'HTTPS_PROXY=http://127.0.0.1:%s\nHTTP_PROXY=http://127.0.0.1:%s\n' \
    "$closed_port" "$closed_port" >/etc/vantrel/proxy.env
}
install_package "install"
start_fakes || { echo DONE >>"$report"; exit 1; }
# A drop-in only shortens the restart delay.
mkdir -p "$dropins"
printf '[Service]\nRestartSec=1s\n' >"$dropins/10-check-timing.conf"
write_proxy_settings
reload

# ---- no configuration: skipped by its condition ----
systemctl start vantrel.service
check "without a configuration the unit is skipped by its condition" is ConditionResult no
check "without a configuration the unit stays inactive" is ActiveState inactive

# ---- a broken configuration: the check fails the unit once, with its reasons ----
# Mistakes of a new user: a header and a key in the wrong case. vantrel would exit 0 on it.
write_config <<'INI'
[Common]
id = 10000
Token = check-token

[domain <home>]
domain = example.com
prefix = home
INI
systemctl start vantrel.service
check "a broken configuration fails the unit" within 10 is ActiveState failed
check "a broken configuration fails in the check, before vantrel" is Result exit-code
check "a broken configuration never starts vantrel" is ExecMainPID 0
check "systemctl status shows the missing [common] and its line" \
  status_shows ']: vantrel.ini:1: error: no [common] section, so there is no login: [Common] is not read'
check "systemctl status shows why no record counts" \
  status_shows 'error: no record section counts, so there is nothing to update'
check "the journal holds the reasons" journal_has 'error: no [common] section'
check "the quiet check leaves the warnings out" \
  bash -c '! journalctl --no-pager -q -o cat -u vantrel.service | grep -qF "warning:"'
check "the journal never shows the token" \
  bash -c '! journalctl --no-pager -q -o cat -u vantrel.service | grep -qF check-token'
echo "systemctl status after a broken configuration:" >>"$report"
SYSTEMD_COLORS=0 systemctl status --no-pager -n 6 vantrel.service 2>&1 | sed 's/^/  /' >>"$report"
check "a failed check is not restarted in a loop" stays_failed
# The same file, fixed: a restart starts the unit.
write_config <<'INI'
[common]
id = 10000
token = check-token

[domain<home>]
domain = example.com
prefix = home
INI
check "after the file is fixed, systemctl restart starts it" systemctl restart vantrel.service
check "after the file is fixed it runs" is SubState running
systemctl stop vantrel.service

# ---- a login but no records: the check fails the unit, not restarted ----
write_config <<'INI'
[common]
id = 10000
token = check-token
INI
systemctl start vantrel.service
check "with no records the check fails the unit" within 10 is ActiveState failed
check "with no records systemctl status says so" \
  status_shows 'error: no record section counts, so there is nothing to update'
check "with no records the failed unit is not restarted" stays_failed

# ---- the same without the check: vantrel itself exits 0, not restarted ----
printf '[Service]\nExecStartPre=\n' >"$dropins/15-check-no-pre.conf"
reload
systemctl start vantrel.service
check "with no records it ends" within 10 is ActiveState inactive
sleep 2.5  # longer than RestartSec
check "with no records it exits 0" is ExecMainStatus 0
check "with no records it ends as a success" is Result success
check "with no records it is not restarted" is NRestarts 0
check "with no records it is still inactive after the restart delay" is ActiveState inactive
rm "$dropins/15-check-no-pre.conf"
reload

# ---- a full configuration ----
full_config='[common]
id = 10000
token = check-token

[domain<home>]
domain = example.com
prefix = home

[domain<www>]
domain = example.org
prefix = www'
write_config <<<"$full_config"
check "with a configuration it starts (READY=1)" systemctl start vantrel.service
check "with a configuration it is active" is SubState running
pid=$(prop MainPID)
check "it runs as a dynamic user" dynamic_uid "$pid"
check "its banner reaches the journal" within 10 logs_at_least "$pid" 'welcome to our website' 1
check "it updates both records (log lines in the journal)" \
  within 15 logs_at_least "$pid" '，刷新成功' 2
check "the fake record API applied both changes" within 5 fake_stat_at_least ddns_applied 2
check "later runs log the unchanged line" within 10 logs_at_least "$pid" '，没有变化' 1
check "the status line says what the last run did" \
  within 10 status_matches '^203\.0\.113\.[0-9]+ (unchanged|applied to 2 of 2 records) at [0-9-]+ [0-9:]+$'
status=$(SYSTEMD_COLORS=0 systemctl status --no-pager vantrel.service 2>&1)
check "systemctl status shows the status line" \
  grep -qE 'Status: "203\.0\.113\.[0-9]+ (unchanged|applied to 2 of 2 records) at' <<<"$status"
echo "systemctl status: $(grep -F 'Status:' <<<"$status")" >>"$report"
# vantrelctl update beside the running service: the service names its records in its runtime
# directory, the command (as root) says that the service keeps them too and leaves the request
# for a check, which the service's next run takes away.
check "the service names its records in its runtime directory" \
  within 5 grep -qxF 'A www.example.org' /run/vantrel/records
beside=$(vantrelctl update -c "$config" 2>&1 >/dev/null)
check "vantrelctl update beside the service says that it keeps the same records" \
  grep -qF 'the vantrel service keeps home.example.com and www.example.org too and was asked' \
  <<<"$beside"
check "the service's next run takes the request for a check" within 10 test ! -e /run/vantrel/check
check "the service is still the one that ran before" running_as "$pid"
# The echo service gone: the log stays silent, the status line says so, and why.
stop_fakes
check "a failed address lookup shows in the status line with its reason" \
  within 10 status_matches '^address lookup failed at [0-9-]+ [0-9:]+: [a-z][^;]*; last applied 203\.0\.113\.[0-9]+ at [0-9-]+ [0-9:]+$'
echo "status after the echo service went away: $(prop StatusText)" >>"$report"
check "the status line never shows the token" status_without check-token
start_fakes
# The proxy settings of /etc/vantrel/proxy.env reach both units with no drop-in of their own:
# a drop-in (for this check only) makes each print the variable instead of running.
for unit in vantrel.service vantrel-update.service; do
  mkdir -p "/etc/systemd/system/$unit.d"
  printf '%s\n' '[Service]' Type=simple ExecStartPre= ExecStart= \
    "ExecStart=/bin/sh -c 'echo \"proxy: \$\$HTTPS_PROXY\"'" >"/etc/systemd/system/$unit.d/70-check-proxy.conf"
  reload
  systemctl restart "$unit"
  check "the proxy settings reach $unit" within 10 journal_has \
    "proxy: $(sed -n 's/^HTTPS_PROXY=//p' /etc/vantrel/proxy.env)" "$unit"
  echo "$unit: $(journalctl --no-pager -q -o cat -u "$unit" | grep -F 'proxy:' | tail -n 1)" >>"$report"
  rm "/etc/systemd/system/$unit.d/70-check-proxy.conf"
  reload
done
systemctl start vantrel.service

# ---- the same with SystemCallErrorNumber=kill: no forbidden system call ----
printf '[Service]\nSystemCallErrorNumber=kill\n' >"$dropins/30-check-syscall-kill.conf"
reload
check "with SystemCallErrorNumber=kill it starts" systemctl restart vantrel.service
pid=$(prop MainPID)
check "with SystemCallErrorNumber=kill it updates both records" \
  within 15 logs_at_least "$pid" '，刷新成功' 2
check "with SystemCallErrorNumber=kill it keeps running" within 10 logs_at_least "$pid" '，没有变化' 2
check "with SystemCallErrorNumber=kill it is the same process, still active" running_as "$pid"

# ---- ipv6_interface: the interface's address, read from the kernel (netlink) in the sandbox ----
# A global address on the container's own loopback; the AAAA record follows it. Still with
# SystemCallErrorNumber=kill: a system call that the filter refuses ends the process.
ipv6_config="$full_config
[domain<home6>]
domain = example.com
prefix = home
type = AAAA"
ipv6_config=${ipv6_config/token = check-token/token = check-token
ipv6_interface = lo}
check "the container's loopback takes 2001:db8::7" ip -6 addr add 2001:db8::7/64 dev lo nodad
write_config <<<"$ipv6_config"
check "with ipv6_interface it starts" restart_anew
pid=$(prop MainPID)
check "with ipv6_interface the AAAA record gets the interface's address" \
  within 15 logs_at_least "$pid" '公网IP：2001:db8::7，域名记录：home.example.com，刷新成功' 1
check "with ipv6_interface the fake record API changed the AAAA record" \
  within 5 fake_stat_at_least modify_applied 1
check "with ipv6_interface the status line shows the IPv6 address" \
  within 10 status_matches '; 2001:db8::7 (unchanged|applied to 1 of 1 records) at [0-9-]+ [0-9:]+$'
echo "status with ipv6_interface: $(prop StatusText)" >>"$report"
check "with ipv6_interface it keeps running (no refused system call)" running_as "$pid"

# ---- ipv6_host: the AAAA record of another host, on the interface's prefix ----
host_config="$ipv6_config
[domain<nas>]
domain = example.com
prefix = nas
type = AAAA
ipv6_host = ::211:32ff:fe12:3456"
write_config <<<"$host_config"
check_config "with ipv6_host"
check "with ipv6_host it starts" restart_anew
pid=$(prop MainPID)
check "with ipv6_host the other host's record gets the prefix joined with its identifier" \
  within 15 logs_at_least "$pid" '公网IP：2001:db8::211:32ff:fe12:3456，域名记录：nas.example.com，刷新成功' 1
check "with ipv6_host this host's own AAAA record keeps the interface's address" \
  within 5 logs_at_least "$pid" '公网IP：2001:db8::7，域名记录：home.example.com，刷新成功' 1
check "with ipv6_host it keeps running (no refused system call)" running_as "$pid"
echo "status with ipv6_host: $(prop StatusText)" >>"$report"

# ---- ipv4_interface: the A record from the interface's public IPv4 address ----
# First only a carrier-grade NAT address besides 127.0.0.1: the lookup fails and the status line
# says why; then a public address, which the A record gets.
ipv4_config=${full_config/token = check-token/token = check-token
ipv4_interface = lo}
check "the container's loopback takes 100.64.3.4" ip -4 addr add 100.64.3.4/32 dev lo
write_config <<<"$ipv4_config"
check "with ipv4_interface it starts" restart_anew
pid=$(prop MainPID)
check "with ipv4_interface behind carrier-grade NAT the status line says why" \
  within 15 status_matches 'no public IPv4 address on lo; found 127\.0\.0\.1 \(loopback\), 100\.64\.3\.4 \(carrier-grade NAT\): an A record cannot reach this host'
echo "status behind carrier-grade NAT: $(prop StatusText)" >>"$report"
check "the container's loopback takes 198.51.100.77" ip -4 addr add 198.51.100.77/32 dev lo
check "with ipv4_interface the A records get the interface's public address" \
  within 15 logs_at_least "$pid" '公网IP：198.51.100.77，域名记录：home.example.com，刷新成功' 1
check "with ipv4_interface the status line shows the address" \
  within 10 status_matches '^198\.51\.100\.77 (unchanged|applied to 2 of 2 records) at '
check "with ipv4_interface it keeps running (no refused system call)" running_as "$pid"
# A new address, as a PPPoE reconnect brings it. This copy's schedule runs every second, so the
# check is that the kernel's announcements reach the process under the unit's sandbox (the
# notification-driven run's timing is measured by bench/address_change).
check "with ipv4_interface it listens for the kernel's address announcements" \
  subscribed_to_address_announcements "$pid"
check "with ipv4_interface nothing says address changes are not watched" \
  bash -c '! journalctl --no-pager -q -o cat -u vantrel.service | grep -qF "are not watched"'
check "the container's loopback moves from 198.51.100.77 to 198.51.100.78" \
  bash -c 'ip -4 addr add 198.51.100.78/32 dev lo && ip -4 addr del 198.51.100.77/32 dev lo'
check "with ipv4_interface the new address reaches the A records" \
  within 5 logs_at_least "$pid" '公网IP：198.51.100.78，域名记录：home.example.com，刷新成功' 1
check "with ipv4_interface it keeps watching (no refused system call)" running_as "$pid"
ip -4 addr del 198.51.100.78/32 dev lo
ip -4 addr del 100.64.3.4/32 dev lo

# ---- ip_echo: a list of echo services, the first one failing ----
echoes_before=$(fakes_stat echo)
list_config=${full_config/token = check-token/token = check-token
ip_echo = https://127.0.0.1:$closed_port/, https://127.0.0.1:$ECHO_PORT/}
write_config <<<"$list_config"
check_config "with ip_echo"
check "with ip_echo it starts" restart_anew
pid=$(prop MainPID)
check "with ip_echo the A records get the second service's answer" \
  within 15 logs_at_least "$pid" '，域名记录：home.example.com，刷新成功' 1
check "with ip_echo the fake echo was asked" within 5 fake_stat_at_least echo $((echoes_before + 1))
check "with ip_echo it keeps running (no refused system call)" running_as "$pid"
echo "status with ip_echo: $(prop StatusText)" >>"$report"

# ---- heartbeat_url: a GET to a monitor after a run that keeps every record ----
# The fake echo service stands in for the monitor: it answers any path and counts the requests.
# The first run asks it once for the address; the heartbeat is the second request.
beat_config=${full_config/token = check-token/token = check-token
heartbeat_url = https://127.0.0.1:$ECHO_PORT/ping/beat-secret}
write_config <<<"$beat_config"
echoes_before=$(fakes_stat echo)
systemctl reset-failed vantrel.service
check "with heartbeat_url it starts" systemctl restart vantrel.service
pid=$(prop MainPID)
check "with heartbeat_url the first run pings the monitor after its lookup" \
  within 10 fake_stat_at_least echo $((echoes_before + 2))
check "with heartbeat_url the URL's secret is not in the journal" \
  bash -c '! journalctl --no-pager -q -o cat -u vantrel.service | grep -qF beat-secret'
check "with heartbeat_url it keeps running (no refused system call)" running_as "$pid"
echo "status with heartbeat_url: $(prop StatusText)" >>"$report"
# Back to the interface's IPv6 address, applied by the service, for the timer's run below.
# The cases above started the service often: without a reset, systemd's start rate limit may
# refuse this start.
write_config <<<"$ipv6_config"
systemctl reset-failed vantrel.service
check "with ipv6_interface again it starts" systemctl restart vantrel.service
is SubState running || SYSTEMD_COLORS=0 systemctl status --no-pager vantrel.service >>"$report" 2>&1
pid=$(prop MainPID)
check "with ipv6_interface again the service holds the AAAA record" \
  within 15 logs_at_least "$pid" '公网IP：2001:db8::7，域名记录：home.example.com，刷新成功' 1
rm "$dropins/30-check-syscall-kill.conf"
reload

# ---- the timer instead of the service: enabling it is the whole set-up ----
# New fakes: both records hold their first values again, for the timer's run to set. A drop-in
# only makes the timer fire one second after it starts.
stop_fakes
start_fakes
mkdir -p "$timer_dropins"
printf '[Timer]\nOnActiveSec=1s\nRandomizedDelaySec=0\n' >"$timer_dropins/10-check-timing.conf"
reload
check "the service runs before the timer is enabled" is SubState running
since=$(update_prop InvocationID)
check "systemctl enable --now vantrel-update.timer" systemctl enable --now vantrel-update.timer
check "the timer is enabled" [ "$(systemctl is-enabled vantrel-update.timer)" = enabled ]
check "the timer starts its service" within 60 update_ran_since "$since"
check "the timer's run succeeds" [ "$(update_prop Result)" = success ]
check "the timer's run sets the AAAA record to the interface's address" \
  update_journal_has 'home.example.com set to 2001:db8::7'
check "the timer's run sets the A record" update_journal_has 'home.example.com set to 203.0.113.'
check "for the timer's run the fake record API changed the AAAA record" fake_stat_at_least modify_applied 1
check "the timer's run stopped the service (they conflict)" is ActiveState inactive
echo "the timer's run: $(journalctl --no-pager -q -o cat -u vantrel-update.service | grep -F 'set to' | tr '\n' ' ')" >>"$report"
systemctl disable --now vantrel-update.timer

# ---- records on several lines, under the timer's unit: the line a section names ----
# The fakes hold www.example.net on 电信, 默认 and 联通, listed in that order, all 192.0.2.1. One
# section names 联通, the other none: two records change, and the run says which one the second
# took.
write_config <<<"$full_config

[domain<www-unicom>]
domain = example.net
prefix = www
line = 联通

[domain<www-first>]
domain = example.net
prefix = www"
applied=$(fakes_stat ddns_applied)
# With the timer disabled nothing holds the service once it has run, so systemd may unload it and
# forget its InvocationID: the start itself, which waits for a oneshot service to end and fails
# when it fails, tells whether the run succeeded.
check "records on lines: the timer's service runs and succeeds" timeout 60 systemctl start vantrel-update.service
check "records on lines: two records of www.example.net change, on two lines" \
  fake_stat_at_least ddns_applied "$((applied + 2))"
check "records on lines: the run says which record the section without a line took" \
  update_journal_has 'www.example.net has 3 A records (lines 电信, 默认, 联通); the first listed, on 电信, was changed; set line = to choose'
write_config <<<"$full_config"
systemctl start vantrel.service

# ---- the watchdog restarts a process that stops altogether ----
# Frozen from outside (SIGSTOP), the schedule sends no more pings. systemd's abort signal waits
# while the process is stopped, so the drop-in bounds that wait before SIGKILL.
printf '[Service]\nWatchdogSec=3s\nTimeoutAbortSec=2s\n' >"$dropins/40-check-watchdog.conf"
reload
systemctl restart vantrel.service
pid=$(prop MainPID)
restarts=$(prop NRestarts)
kill -STOP "$pid"
check "a stopped process is restarted by the watchdog" within 30 restarted_since "$restarts"
check "systemd logs the watchdog timeout" within 5 journal_has "Watchdog timeout"
check "after the watchdog it runs again as a new process" within 10 new_process "$pid"
rm "$dropins/40-check-watchdog.conf"
reload

# ---- the watchdog restarts a service whose runs are stuck behind a blocked log write ----
# Standard error goes into a FIFO whose reader never reads and whose buffer is already full: the
# first log line blocks, holding the logger and the record phase, while the schedule ticks on.
stuck=/run/vantrel-check-stderr
mkfifo -m 0666 "$stuck"
sleep infinity <>"$stuck" &
holder=$!
dd if=/dev/zero of="$stuck" bs=65536 count=1 status=none
printf '[Service]\nWatchdogSec=20s\nStandardError=file:%s\n' "$stuck" >"$dropins/45-check-stuck.conf"
reload
systemctl restart vantrel.service
pid=$(prop MainPID)
restarts=$(prop NRestarts)
check "a run stuck in a log write is restarted by the watchdog" within 90 restarted_since "$restarts"
check "after the stuck run it runs again as a new process" within 10 new_process "$pid"
rm "$dropins/45-check-stuck.conf"
reload
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
rm -f "$stuck"
systemctl restart vantrel.service

# ---- SIGKILL is restarted, exit 2 is not ----
pid=$(prop MainPID)
restarts=$(prop NRestarts)
systemctl kill --kill-whom=main --signal=KILL vantrel.service
check "after SIGKILL it is restarted" within 15 restarted_since "$restarts"
check "after SIGKILL it runs again as a new process" within 10 new_process "$pid"

printf '[Service]\nExecStart=\nExecStart=/usr/bin/vantrel --no-such-option\n' \
  >"$dropins/50-check-bad-option.conf"
reload
systemctl restart vantrel.service
check "a command-line error fails the unit" within 10 is ActiveState failed
check "a command-line error exits 2" is ExecMainStatus 2
restarts=$(prop NRestarts)
sleep 2.5  # longer than RestartSec
check "exit 2 is not restarted" is NRestarts "$restarts"
check "after exit 2 the unit stays failed" is ActiveState failed
rm "$dropins/50-check-bad-option.conf"
reload
systemctl reset-failed vantrel.service
systemctl start vantrel.service

# ---- the configuration encrypted at rest, as the manual describes ----
# The host key (no TPM in the container): the file on disk is ciphertext, the clear text exists
# only in the service's credentials directory.
plain=$(cat "$config")
cred=$config.cred
check "systemd-creds encrypts the configuration with the host key" \
  systemd-creds encrypt --with-key=host --name=vantrel.ini.cred "$config" "$cred"
rm -f "$config"
check "the encrypted file holds neither the token nor the INI text" \
  bash -c "! grep -qF -e check-token -e '[common]' '$cred'"
check "with the encrypted configuration alone it starts, without a drop-in" \
  systemctl restart vantrel.service
check "with the encrypted configuration it is active" is SubState running
pid=$(prop MainPID)
check "with the encrypted configuration it updates both records" \
  within 15 logs_at_least "$pid" '，刷新成功' 2
check "the service's credential is the clear text" \
  [ "$(cat /run/credentials/vantrel.service/vantrel.ini.cred 2>/dev/null)" = "$plain" ]
check "no clear-text configuration is left on disk" [ ! -e "$config" ]
# Without its timer, the service is unloaded as soon as its run is over: what it did shows in
# the exit status of systemctl start (it waits for the run) and in the journal.
holds='www.example.org already holds 203.0.113.'
before=$(update_said "$holds")
check "the timer's service succeeds on the encrypted configuration" \
  systemctl start vantrel-update.service
check "the timer's service reads the records with the encrypted configuration" \
  within 10 update_said_more "$holds" "$before"
# Both forms at once: which one was meant? The unit fails once, saying so.
write_config <<<"$plain"
systemctl restart vantrel.service
check "with both forms the unit fails" within 10 is ActiveState failed
check "with both forms systemctl status says why" \
  status_shows "/etc/vantrel/vantrel.ini and /etc/vantrel/vantrel.ini.cred both hold a configuration"
check "with both forms the failed unit is not restarted" stays_failed
# An encrypted file that cannot be decrypted: systemd cannot set up the credential.
rm -f "$config"
printf 'not a credential\n' >"$cred"
systemctl restart vantrel.service
check "with a corrupt encrypted file the unit fails" within 10 is ActiveState failed
check "with a corrupt encrypted file the failed unit is not restarted" stays_failed
# An environment file that cannot be read: the set-up fails once, too.
write_config <<<"$plain"
rm -f "$cred"
printf '[Service]\nEnvironmentFile=/etc/vantrel/no-such.env\n' >"$dropins/60-check-missing-env.conf"
reload
systemctl restart vantrel.service
check "with a missing environment file the unit fails" within 10 is ActiveState failed
check "with a missing environment file the failed unit is not restarted" stays_failed
rm "$dropins/60-check-missing-env.conf"
reload
systemctl reset-failed vantrel.service

# ---- remove, then purge, with every documented extra in place ----
# The encrypted configuration (the clear text removed, as the manual says), the proxy
# settings, both units enabled, and what earlier versions of the manual had written: the
# credential.conf and proxy.conf drop-ins (with the credential's name they gave), and copies
# of the timer and its service in /etc.
systemd-creds encrypt --with-key=host --name=vantrel.ini "$config" "$cred"
rm -f "$config" "$dropins/10-check-timing.conf" "$timer_dropins/10-check-timing.conf"
cat >"$dropins/credential.conf" <<EOF
[Unit]
ConditionPathExists=
ConditionPathExists=$cred
[Service]
LoadCredential=
LoadCredentialEncrypted=vantrel.ini:$cred
EOF
printf '[Service]\nEnvironmentFile=/etc/vantrel/proxy.env\n' >"$dropins/proxy.conf"
cat >/etc/systemd/system/vantrel-update.service <<EOF
[Unit]
ConditionPathExists=$config
[Service]
Type=oneshot
DynamicUser=yes
LoadCredential=vantrel.ini:$config
ExecStart=/usr/bin/vantrelctl update -c \${CREDENTIALS_DIRECTORY}/vantrel.ini
EOF
printf '[Timer]\nOnBootSec=1min\nOnUnitActiveSec=5min\n[Install]\nWantedBy=timers.target\n' \
  >/etc/systemd/system/vantrel-update.timer
mkdir -p "$timer_dropins"
printf '[Timer]\nRandomizedDelaySec=1min\n' >"$timer_dropins/override.conf"
reload
systemctl enable vantrel.service vantrel-update.timer
systemctl restart vantrel.service
check "it is running before removal (old drop-ins in place)" is SubState running
check "the package removes" dpkg -r vantrel
check "removal stops the service" within 10 stopped
check "removal keeps the configuration" [ -f "$cred" ]
check "removal removes the program" [ ! -e /usr/bin/vantrel ]
check "the package purges" dpkg -P vantrel
check "purge deletes the encrypted configuration" [ ! -e "$cred" ]
check "purge deletes the proxy settings" [ ! -e /etc/vantrel/proxy.env ]
check "purge deletes the configuration folder" [ ! -e /etc/vantrel ]
# Nothing of the package's units is left in /etc: no enablement, no drop-in, no copy.
left=$(find /etc/systemd/system -name 'vantrel*' ! -name 'vantrel-check*' 2>/dev/null)
check "purge leaves nothing of the units in /etc/systemd/system${left:+: $left}" [ -z "$left" ]
left=$(grep -rlsF /etc/vantrel /etc/systemd 2>/dev/null)
check "purge leaves nothing that names /etc/vantrel${left:+: $left}" [ -z "$left" ]
reload

# ---- reinstall, and set up as the manual says ----
install_plain_package "reinstall"
stop_fakes
# The manual's example login, which the fakes take for this part.
start_fakes 123456,0123456789abcdef0123456789abcdef
write_proxy_settings
example=/usr/share/doc/vantrel/examples/vantrel.ini
install -m 0600 -o root -g root "$example" "$config"
# The manual: uncomment a login (id and token) and one record section.
sed -i -E -e 's/^# ?((id|token) =)/\1/' \
  -e '/^\[domain<home>\]$/,/^$/ s/^# ?((domain|prefix) =)/\1/' "$config"
check_out=$(vantrelctl check 2>&1)
check "after the manual's edit vantrelctl check passes without a warning: $check_out" \
  [ "$check_out" = "$config: 1 record: home.example.com" ]
install_copies
check "after reinstall systemctl enable --now vantrel starts it" systemctl enable --now vantrel.service
check "after reinstall it is active" is SubState running
pid=$(prop MainPID)
check "after reinstall it updates the record" within 15 logs_at_least "$pid" '，刷新成功' 1
systemctl disable --now vantrel.service
dpkg -P vantrel >/dev/null

stop_fakes
echo "DONE failures=$failures" >>"$report"
[ "$failures" -eq 0 ]
