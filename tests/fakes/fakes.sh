# shellcheck shell=bash
# The fakes program (fake_services) for a bash script that runs a whole vantrel against it:
# started as a coprocess, ready once it has printed its ready line, driven through its control
# commands, and stopped. Every wait is bounded. Source this file, then:
#
#   fakes_start ERR_FILE PROGRAM [OPTION]...
#       Starts PROGRAM (a fake_services) with the options, its standard error appended to
#       ERR_FILE, and waits at most FAKES_READY_SECONDS (default 20) for its ready line. Sets
#       fakes_pid, fakes_echo_port, fakes_api_port and fakes_closed_port (a loopback port with
#       nothing listening, for proxy variables that must lead nowhere). When no ready line
#       comes, stops the program and returns 1 with the reason in fakes_error.
#   fakes_command COMMAND...
#       One control command ("stats", "echo same|changing|chaos", "api healthy|chaos|huge",
#       "idle-close MS"); its answer goes to fakes_answer. Returns 1 when no answer came within
#       FAKES_ANSWER_SECONDS (default 10) or the program has ended.
#   fakes_stat NAME
#       Prints one counter of the answer to "stats" (echo, list, ddns, ddns_applied, modify, ...).
#   fakes_stop
#       Sends "quit", waits at most 5 s for the program to end and kills it after that. Does
#       nothing when none runs: call it from the script's EXIT trap, and before starting anew.
#
# One fakes program at a time (bash keeps one coprocess).
# shellcheck disable=SC2034  # the fakes_ variables are for the script that sources this file

fakes_pid=
fakes_echo_port=
fakes_api_port=
fakes_closed_port=
fakes_answer=
fakes_error=

fakes_start() {
  local err=$1
  shift
  local -a command=("$@")
  fakes_stop
  fakes_error=
  coproc FAKES { exec "${command[@]}" 2>>"$err"; }
  # shellcheck disable=SC2153  # FAKES_PID is set by coproc
  fakes_pid=$FAKES_PID
  # The coprocess's descriptors go as soon as bash finds it ended.
  local from=${FAKES[0]:-} ready=
  if [ -n "$from" ]; then read -t "${FAKES_READY_SECONDS:-20}" -r ready <&"$from" || true; fi
  # "ready echo=<port> api=<port> closed=<port>"
  if [[ $ready =~ ^ready\ echo=([0-9]+)\ api=([0-9]+)\ closed=([0-9]+)$ ]]; then
    fakes_echo_port=${BASH_REMATCH[1]}
    fakes_api_port=${BASH_REMATCH[2]}
    fakes_closed_port=${BASH_REMATCH[3]}
    return 0
  fi
  fakes_error="the fakes did not start: ${ready:-no ready line}; $(tail -n 5 "$err" 2>/dev/null)"
  fakes_stop
  return 1
}

fakes_command() {
  fakes_answer=
  local to=${FAKES[1]:-} from=${FAKES[0]:-}
  # A write to an ended program would end this script (SIGPIPE).
  [ -n "$fakes_pid" ] && [ -n "$to" ] && [ -n "$from" ] && kill -0 "$fakes_pid" 2>/dev/null ||
    return 1
  echo "$*" >&"$to" || return 1
  read -t "${FAKES_ANSWER_SECONDS:-10}" -r fakes_answer <&"$from"
}

fakes_stat() {
  local pair
  fakes_command stats || return 1
  for pair in $fakes_answer; do
    if [ "${pair%%=*}" = "$1" ]; then
      echo "${pair#*=}"
      return 0
    fi
  done
  return 1
}

fakes_stop() {
  [ -n "$fakes_pid" ] || return 0
  local to=${FAKES[1]:-} i
  if [ -n "$to" ] && kill -0 "$fakes_pid" 2>/dev/null; then echo quit >&"$to" || true; fi
  # It ends its hanging connections within a poll slice.
  for ((i = 0; i < 50; i++)); do
    kill -0 "$fakes_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$fakes_pid" 2>/dev/null || true
  wait "$fakes_pid" 2>/dev/null || true
  fakes_pid=
  return 0
}
