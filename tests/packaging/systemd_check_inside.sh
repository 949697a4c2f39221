#!/usr/bin/env bash
# The checks that run inside the container booted by systemd_boot.sh, as a oneshot unit under
# the container's systemd. Everything they need is in this folder:
#   vantrel_*.deb      the package built from the tree
#   vantrel-fast       a copy of vantrel whose endpoints are the loopback fakes below (trusted
#                      through ca.pem, written here by the fakes) and whose schedule ticks every
#                      second
#   fake_services      the loopback echo and record API (tests/fakes/fake_services_main.cc)
#   fakes.sh           starts and stops it (tests/fakes/fakes.sh)
#   ports              ECHO_PORT=... API_PORT=... as compiled into the copies
# Every finding goes to ./report, one "PASS: ..." or "FAIL: ..." line each, then "DONE".
set -uo pipefail
here=/var/lib/vantrel-check
report=$here/report
config=/etc/vantrel/vantrel.ini
dropins=/etc/systemd/system/vantrel.service.d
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
dynamic_uid() {
  local uid
  uid=$(awk '/^Uid:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  [ -n "$uid" ] && [ "$uid" -ge 61184 ] && [ "$uid" -le 65519 ]
}
reload() { systemctl daemon-reload; }
restarted_since() { [ "$(prop NRestarts)" -gt "$1" ]; }
# new_process OLD_PID: a main process runs, and it is not OLD_PID.
new_process() { [ "$(prop MainPID)" != "$1" ] && [ "$(prop MainPID)" != 0 ]; }
running_as() { [ "$(prop MainPID)" = "$1" ] && is SubState running; }
stopped() { is ActiveState inactive || is ActiveState failed; }
journal_has() { journalctl --no-pager -q -o cat -u vantrel.service | grep -qF -- "$1"; }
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
    --api-port "$API_PORT" --ca-out "$here/ca.pem" --token 10000,check-token \
    --record example.com:home --record example.org:www ||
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
check "the package installs" dpkg -i "$here"/vantrel_*.deb
check "the unit is installed disabled" [ "$(systemctl is-enabled vantrel.service)" = disabled ]
check "installing starts nothing" is ActiveState inactive
check "postinst creates /etc/vantrel, root-only (0700)" \
  [ "$(stat -c '%a %U' /etc/vantrel 2>/dev/null)" = "700 root" ]

# The copy aimed at the fakes replaces the packaged vantrel (vantrelctl, which reaches nothing, stays
# as packaged); the unit stays as packaged. Drop-ins
# only shorten the restart delay, and route anything not on loopback to a closed proxy port
# through a root-only environment file, as the manual advises for proxies.
install -m 0755 "$here/vantrel-fast" /usr/bin/vantrel
start_fakes || { echo DONE >>"$report"; exit 1; }
mkdir -p "$dropins"
printf '[Service]\nRestartSec=1s\n' >"$dropins/10-check-timing.conf"
install -m 0600 /dev/null /etc/vantrel/proxy.env
printf 'HTTPS_PROXY=http://127.0.0.1:%s\nHTTP_PROXY=http://127.0.0.1:%s\n' \
  "$closed_port" "$closed_port" >/etc/vantrel/proxy.env
printf '[Service]\nEnvironmentFile=/etc/vantrel/proxy.env\n' >"$dropins/20-proxy.conf"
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
write_config <<'INI'
[common]
id = 10000
token = check-token

[domain<home>]
domain = example.com
prefix = home

[domain<www>]
domain = example.org
prefix = www
INI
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
# The echo service gone: the log stays silent, the status line says so, and why.
stop_fakes
check "a failed address lookup shows in the status line with its reason" \
  within 10 status_matches '^address lookup failed at [0-9-]+ [0-9:]+: [a-z][^;]*; last applied 203\.0\.113\.[0-9]+ at [0-9-]+ [0-9:]+$'
echo "status after the echo service went away: $(prop StatusText)" >>"$report"
check "the status line never shows the token" status_without check-token
start_fakes

# ---- the same with SystemCallErrorNumber=kill: no forbidden system call ----
printf '[Service]\nSystemCallErrorNumber=kill\n' >"$dropins/30-check-syscall-kill.conf"
reload
check "with SystemCallErrorNumber=kill it starts" systemctl restart vantrel.service
pid=$(prop MainPID)
check "with SystemCallErrorNumber=kill it updates both records" \
  within 15 logs_at_least "$pid" '，刷新成功' 2
check "with SystemCallErrorNumber=kill it keeps running" within 10 logs_at_least "$pid" '，没有变化' 2
check "with SystemCallErrorNumber=kill it is the same process, still active" running_as "$pid"
rm "$dropins/30-check-syscall-kill.conf"
reload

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
  systemd-creds encrypt --with-key=host --name=vantrel.ini "$config" "$cred"
rm -f "$config"
cat >"$dropins/credential.conf" <<EOF
[Unit]
ConditionPathExists=
ConditionPathExists=$cred
[Service]
LoadCredential=
LoadCredentialEncrypted=vantrel.ini:$cred
EOF
reload
check "the encrypted file holds neither the token nor the INI text" \
  bash -c "! grep -qF -e check-token -e '[common]' '$cred'"
check "with the encrypted credential it starts" systemctl restart vantrel.service
check "with the encrypted credential it is active" is SubState running
pid=$(prop MainPID)
check "with the encrypted credential it updates both records" \
  within 15 logs_at_least "$pid" '，刷新成功' 2
check "the service's credential is the clear text" \
  [ "$(cat /run/credentials/vantrel.service/vantrel.ini 2>/dev/null)" = "$plain" ]
check "no clear-text configuration is left on disk" [ ! -e "$config" ]
# Back to the clear-text file for removal and purge; the encrypted one stays for purge.
rm "$dropins/credential.conf"
reload
write_config <<<"$plain"
systemctl restart vantrel.service

# ---- remove, then purge ----
check "it is running before removal" is SubState running
check "the package removes" dpkg -r vantrel
check "removal stops the service" within 10 stopped
check "removal keeps the configuration" [ -f "$config" ]
check "removal removes the program" [ ! -e /usr/bin/vantrel ]
check "the package purges" dpkg -P vantrel
check "purge deletes the configuration" [ ! -e "$config" ]
check "purge deletes the encrypted configuration" [ ! -e "$cred" ]
check "purge deletes the proxy settings" [ ! -e /etc/vantrel/proxy.env ]
check "purge deletes the configuration folder" [ ! -e /etc/vantrel ]

stop_fakes
echo "DONE failures=$failures" >>"$report"
[ "$failures" -eq 0 ]
