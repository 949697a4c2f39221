// The update run: the unit of work that the schedule starts at start-up and every 30 seconds.
// It asks for the public address, and when it differs from the last one that was applied, or
// a check of the records is due (service/record_recheck.h), has the record API
// (provider/record_api.h) update every configured record that differs, logging one line per
// record.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "config/config.h"
#include "provider/record_api.h"
#include "service/logger.h"
#include "service/record_api_pause.h"
#include "service/record_recheck.h"
#include "service/run_order.h"
#include "service/run_outcome.h"
#include "service/run_progress.h"
#include "support/error.h"

namespace vantrel {

// The address with which every record of the last run that reached the records succeeded;
// empty when that run did not succeed for every record, and while a run is changing records.
// Reads and writes take the lock for that access only.
class LastPublicNetworkIp {
 public:
  std::string Get() const;
  void Set(std::string ip);

 private:
  mutable std::mutex mutex_;
  std::string ip_;
};

// What one run talks to besides the record API. The program's come from its Updater
// (service/updater.h), shared by all its runs.
struct UpdateRunContext {
  std::function<Result<std::string>()> lookup_public_ip;
  LastPublicNetworkIp* last_public_network_ip;
  RunOrder* run_order;
  Logger* logger;
  RecordApiPause* record_api_pause;
  // Told when a run holds the record phase, when it is done with each record there, and when it
  // ends (unless the record phase turned it away), for the watchdog; may be null.
  RunProgress* progress = nullptr;
  // A run that only looks: it finds every record and reports what it would change, but sends
  // no change, logs no line and remembers no address.
  bool dry_run = false;
  // For the AAAA records, what lookup_public_ip and last_public_network_ip are for the A
  // records: the public IPv6 address (canonical text), and the one last applied to every AAAA
  // record. Needed only when the configuration has AAAA records.
  std::function<Result<std::string>()> lookup_public_ipv6{};
  LastPublicNetworkIp* last_public_network_ipv6 = nullptr;
  // When a run whose address is the remembered one still lists the records, to put back any
  // that was changed behind vantrel's back (the program's: hourly by default); null: never.
  RecordRecheck* recheck = nullptr;
};

// How a record is named to people: "home.example.com", and "example.com" for the prefix "@".
std::string RecordName(const DomainConfig& record);

// Why a record failed, worded for people (vantrelctl and the status line), never holding more
// than printable characters: "<API> <code> <message>" for an answer of the record API
// ("DNSPod -1 登录失败"), DescribeExchangeFailure for an exchange that failed, otherwise the
// error's own text ("record not found: no A record named ..."). Messages are cut to
// kMaxDescribedText characters.
std::string FailureReason(const Error& error, std::string_view api_name);

// The log messages, byte for byte.
inline constexpr char kUnchangedMessage[] = "公网IP：%s，没有变化\n";
inline constexpr char kRefreshedMessage[] = "公网IP：%s，域名记录：%s.%s，刷新成功\n";
inline constexpr char kFailedMessage[] = "公网IP：%s，域名记录：%s.%s，刷新失败\n";

// One run against `context`, `records` and the records of `config`. The records of each type
// (A, AAAA) go through the steps below on their own: their own lookup (lookup_public_ip for A,
// lookup_public_ipv6 for AAAA), their own remembered address, their own "unchanged" line and
// overtaking; the lookup of a type runs only when records of that type are configured (A's also
// when there are no records at all), and a type whose lookup fails ends without a word while the
// other goes on. The record phase is one for the whole run, A records before AAAA records; the
// address compares with an AAAA record's value as an address, not as text. What is said below
// of "the address" and "the memory" is said of each type's.
//  1. re-reads the local time zone, so that the log follows a change of the system's zone;
//  2. takes its ticket from context.run_order and asks context.lookup_public_ip for the address;
//     on failure the run ends without a word; otherwise it reports the address to run_order;
//  3. when the address equals the remembered one and context.recheck says no check is due, logs
//     kUnchangedMessage and ends;
//  4. otherwise enters the record phase (one run at a time, at most one waiting; a run turned
//     away ends as overtaken). Once in, it compares the remembered address and asks
//     context.recheck again (the run before may have just applied this address, or checked the
//     records: kUnchangedMessage, no request), then clears the memory, so that no run concludes
//     "unchanged" from it while records change. A run that came in with the remembered address
//     is a check: it goes through step 5 as any run does but logs no line for a record that
//     already holds its address, and when that is every record, logs kUnchangedMessage instead
//     (its outcome is then kUnchanged);
//  5. for every record of config.DomainList in order (duplicates too), has `records` find the
//     record of its type named by its prefix (on the line, or of the id, that the record section
//     chooses) and, only when its value differs, set it to the record's address: the address, or
//     for a record with DomainConfig::Ipv6Host its host's address on the address's network
//     (HostAddress; the memory stays the address itself); a check compares each record with its
//     own address. Logs kRefreshedMessage or kFailedMessage for each with the record's address,
//     never an error's text. A record that
//     context.record_api_pause keeps from the API (the API refused the account, in this run or
//     before it) is logged as failed without a request, and a refusal starts or lengthens the
//     pause; a run that the API answered otherwise ends the pause's sequence;
//  6. remembers the address when every record succeeded (and tells context.recheck, so the
//     next check comes an interval later) and leaves the memory empty otherwise, so a record
//     that failed is tried again by the next run. A pause begins only in a run
//     that cleared the memory and failed a record, so the runs it holds back find the memory
//     empty and log their records as failed rather than "unchanged".
// Before each record, and before each change request once the record's list has come, the run
// checks whether it has been overtaken (a run that started later looked up another address); if
// so it ends there, with no further request, log line or memory write.
// Returns what the run did, for the service's status line (nothing of it is logged).
// Any number of runs may overlap. REQUIRES: every member of `context` is set (the IPv6 ones when
// there are AAAA records).
RunOutcome UpdateDnspodDdnsRecord(const UpdateRunContext& context, RecordApi& records,
                                  const Config& config);

}  // namespace vantrel
