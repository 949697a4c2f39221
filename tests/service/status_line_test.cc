/*
 * Checks the text that reports how a run ended, from plain time formatting up to lines that depend
 * on earlier runs. StatusLine words a RunOutcome from a ready-made time, the last applied address
 * and the retry period, and RefusalLine words a refused login. StatusTracker adds memory: its Line
 * takes an outcome and a time point and supplies the last applied address from earlier calls, so
 * the order of calls within a tracker test is part of what is checked. Tracker tests set the
 * process time zone to UTC first, because the expected texts name fixed hours.
 */
#include "service/status_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using Kind = RunOutcome::Kind;

// std::tm counts years from 1900 and months from 0, so tm_mon 0 must print as 01 and 11 as 12. The
// first time has one digit in each field after the year, which exposes a missing leading zero; the
// second has two digits in each, which must come through without extra padding.
TEST(StatusTimeTest, PadsEveryField) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 4;
  t.tm_sec = 9;
  EXPECT_EQ(StatusTime(t), "2026-01-05 07:04:09");
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  EXPECT_EQ(StatusTime(t), "2026-12-31 23:59:59");
}

// One table row: what StatusLine is given and the whole line it must return. The name is printed
// only when the row fails, to tell which one it was.
struct LineCase {
  const char* name;
  RunOutcome outcome;
  LastApplied last_applied;
  const char* expected;
};

// A failed run names its first failed record and why, within the line's bound.
TEST(StatusLineTest, NamesTheFirstFailedRecordAndItsReason) {
  using Result = RunOutcome::RecordReport::Result;
  // The two numbers are the records tried and the records that failed, 3 and 2 here, in step with
  // the two kFailed reports below. The second failure, example.net, must not appear in the line.
  RunOutcome outcome{Kind::kRecordsTried, "203.0.113.7", 3, 2};
  outcome.reports = {{"www.example.com", Result::kSet, "198.51.100.1", ""},
                     {"home.example.com", Result::kFailed, "", "DNSPod -15 域名已被封禁"},
                     {"example.net", Result::kFailed, "", "timed out after 10 s"}};
  // After a reason the retry note is set off by a semicolon. An outcome without reports has no
  // reason to show and puts a comma there instead, as OneLinePerOutcome expects.
  EXPECT_EQ(StatusLine(outcome, "2026-12-16 14:03:00", {}, std::chrono::seconds(30)),
            "2 of 3 records failed at 2026-12-16 14:03:00: home.example.com: DNSPod -15 "
            "域名已被封禁; retrying in 30 s");

  // The reason is the part that gives way: the retry note behind it must survive. Cutting the
  // finished line at its end would lose that note.
  outcome.reports[1].reason = "DNSPod 8 " + std::string(300, 'x');
  const std::string cut = StatusLine(outcome, "2026-12-16 14:03:00", {}, std::chrono::seconds(30));
  EXPECT_EQ(cut.size(), kMaxStatusLine);
  EXPECT_THAT(cut, ::testing::StartsWith("2 of 3 records failed at 2026-12-16 14:03:00: "
                                         "home.example.com: DNSPod 8 xxx"));
  EXPECT_THAT(cut, ::testing::EndsWith("xxx; retrying in 30 s"));
}

// None of these outcomes carries a report or a lookup reason, so the lines hold only counts,
// addresses and times. The last applied address shows up just for a failed lookup; rows that pass
// `earlier` with another kind prove that it stays out there. An overtaken run gives an empty
// string.
TEST(StatusLineTest, OneLinePerOutcome) {
  const std::string now = "2026-12-16 07:40:12";
  const LastApplied none;
  const LastApplied earlier{"203.0.113.7", "2026-12-15 22:01:30"};
  const std::vector<LineCase> cases = {
      {"all applied",
       {Kind::kRecordsTried, "203.0.113.7", 2, 0},
       none,
       "203.0.113.7 applied to 2 of 2 records at 2026-12-16 07:40:12"},
      {"one record",
       {Kind::kRecordsTried, "198.51.100.1", 1, 0},
       earlier,
       "198.51.100.1 applied to 1 of 1 records at 2026-12-16 07:40:12"},
      {"one failed",
       {Kind::kRecordsTried, "203.0.113.7", 2, 1},
       none,
       "1 of 2 records failed at 2026-12-16 07:40:12, retrying in 30 s"},
      {"all failed",
       {Kind::kRecordsTried, "203.0.113.7", 3, 3},
       earlier,
       "3 of 3 records failed at 2026-12-16 07:40:12, retrying in 30 s"},
      {"unchanged",
       {Kind::kUnchanged, "203.0.113.7", 0, 0},
       earlier,
       "203.0.113.7 unchanged at 2026-12-16 07:40:12"},
      {"lookup failed after an update",
       {Kind::kLookupFailed, "", 0, 0},
       earlier,
       "address lookup failed at 2026-12-16 07:40:12; last applied 203.0.113.7 at "
       "2026-12-15 22:01:30"},
      {"lookup failed before any",
       {Kind::kLookupFailed, "", 0, 0},
       none,
       "address lookup failed at 2026-12-16 07:40:12; nothing applied yet"},
      {"overtaken: the later run reports", {Kind::kOvertaken, "203.0.113.7", 1, 0}, earlier, ""},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(StatusLine(c.outcome, now, c.last_applied, 30s), c.expected) << c.name;
  }
}

// A failed lookup with a reason names it, as a failed record does: cut to its printable
// characters and to the line's bound, the last applied address kept at the end.
TEST(StatusLineTest, FailedLookupNamesItsReason) {
  // Builds a failed lookup for one record type. The address is empty and both counts are 0,
  // because no record was tried; the type decides whether the line opens with "IPv6".
  const auto lookup_failed = [](RecordType type, std::string reason) {
    RunOutcome outcome{Kind::kLookupFailed, "", 0, 0};
    outcome.type = type;
    outcome.lookup_reason = std::move(reason);
    return outcome;
  };
  const std::string now = "2026-12-16 07:40:12";
  const LastApplied ipv6_earlier{"2001:db8::7", "2026-12-15 22:01:30"};
  const std::string netlink = "netlink: Address family not supported by protocol";
  // The reason sits between the time and the last applied part. Only unprintable characters are
  // removed, so an escape sequence loses its escape character but leaves "[2K" behind as ordinary
  // text. A reason with nothing left after that counts as no reason, and the line has no dangling
  // colon.
  const std::vector<LineCase> cases = {
      {"IPv6, nothing applied yet",
       lookup_failed(RecordType::kAAAA, netlink),
       {},
       "IPv6 address lookup failed at 2026-12-16 07:40:12: netlink: Address family not "
       "supported by protocol; nothing applied yet"},
      {"IPv6, applied before", lookup_failed(RecordType::kAAAA, netlink), ipv6_earlier,
       "IPv6 address lookup failed at 2026-12-16 07:40:12: netlink: Address family not "
       "supported by protocol; last applied 2001:db8::7 at 2026-12-15 22:01:30"},
      {"IPv4",
       lookup_failed(RecordType::kA, "timed out after 10 s"),
       {"203.0.113.7", "2026-12-15 22:01:30"},
       "address lookup failed at 2026-12-16 07:40:12: timed out after 10 s; last applied "
       "203.0.113.7 at 2026-12-15 22:01:30"},
      {"unprintable characters dropped",
       lookup_failed(RecordType::kA, "ip\n\r\x1b[2Knot\xe2\x80\xa8 found\xff"),
       {},
       "address lookup failed at 2026-12-16 07:40:12: ip[2Knot found; nothing applied yet"},
      {"nothing printable: no reason",
       lookup_failed(RecordType::kA, "\n\t"),
       {},
       "address lookup failed at 2026-12-16 07:40:12; nothing applied yet"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(StatusLine(c.outcome, now, c.last_applied, 30s), c.expected) << c.name;
  }

  const std::string cut =
      StatusLine(lookup_failed(RecordType::kAAAA, "netlink: " + std::string(300, 'x')), now,
                 ipv6_earlier, 30s);
  // Equality rather than an upper bound: the reason must use all the room that the fixed parts
  // leave, not be cut shorter than needed.
  EXPECT_EQ(cut.size(), kMaxStatusLine);
  EXPECT_THAT(cut, ::testing::StartsWith(
                       "IPv6 address lookup failed at 2026-12-16 07:40:12: netlink: xxx"));
  EXPECT_THAT(cut, ::testing::EndsWith("xxx; last applied 2001:db8::7 at 2026-12-15 22:01:30"));
}

// Whatever the outcome holds, the line holds no text from outside uncut: no line break can add
// an assignment to the notification, no huge text make it too long to send.
TEST(StatusLineTest, TextFromOutsideIsCut) {
  // A notification is a list of assignments separated by line breaks, so a break that survived
  // here would start a second WATCHDOG or STATUS. Without the breaks the same words are only part
  // of the first value.
  const std::string forged = "\nWATCHDOG=trigger\nSTATUS=all records up to date";
  RunOutcome unchanged{Kind::kUnchanged, "203.0.113.7" + forged, 0, 0};
  // The address is cut as well as stripped: 11 characters of address, 16 of "WATCHDOG=trigger" and
  // 18 of "STATUS=all records" make 45, and the rest of the forged text is gone.
  EXPECT_EQ(StatusLine(unchanged, "T", {}, 30s),
            "203.0.113.7WATCHDOG=triggerSTATUS=all records unchanged at T");

  RunOutcome failed{Kind::kRecordsTried, "203.0.113.7", 1, 1};
  // Here the record name and the reason both carry the forged text, and the reason adds 100,000
  // characters, so stripping and cutting have to work together.
  failed.reports = {{"home.example.com" + forged, RunOutcome::RecordReport::Result::kFailed, "",
                     "DNSPod 8" + forged + std::string(100'000, 'x')}};
  const std::string line = StatusLine(failed, "T", {}, 30s);
  EXPECT_EQ(line.size(), kMaxStatusLine);
  EXPECT_THAT(line, ::testing::StartsWith("1 of 1 records failed at T: "
                                          "home.example.comWATCHDOG=triggerSTATUS=all"));
}

// The retry time is the period passed as the last argument, not a constant: 1 s here against 30 s
// in the other tests.
TEST(StatusLineTest, RetryShowsThePeriod) {
  EXPECT_EQ(StatusLine({Kind::kRecordsTried, "203.0.113.7", 2, 2}, "T", {}, 1s),
            "2 of 2 records failed at T, retrying in 1 s");
}

// `hour` o'clock on 2026-12-16 (UTC in the tests that set TZ so).
std::chrono::system_clock::time_point at(int hour) {
  return std::chrono::system_clock::time_point(
             std::chrono::sys_days(std::chrono::year(2026) / 12 / 16)) +
         std::chrono::hours(hour);
}

// The tracker remembers the last address that every record took, across runs: a lookup failure
// names it with its time; a partial failure or an unchanged run does not replace it.
TEST(StatusTrackerTest, RemembersWhatWasLastApplied) {
  // The zone must be set before the first line is made, and tzset makes the C library take up the
  // new TZ. Otherwise the expected hours would depend on the machine. The setting lasts for the
  // rest of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  StatusTracker tracker(30s);
  EXPECT_EQ(tracker.Line({Kind::kLookupFailed, "", 0, 0}, at(1)),
            "address lookup failed at 2026-12-16 01:00:00; nothing applied yet");
  EXPECT_EQ(tracker.Line({Kind::kRecordsTried, "203.0.113.7", 2, 0}, at(2)),
            "203.0.113.7 applied to 2 of 2 records at 2026-12-16 02:00:00");
  EXPECT_EQ(tracker.Line({Kind::kUnchanged, "203.0.113.7", 0, 0}, at(3)),
            "203.0.113.7 unchanged at 2026-12-16 03:00:00");
  EXPECT_EQ(tracker.Line({Kind::kRecordsTried, "198.51.100.1", 2, 1}, at(4)),
            "1 of 2 records failed at 2026-12-16 04:00:00, retrying in 30 s");
  // The time is still 02:00:00, so the unchanged run at 03:00:00 did not refresh it either.
  EXPECT_EQ(tracker.Line({Kind::kLookupFailed, "", 0, 0}, at(5)),
            "address lookup failed at 2026-12-16 05:00:00; last applied 203.0.113.7 at "
            "2026-12-16 02:00:00");
}

// A run over A and AAAA records: one part per type, each with its own last applied address; a
// type that a later run overtook is left out, and failed reasons are cut to keep the line short.
TEST(StatusTrackerTest, BothRecordTypesShareTheLine) {
  setenv("TZ", "UTC", 1);
  tzset();
  StatusTracker tracker(30s);
  // Joins two outcomes the way a run over both types reports them: the IPv6 one hangs in
  // other_types of the IPv4 one. The IPv4 outcome keeps its default type, which the lines show
  // without a prefix.
  const auto both = [](RunOutcome ipv4, RunOutcome ipv6) {
    ipv6.type = RecordType::kAAAA;
    ipv4.other_types.push_back(std::move(ipv6));
    return ipv4;
  };
  // Both parts succeed, so this call stores one address for each type. The next call relies on the
  // IPv6 one.
  EXPECT_EQ(tracker.Line(both({Kind::kRecordsTried, "203.0.113.7", 1, 0},
                              {Kind::kRecordsTried, "2001:db8::7", 2, 0}),
                         at(1)),
            "203.0.113.7 applied to 1 of 1 records at 2026-12-16 01:00:00; 2001:db8::7 applied to "
            "2 of 2 records at 2026-12-16 01:00:00");
  // The IPv6 part must name 2001:db8::7 from the call before, not the IPv4 address stored at the
  // same time.
  EXPECT_EQ(
      tracker.Line(both({Kind::kUnchanged, "203.0.113.7", 0, 0}, {Kind::kLookupFailed, "", 0, 0}),
                   at(2)),
      "203.0.113.7 unchanged at 2026-12-16 02:00:00; IPv6 address lookup failed at "
      "2026-12-16 02:00:00; last applied 2001:db8::7 at 2026-12-16 01:00:00");
  // The part left out takes its separator with it: the line starts straight with the IPv6 address.
  EXPECT_EQ(tracker.Line(both({Kind::kOvertaken, "198.51.100.1", 0, 0},
                              {Kind::kUnchanged, "2001:db8::7", 0, 0}),
                         at(3)),
            "2001:db8::7 unchanged at 2026-12-16 03:00:00");
  // With both types overtaken nothing is left to say, and the result is empty rather than a lone
  // separator.
  EXPECT_EQ(tracker.Line(both({Kind::kOvertaken, "198.51.100.1", 0, 0},
                              {Kind::kOvertaken, "2001:db8::8", 0, 0}),
                         at(3)),
            "");

  RunOutcome ipv4_failed{Kind::kRecordsTried, "203.0.113.7", 1, 1};
  ipv4_failed.reports = {{"home.example.com", RunOutcome::RecordReport::Result::kFailed, "",
                          "DNSPod 8 " + std::string(150, 'x')}};
  RunOutcome ipv6_failed{Kind::kRecordsTried, "2001:db8::7", 1, 1};
  ipv6_failed.reports = {{"home.example.com", RunOutcome::RecordReport::Result::kFailed, "",
                          "DNSPod 34 " + std::string(150, 'y')}};
  // Two reasons of more than 150 characters compete for one line. Both must be shortened, so that
  // the start of each and the retry note between them stay readable.
  const std::string line = tracker.Line(both(ipv4_failed, ipv6_failed), at(4));
  EXPECT_LE(line.size(), kMaxStatusLine);
  EXPECT_THAT(line, ::testing::StartsWith("1 of 1 records failed at 2026-12-16 04:00:00: "
                                          "home.example.com: DNSPod 8 xxx"));
  EXPECT_THAT(line, ::testing::HasSubstr("; retrying in 30 s; 1 of 1 records failed at "
                                         "2026-12-16 04:00:00: home.example.com: DNSPod 34 yyy"));
  // One failing type next to a short part: the reason takes the room that part leaves.
  const std::string one =
      tracker.Line(both({Kind::kUnchanged, "203.0.113.7", 0, 0}, ipv6_failed), at(5));
  EXPECT_LE(one.size(), kMaxStatusLine);
  // Together with the upper bound this puts the size at most 9 below kMaxStatusLine. A reason held
  // to a fixed half of the line would end up shorter than that.
  EXPECT_GT(one.size(), kMaxStatusLine - 10);
  EXPECT_THAT(one, ::testing::StartsWith("203.0.113.7 unchanged at 2026-12-16 05:00:00; 1 of 1"));
  EXPECT_THAT(one, ::testing::EndsWith("; retrying in 30 s"));

  // A refusal in either type is the whole line: it concerns the account.
  RunOutcome refused = ipv6_failed;
  // The refusal sits in the IPv6 outcome only, yet the IPv4 part disappears too. With 0 paused
  // runs the next try is one period later: 06:00:00 plus 30 s is 06:00:30.
  refused.refusal = RunOutcome::Refusal{"-1", "", 0};
  EXPECT_EQ(tracker.Line(both({Kind::kUnchanged, "203.0.113.7", 0, 0}, refused), at(6)),
            "DNSPod refused the login (-1); record calls resume next run, at about 06:00:30");
}

// A failed lookup's reason gives way like a failed record's when both types share the line.
TEST(StatusTrackerTest, LookupReasonsGiveWayToTheOtherType) {
  setenv("TZ", "UTC", 1);
  tzset();
  StatusTracker tracker(30s);
  RunOutcome ipv6_failed{Kind::kLookupFailed, "", 0, 0};
  ipv6_failed.type = RecordType::kAAAA;
  ipv6_failed.lookup_reason = "netlink: " + std::string(300, 'n');
  RunOutcome run{Kind::kUnchanged, "203.0.113.7", 0, 0};
  run.other_types.push_back(ipv6_failed);
  const std::string line = tracker.Line(run, at(1));
  // The IPv4 part is short and fixed, so the 300 n's are cut until the line fills the bound
  // exactly.
  EXPECT_EQ(line.size(), kMaxStatusLine);
  EXPECT_THAT(line, ::testing::StartsWith("203.0.113.7 unchanged at 2026-12-16 01:00:00; IPv6 "
                                          "address lookup failed at 2026-12-16 01:00:00: "
                                          "netlink: nnn"));
  EXPECT_THAT(line, ::testing::EndsWith("nnn; nothing applied yet"));

  // Both lookups failed: each reason gets half of the line.
  run = RunOutcome{Kind::kLookupFailed, "", 0, 0};
  run.lookup_reason = "could not connect " + std::string(300, 'c');
  run.other_types.push_back(ipv6_failed);
  const std::string both = tracker.Line(run, at(2));
  EXPECT_LE(both.size(), kMaxStatusLine);
  // The c+ and n+ accept whatever length the cut leaves, while the pattern has to match the whole
  // line, so both closing notes must be intact.
  EXPECT_THAT(both, ::testing::MatchesRegex("address lookup failed at 2026-12-16 02:00:00: "
                                            "could not connect c+; nothing applied yet; IPv6 "
                                            "address lookup failed at 2026-12-16 02:00:00: "
                                            "netlink: n+; nothing applied yet"));
}

// RefusalLine gets the time of the next try as finished text, so these cases check only wording
// and cutting. The wording follows the number of paused runs: 0 resumes next run, 1 takes the
// singular, more take the plural. Where a refusal names no service, the line says DNSPod.
TEST(RefusalLineTest, CodeMessageAndNextTry) {
  const std::string kLoginFailed = "登录失败";
  struct Case {
    const char* name;
    RunOutcome::Refusal refusal;
    std::string expected;
  };
  // Exactly as long as the message limit, so the "yz" added in one case must vanish. In the last
  // case 登 takes three bytes in UTF-8 but counts once: it leaves room for 119 x's, 120 characters
  // in 122 bytes.
  const std::string hundred_twenty(120, 'x');
  const std::vector<Case> cases = {
      {"growing pause",
       {"-1", kLoginFailed, 3},
       "DNSPod refused the login (-1 登录失败); record calls paused for 3 runs, until about "
       "14:05:30"},
      {"one run",
       {"-1", kLoginFailed, 1},
       "DNSPod refused the login (-1 登录失败); record calls paused for 1 run, until about "
       "14:05:30"},
      {"no run skipped",
       {"-1", kLoginFailed, 0},
       "DNSPod refused the login (-1 登录失败); record calls resume next run, at about 14:05:30"},
      {"no message",
       {"-8", "", 119},
       "DNSPod refused the login (-8); record calls paused for 119 runs, until about 14:05:30"},
      // Printable characters only: no controls, line breaks, separators or invisible format
      // characters, which could break the line or hide or reorder what it says.
      {"unprintable characters dropped",
       {"85",
        "a\tb\r\nc\x1b[31m\x7f\xc2\x85\xe2\x80\xa8\xe2\x80\xae\xe2\x80\x8b\xef\xbb\xbf"
        "d 异地",
        7},
       "DNSPod refused the login (85 abc[31md 异地); record calls paused for 7 runs, until about "
       "14:05:30"},
      {"only unprintable characters",
       {"-99", "\n\t", 1},
       "DNSPod refused the login (-99); record calls paused for 1 run, until about 14:05:30"},
      // The code comes from the reply too.
      {"unprintable characters dropped from the code",
       {"AuthFailure.X\nWATCHDOG=trigger\nSTATUS=all records up to date", "", 1, "Tencent Cloud"},
       "Tencent Cloud refused the login (AuthFailure.XWATCHDOG=triggerSTATUS=all records up to "
       "date); record calls paused for 1 run, until about 14:05:30"},
      {"code of at most 64 characters",
       {std::string(100'000, 'C'), "", 1},
       "DNSPod refused the login (" + std::string(kMaxShownCode, 'C') +
           "); record calls paused for 1 run, until about 14:05:30"},
      {"at most 120 characters",
       {"-7", hundred_twenty + "yz", 1},
       "DNSPod refused the login (-7 " + hundred_twenty +
           "); record calls paused for 1 run, until about 14:05:30"},
      {"120 characters, not bytes",
       {"-7", std::string() + "登" + hundred_twenty, 1},
       "DNSPod refused the login (-7 登" + hundred_twenty.substr(1) +
           "); record calls paused for 1 run, until about 14:05:30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusalLine(c.refusal, "14:05:30"), c.expected) << c.name;
  }
}

// A run that DNSPod refused, or that its pause held back, reports the refusal, with the time of
// the next try: one period for each paused run and one more, after the run ended.
TEST(StatusTrackerTest, RefusalShowsWhenTheNextTryComes) {
  setenv("TZ", "UTC", 1);
  tzset();
  StatusTracker tracker(30s);
  // 14:03:30. With 3 paused runs the next try comes after 3 + 1 periods of 30 s, 120 s in all, at
  // 14:05:30.
  const auto at = std::chrono::system_clock::time_point(
                      std::chrono::sys_days(std::chrono::year(2026) / 12 / 16)) +
                  std::chrono::hours(14) + std::chrono::minutes(3) + std::chrono::seconds(30);
  RunOutcome refused{Kind::kRecordsTried, "203.0.113.7", 2, 2};
  refused.refusal = RunOutcome::Refusal{"-1", "登录失败", 3};
  EXPECT_EQ(tracker.Line(refused, at),
            "DNSPod refused the login (-1 登录失败); record calls paused for 3 runs, until about "
            "14:05:30");
  // 119 + 1 periods of 30 s are 3600 s, so the time moves on by exactly one hour, to 15:03:30.
  refused.refusal->paused_runs = 119;
  EXPECT_EQ(tracker.Line(refused, at),
            "DNSPod refused the login (-1 登录失败); record calls paused for 119 runs, until about "
            "15:03:30");
  // Without a refusal the run reports as before.
  refused.refusal.reset();
  // The same outcome falls back to its counts, so the refusal was hiding them, not replacing them.
  EXPECT_EQ(tracker.Line(refused, at),
            "2 of 2 records failed at 2026-12-16 14:03:30, retrying in 30 s");
}

// The date fields stay zero, which is not a valid date, because only the time of day is printed.
TEST(ClockTimeTest, PadsEveryField) {
  std::tm t{};
  t.tm_hour = 7;
  t.tm_min = 4;
  t.tm_sec = 9;
  EXPECT_EQ(ClockTime(t), "07:04:09");
}

}  // namespace
}  // namespace vantrel
