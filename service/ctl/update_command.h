// `vantrelctl update [-c FILE] [--dry-run]`: one update run now, with the daemon's own run code
// (service/updater.h): the same requests, rules and log lines (on standard error). Then one line
// per record on standard output:
//   "home.example.com set to 198.51.100.4 (was 203.0.113.7)"
//   "home.example.com already holds 198.51.100.4"
//   "home.example.com failed: DNSPod -1 登录失败"          (FailureReason, service/update_run.h)
// or "address lookup failed: timed out after 10 s". Under a record whose name has several
// records of its type, none of them chosen by the record section, a second line says which one
// was taken (service/choice_note.h):
//   "www.example.com has 3 A records (lines 电信, 默认, 联通); the first listed, on 电信, was
//    changed; set line = to choose"
// The record's previous value, as the API
// listed it, shows with its printable characters only, at most kMaxShownAddress of them; reasons
// are FailureReason's, printable too. Exit status 0 when every record holds the
// address, 1 otherwise (a failed record, a failed lookup, a configuration the daemon would not
// run with, whose errors `check` words).
//
// When a vantrel service runs on the host and keeps some of the same records (it announced them
// in its runtime directory, service/service_presence.h), a line on standard error says so, and
// a run that may have changed records asks the service to check them at its next run: this
// command may have seen another address (a proxy, another route), and the service's memory of
// what it applied would otherwise hide that until its hourly check.
//
// --dry-run looks up the address and finds every record, says per record
//   "would set home.example.com 203.0.113.7 → 198.51.100.4" or "... already holds ...",
// and sends no change; it exits 1 when a record would change, as `diff` does.
#pragma once

#include <string>

#include "config/config.h"
#include "provider/http/http_exchange.h"
#include "service/ctl/ctl_program.h"
#include "service/logger.h"
#include "service/updater.h"

namespace vantrel {

CtlCommand UpdateCommand();

// The command's run once the configuration is read: through `exchange` to `endpoints`, logging
// to `logger`, reporting to `io`, looking for a service in `service_directory` (none when
// empty). Returns the exit status.
int RunUpdate(const Config& config, HttpExchange& exchange, Logger& logger,
              const Endpoints& endpoints, bool dry_run, CtlIo& io,
              const std::string& service_directory = {});

}  // namespace vantrel
