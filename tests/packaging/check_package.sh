#!/usr/bin/env bash
# Checks vantrel's installed file tree: the layout, the systemd unit and the manual page.
#
#   check_package.sh tree BUILD_DIR CHECK   install BUILD_DIR into a scratch DESTDIR (cmake
#                                           --install; $CMAKE if set) and run one CHECK: layout,
#                                           unit or manual
#   check_package.sh deb PACKAGE.deb        check a built package: its control data, its
#                                           listing, and every CHECK on its contents (dpkg -x)
#
# Nothing is installed on this machine. Exit status: 0 passed, 1 failed, 77 skipped (a tool
# that the check needs is missing). VANTREL_EMULATOR names the program that runs a binary built
# for another architecture (qemu-aarch64 for arm64); empty for one built for this machine.
set -uo pipefail

readonly kSkip=77
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

have() { command -v "$1" >/dev/null 2>&1; }

read -r -a emulator <<<"${VANTREL_EMULATOR:-}"

# The paths the unit names, read from the unit itself so that any install prefix works.
unit_file() { find "$root" -name "${1:-vantrel.service}" -type f | head -n 1; }
unit_value() { sed -n "s/^$1=|\{0,1\}//p" "$(unit_file)" | head -n 1; }
# The command that the unit's shell finally runs: "... exec /usr/bin/vantrel -c ...".
installed_binary() { unit_value ExecStart | sed -n 's/.* exec \([^ ]*\) .*/\1/p'; }
# vantrelctl stands beside vantrel.
installed_ctl() { echo "$(dirname "$(installed_binary)")/vantrelctl"; }

check_layout() {
  local unit binary config example manual
  unit=$(unit_file)
  [ -n "$unit" ] || { fail "no vantrel.service installed"; return; }
  case "$unit" in
    "$root"/usr/lib/systemd/system/* | "$root"/usr/local/lib/systemd/system/*) ;;
    *) fail "unit outside systemd's search path: ${unit#"$root"}" ;;
  esac
  binary=$(installed_binary)
  [ -x "$root$binary" ] || fail "ExecStart names $binary, which is not installed as an executable"
  [ -x "$root$(installed_ctl)" ] || fail "no vantrelctl installed beside $binary"
  config=$(unit_value ConditionPathExists)
  [ -n "$config" ] || fail "the unit has no ConditionPathExists"
  # The package must not configure (and so start) anything by itself.
  [ ! -e "$root$config" ] || fail "an active configuration is installed: $config"
  manual=$(find "$root" -path '*/man8/vantrel.8.gz' -type f)
  [ -n "$manual" ] || fail "no compressed manual page in a man8 directory"
  manual=$(find "$root" -path '*/man8/vantrelctl.8.gz' -type f)
  [ -n "$manual" ] || fail "no compressed manual page of vantrelctl in a man8 directory"
  # The timer and its service stand beside the service, and nowhere else.
  local name
  for name in vantrel-update.service vantrel-update.timer; do
    [ -f "$(dirname "$unit")/$name" ] || fail "no $name installed beside vantrel.service"
  done
  if find "$root" -path '*/examples/vantrel-update*' | grep -q .; then
    fail "copies of the timer units are installed among the examples"
  fi
  example=$(find "$root" -path '*/doc/vantrel/examples/vantrel.ini' -type f)
  [ -n "$example" ] || { fail "no example configuration"; return; }

  # The example is safe as shipped (every setting commented out: nothing configured, exit 0)
  # and complete once its keys are uncommented (the program stays up). Any request it makes
  # goes to a closed loopback proxy port, so nothing leaves the machine.
  local proxy=http://127.0.0.1:9 status
  local -a env_run=(env -u NO_PROXY -u no_proxy "HTTP_PROXY=$proxy" "http_proxy=$proxy"
    "HTTPS_PROXY=$proxy" "https_proxy=$proxy")
  "${env_run[@]}" timeout 10 "${emulator[@]}" "$root$binary" -c "$example" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] || fail "the example as shipped: exit status $status, expected 0"
  [ ! -s "$scratch/err" ] || fail "the example as shipped wrote to standard error: $(cat "$scratch/err")"
  sed -E -e 's/^# ?((id|token|domain|prefix|type|line|ipv6_host) =)/\1/' -e 's/^# (\[domain<)/\1/' "$example" \
    >"$scratch/uncommented.ini"
  "${env_run[@]}" timeout 2 "${emulator[@]}" "$root$binary" -c "$scratch/uncommented.ini" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 124 ] || fail "the uncommented example: exit status $status, expected it to keep running"

  # vantrelctl check agrees: the example as shipped sets nothing up (errors, exit 1), the
  # uncommented one is fine and names its records.
  local ctl
  ctl=$root$(installed_ctl)
  "${env_run[@]}" timeout 10 "${emulator[@]}" "$ctl" check -c "$example" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 1 ] || fail "vantrelctl check on the example as shipped: exit status $status, expected 1"
  grep -qF "$example: error: no record section counts" "$scratch/err" ||
    fail "vantrelctl check on the example as shipped does not say why: $(cat "$scratch/err")"
  [ ! -s "$scratch/out" ] || fail "vantrelctl check on the example as shipped wrote to standard output"
  chmod 0600 "$scratch/uncommented.ini"
  "${env_run[@]}" timeout 10 "${emulator[@]}" "$ctl" check --quiet -c "$scratch/uncommented.ini" \
    >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] || fail "vantrelctl check on the uncommented example: exit status $status: $(cat "$scratch/err")"
  "${env_run[@]}" timeout 10 "${emulator[@]}" "$ctl" check -c "$scratch/uncommented.ini" >"$scratch/out" 2>/dev/null
  grep -qxF "$scratch/uncommented.ini: 5 records: home.example.com, @.example.net, home.example.com (AAAA), www.example.com (line 电信), nas.example.com (AAAA)" "$scratch/out" ||
    fail "vantrelctl check on the uncommented example: $(cat "$scratch/out")"

  # The manual's edit: a login (id and token) and the first record section uncommented. The
  # first check finds one record and nothing to warn about.
  sed -E -e 's/^# ?((id|token) =)/\1/' -e '/^\[domain<home>\]$/,/^$/ s/^# ?((domain|prefix) =)/\1/' \
    "$example" >"$scratch/edited.ini"
  chmod 0600 "$scratch/edited.ini"
  "${env_run[@]}" timeout 10 "${emulator[@]}" "$ctl" check -c "$scratch/edited.ini" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] && [ ! -s "$scratch/err" ] &&
    [ "$(cat "$scratch/out")" = "$scratch/edited.ini: 1 record: home.example.com" ] ||
    fail "vantrelctl check on the example after the manual's edit (status $status): $(cat "$scratch/out" "$scratch/err")"
}

check_unit() {
  have systemd-analyze || { echo "SKIP: systemd-analyze not installed"; return $kSkip; }
  local unit rel out
  unit=$(unit_file)
  [ -n "$unit" ] || { fail "no vantrel.service installed"; return; }
  rel=${unit#"$root"}

  # The settings that keep the services unprivileged and idle until configured, in both. systemd
  # accepts a misspelt or misplaced one with only a warning, so they are looked for by name too.
  local line timer_service
  timer_service=$(unit_file vantrel-update.service)
  [ -n "$timer_service" ] || { fail "no vantrel-update.service installed"; return; }
  while IFS= read -r line; do
    grep -qxF -- "$line" "$unit" || fail "the unit lacks: $line"
  done <<'EOF'
Type=notify
NotifyAccess=main
Conflicts=vantrel-update.service
Restart=on-watchdog
RestartPreventExitStatus=2
EOF
  grep -qE '^RestartForceExitStatus=.*SIGKILL.*SIGSEGV' "$unit" ||
    fail "the unit does not restart after SIGKILL and SIGSEGV"
  grep -qxF "Conflicts=vantrel.service" "$timer_service" ||
    fail "vantrel-update.service does not conflict with vantrel.service"
  local service
  for service in "$unit" "$timer_service"; do
    while IFS= read -r line; do
      grep -qxF -- "$line" "$service" || fail "${service##*/} lacks: $line"
    done <<'EOF'
Wants=network-online.target
After=network-online.target
DynamicUser=yes
NoNewPrivileges=yes
CapabilityBoundingSet=
ProtectSystem=strict
ProtectHome=yes
PrivateTmp=yes
PrivateDevices=yes
RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX AF_NETLINK
SystemCallFilter=@system-service
SystemCallArchitectures=native
MemoryDenyWriteExecute=yes
UMask=0077
ProcSubset=pid
ProtectProc=invisible
LimitCORE=0
EOF
  done
  # Bounded, but above the normal use: the watchdog allows a few 30 s periods, the ceilings
  # leave room for overlapping runs.
  local value
  value=$(unit_value WatchdogSec)
  [[ "$value" =~ ^([0-9]+)s$ ]] && ((BASH_REMATCH[1] >= 60 && BASH_REMATCH[1] <= 300)) ||
    fail "WatchdogSec=$value is not a few 30 s periods"
  value=$(unit_value TasksMax)
  [[ "$value" =~ ^[0-9]+$ ]] && ((value >= 8 && value <= 256)) || fail "TasksMax=$value"
  value=$(unit_value MemoryMax)
  [[ "$value" =~ ^([0-9]+)M$ ]] && ((BASH_REMATCH[1] >= 32 && BASH_REMATCH[1] <= 512)) ||
    fail "MemoryMax=$value"
  # Either form of the configuration, in both services: started when one is there, each loaded
  # as a credential, the missing one replaced by the placeholder; proxy settings beside them.
  local config
  config=$(unit_value ConditionPathExists)
  for service in "$unit" "$timer_service"; do
    for line in "ConditionPathExists=|$config" "ConditionPathExists=|$config.cred" \
      "LoadCredential=vantrel.ini:$config" "LoadCredentialEncrypted=vantrel.ini.cred:$config.cred" \
      "SetCredential=vantrel.ini:absent" "SetCredential=vantrel.ini.cred:absent" \
      "EnvironmentFile=-$(dirname "$config")/proxy.env"; do
      grep -qxF -- "$line" "$service" || fail "${service##*/} lacks: $line"
    done
    if grep -qE '^(IPAddressDeny|PrivateNetwork)=' "$service"; then
      fail "${service##*/} cuts the network off"
    fi
  done
  check_configuration_pick "$unit" ExecStartPre "$(installed_ctl) check --quiet -C DIR -c "
  check_configuration_pick "$unit" ExecStart "$(installed_binary) -c DIR/"
  check_configuration_pick "$timer_service" ExecStart "$(installed_ctl) update -c DIR/"

  # systemd-analyze resolves the unit's dependencies (sysinit.target, network-online.target ...)
  # and its Documentation= page inside --root: give the scratch root this machine's own units
  # and point man at the installed manual.
  mkdir -p "$root/etc/systemd/system"
  cp -a /usr/lib/systemd/system/. "$root/etc/systemd/system/"
  # The units' commands start with the shell, which verify looks for inside --root too.
  [ -e "$root/bin/sh" ] || { mkdir -p "$root/bin" && cp /bin/sh "$root/bin/sh"; }
  rm -f "$root/etc/systemd/system/vantrel.service"
  local man_opt=--man=yes
  have man || { man_opt=--man=no; echo "note: man not installed, Documentation= not checked"; }
  # Any output is a finding: systemd reports unknown or invalid settings as warnings only.
  if ! out=$(MANPATH="$root/usr/share/man:$root/usr/local/share/man" \
    systemd-analyze verify "$man_opt" --root="$root" "$rel" 2>&1) || [ -n "$out" ]; then
    fail "systemd-analyze verify: $out"
  fi

  # The timer and its service, as installed.
  if ! out=$(MANPATH="$root/usr/share/man:$root/usr/local/share/man" systemd-analyze verify \
    "$man_opt" --root="$root" "${timer_service#"$root"}" \
    "$(dirname "${timer_service#"$root"}")/vantrel-update.timer" 2>&1) || [ -n "$out" ]; then
    fail "systemd-analyze verify of the timer and its service: $out"
  fi
  grep -qxF "WantedBy=timers.target" "$(dirname "$timer_service")/vantrel-update.timer" ||
    fail "vantrel-update.timer is not wanted by timers.target"

  # --threshold counts tenths: 20 is an exposure of 2.0 ("OK"; this unit scores about 1.1).
  if ! out=$(systemd-analyze security --offline=yes --threshold=20 --root="$root" "$rel" 2>&1); then
    fail "systemd-analyze security: exposure above 2.0: $(grep Overall <<<"$out")"
  fi
  grep 'Overall exposure' <<<"$out"
}

# check_configuration_pick UNIT SETTING COMMAND: the shell of SETTING (ExecStart, ...) in UNIT
# hands COMMAND the form of the configuration that is there (DIR stands for the credentials
# directory), and refuses both. It runs here as systemd would run it, with the program replaced
# by echo, on a credentials directory made up for each case ("_" is an empty file).
check_configuration_pick() {
  local unit=$1 setting=$2 command=$3 script creds plain cred expected out
  script=$(sed -n "s/^$setting=\/bin\/sh -c '\(.*\)'\$/\1/p" "$unit" | sed 's/\$\$/$/g')
  [ -n "$script" ] || { fail "${unit##*/}: $setting is not a shell that picks the configuration"; return; }
  # "exec PROGRAM ARGS" -> "exec echo PROGRAM ARGS": the command as it would run.
  script=${script/ exec / exec echo }
  creds=$scratch/credentials
  while read -r plain cred expected; do
    rm -rf "$creds"
    mkdir -p "$creds"
    printf '%s' "${plain#_}" >"$creds/vantrel.ini"
    printf '%s' "${cred#_}" >"$creds/vantrel.ini.cred"
    out=$(CREDENTIALS_DIRECTORY=$creds sh -c "$script" 2>&1)
    if [ "$expected" = refused ]; then
      [[ $out == *"both hold a configuration: remove the one not in use" ]] ||
        fail "${unit##*/} $setting with both forms of the configuration: not refused: $out"
    elif [ "$out" != "${command//DIR/$creds}$expected" ]; then
      fail "${unit##*/} $setting (clear text '$plain', encrypted '$cred'): ran $out"
    fi
  done <<'EOF'
[common] absent vantrel.ini
absent [common] vantrel.ini.cred
_ [common] vantrel.ini.cred
absent absent vantrel.ini
[common] _ vantrel.ini
[common] [common] refused
EOF
}

# check_one_manual NAME PIECE...: the compressed page NAME.8 is valid, renders without a
# warning, and shows every PIECE.
check_one_manual() {
  local name=$1 manual out text piece
  shift
  manual=$(find "$root" -path "*/man8/$name.8.gz" -type f | head -n 1)
  [ -n "$manual" ] || { fail "no compressed manual page $name.8"; return; }
  gzip -t "$manual" || fail "the manual page $name.8 is not a valid gzip file"
  zcat "$manual" >"$scratch/$name.8"
  if grep -nE '@[A-Z_]+@' "$scratch/$name.8"; then
    fail "the manual page $name.8 has placeholders left"
  fi
  out=$(groff -man -Tutf8 -wall -z "$scratch/$name.8" 2>&1)
  [ -z "$out" ] || fail "groff warnings in $name.8: $out"
  if have lexgrog; then
    lexgrog "$scratch/$name.8" >/dev/null || fail "lexgrog cannot read the NAME section of $name.8"
  fi
  text=$(groff -man -Tutf8 -P-cbou "$scratch/$name.8" 2>/dev/null)
  for piece in "$@"; do
    grep -qF -- "$piece" <<<"$text" || fail "the manual page $name.8 does not show: $piece"
  done
}

check_manual() {
  have groff || { echo "SKIP: groff not installed"; return $kSkip; }
  # The page must show the log messages byte for byte (without their %s arguments), and
  # cover the sections a reader looks for.
  check_one_manual vantrel '公网IP：' '，没有变化' '，域名记录：' '，刷新成功' '，刷新失败' '腾讯扣扣：' '电子邮箱：' \
    SYNOPSIS OPTIONS 'CONFIGURATION FILE' 'EXIT STATUS' FILES ENVIRONMENT \
    '/vantrel/vantrel.ini' 'systemctl enable --now vantrel' 'journalctl -u vantrel' \
    'systemctl status vantrel' 'applied to 2 of 2 records at' 'address lookup failed at' \
    'WatchdogSec=' 'EnvironmentFile=' '0700' 'vantrelctl check' 'LoadCredentialEncrypted=' \
    'systemd-creds encrypt'
  check_one_manual vantrelctl SYNOPSIS COMMANDS OPTIONS 'EXIT STATUS' ENVIRONMENT FILES \
    'vantrelctl check' '--quiet' '--config=file' '/vantrel/vantrel.ini' 'NO_COLOR' \
    'systemctl restart vantrel' 'vantrel(8)'
}

check_deb() {
  local deb=$1 field out
  have dpkg-deb || { echo "SKIP: dpkg-deb not installed"; return $kSkip; }
  for field in Package Version Architecture Maintainer Section Homepage Depends Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "control field $field is missing"
  done
  [ "$(dpkg-deb -f "$deb" Section)" = net ] || fail "section is not net"
  # dpkg-shlibdeps computed the library dependencies (libcurl's package is libcurl4t64 from
  # Debian 13 on).
  for field in libc6 'libcurl4(t64)?'; do
    dpkg-deb -f "$deb" Depends | grep -qE "(^|[ ,])$field( |,|$)" || fail "Depends lacks $field"
  done
  # A package for the Debian release it was built on, which its version names.
  local version os_id='' os_version=''
  version=$(dpkg-deb -f "$deb" Version)
  if [ -r /etc/os-release ]; then
    os_id=$(. /etc/os-release && echo "${ID:-}")
    os_version=$(. /etc/os-release && echo "${VERSION_ID:-}")
  fi
  if [ "$os_id" = debian ] && [ -n "$os_version" ] && [[ $version != *"~deb$os_version" ]]; then
    fail "version $version does not end in ~deb$os_version (this machine's Debian release)"
  fi

  # Every entry root-owned; only the two programs and directories executable; nothing under /etc.
  dpkg-deb -c "$deb" >"$scratch/listing"
  awk '$2 != "root/root" { print "owner " $2 ": " $6; bad = 1 } END { exit bad }' \
    "$scratch/listing" || fail "entries not owned by root"
  awk '$1 ~ /^-/ && $6 !~ /\/bin\/vantrel(ctl)?$/ && $1 != "-rw-r--r--" { print; bad = 1 }
       $1 ~ /^-/ && $6 ~ /\/bin\/vantrel(ctl)?$/ && $1 != "-rwxr-xr-x" { print; bad = 1 }
       $1 ~ /^d/ && $1 != "drwxr-xr-x" { print; bad = 1 } END { exit bad }' \
    "$scratch/listing" || fail "unexpected modes"
  if grep -qE ' \./etc/' "$scratch/listing"; then fail "the package ships files under /etc"; fi

  # The maintainer scripts never enable or start the service.
  mkdir -p "$scratch/control"
  dpkg-deb -e "$deb" "$scratch/control"
  [ ! -e "$scratch/control/conffiles" ] || fail "the package declares conffiles"
  local starts='(systemctl|deb-systemd-invoke|deb-systemd-helper)[^#]*[[:space:]](enable|start|restart|unmask)([[:space:]]|$)'
  if grep -nE "$starts" \
    "$scratch/control"/post* "$scratch/control"/pre* 2>/dev/null; then
    fail "a maintainer script enables or starts the service"
  fi
  if have shellcheck; then
    shellcheck -s sh "$scratch/control"/postinst "$scratch/control"/prerm "$scratch/control"/postrm ||
      fail "shellcheck on the maintainer scripts"
  fi

  dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; return; }
  # The licence, machine-readable, where Debian looks for it.
  local copyright="$root/usr/share/doc/vantrel/copyright"
  if [ ! -f "$copyright" ]; then
    fail "no /usr/share/doc/vantrel/copyright"
  else
    head -n 1 "$copyright" | grep -qF 'copyright-format/1.0' ||
      fail "the copyright file is not in the machine-readable format"
    grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not name the MIT (Expat) licence"
  fi
  # The programs are built for the architecture that the package declares.
  if have file; then
    local arch machine program
    arch=$(dpkg-deb -f "$deb" Architecture)
    case "$arch" in
      amd64) machine='ELF 64-bit LSB .*, x86-64,' ;;
      arm64) machine='ELF 64-bit LSB .*, ARM aarch64,' ;;
      armhf) machine='ELF 32-bit LSB .*, ARM, EABI5 .*/ld-linux-armhf\.so\.3' ;;
      *) machine= ;;
    esac
    for program in "$(installed_binary)" "$(installed_ctl)"; do
      out=$(file -b "$root$program")
      if [ -z "$machine" ]; then
        echo "note: no machine type known for $arch; $program is: $out"
      elif ! grep -qE "$machine" <<<"$out"; then
        fail "$program is not built for $arch: $out"
      fi
    done
  fi

  # Every library the programs are linked with comes from a package that Depends names: cpack runs
  # dpkg-shlibdeps with --ignore-missing-info, so a library it could not place (a cross build
  # whose root of libraries it did not search) would silently leave the package installable
  # without it.
  if have readelf; then
    local depends soname package
    depends=$(dpkg-deb -f "$deb" Depends)
    while read -r soname; do
      case "$soname" in
        libc.so.6 | libm.so.6 | ld-linux*.so.*) package=libc6 ;;
        libstdc++.so.6) package='libstdc\+\+6' ;;
        libgcc_s.so.1) package=libgcc-s1 ;;
        libcurl.so.4) package='libcurl4(t64)?' ;;
        libre2.so.*) package="libre2-${soname#libre2.so.}(-[a-z0-9]+)?" ;;
        libutf8proc.so.*) package="libutf8proc${soname#libutf8proc.so.}" ;;
        libsystemd.so.0) package=libsystemd0 ;;
        libssl.so.3 | libcrypto.so.3) package='libssl3(t64)?' ;;
        *) fail "a program needs $soname, whose package this check does not know"; continue ;;
      esac
      grep -qE "(^|[ ,])$package( |,|$)" <<<"$depends" ||
        fail "Depends lacks $package for $soname: $depends"
    done < <(for program in "$(installed_binary)" "$(installed_ctl)"; do
      readelf -d "$root$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
    done | sort -u)
  fi

  local changelog top
  changelog=$(find "$root" -path '*/doc/vantrel/changelog.Debian.gz' -type f)
  if [ -z "$changelog" ]; then
    fail "no changelog.Debian.gz"
  else
    top=$(zcat "$changelog" | sed -n '1s/^vantrel (\([^)]*\)).*/\1/p')
    [ "$top" = "$(dpkg-deb -f "$deb" Version)" ] ||
      fail "the changelog's top entry is $top, the package is $(dpkg-deb -f "$deb" Version)"
  fi
}

run_check() {
  local status
  "check_$1" "${@:2}"
  status=$?
  [ "$status" -eq "$kSkip" ] && return $kSkip
  return 0
}

case "${1:-}" in
  tree)
    [ $# -eq 3 ] || { echo "usage: $0 tree BUILD_DIR layout|unit|manual" >&2; exit 2; }
    DESTDIR="$root" "${CMAKE:-cmake}" --install "$2" >"$scratch/install.log" 2>&1 ||
      { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
    case "$3" in
      layout | unit | manual) run_check "$3" || exit $kSkip ;;
      *) echo "unknown check: $3" >&2; exit 2 ;;
    esac
    ;;
  deb)
    [ $# -eq 2 ] || { echo "usage: $0 deb PACKAGE.deb" >&2; exit 2; }
    run_check deb "$2"
    for check in layout unit manual; do run_check "$check"; done
    ;;
  *)
    echo "usage: $0 tree BUILD_DIR layout|unit|manual | deb PACKAGE.deb" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "passed"
