// The configuration check: what is wrong with a configuration file, and where, in the words of
// a compiler's diagnostics. It never touches the network.
//
// The file is read with the daemon's own reader and judged by the daemon's own rules: the text
// goes through IniDocument (ini/ini_document.h), line by line through ReadIniLine
// (ini/ini_line.h), and what counts is what ConfigFromDocument (config/config.h) makes of it.
// So the check cannot disagree with the daemon about what counts; everything else it says
// explains why something does not count, or points at what is likely not what the writer meant.
//
// Errors: the daemon would do nothing with this file (it cannot be read, there is no login, an
// API key of other characters than letters and digits among them, or no record counts), or with
// a value written on purpose (a record type other than A and AAAA, a choice of record that
// config/record_choice.h cannot use, an ipv6_interface or ipv4_interface that cannot name an
// interface, an echo URL that is not HTTPS, an ipv6_host that is no interface identifier or stands
// in an A record's section). Warnings: the daemon runs, but part of the file is ignored or looks
// wrong (case slips, misspelt keys with the nearest known key, a byte-order mark, sections that
// look like records but are not, record sections skipped for a missing key, repeated keys, values
// that end in what looks like a comment, an ID or token of the wrong shape, a line's name and id in
// each other's keys, an interface or echo list that no record's lookup uses, a file or folder open
// to others). The keys that the check knows are one table (config/check/known_keys.h).
//
// No message ever holds the token or the secret key: at most their length and first four
// characters; nor any value of [common] longer than an ID, which may be a secret pasted into the
// wrong key (ShownValue). Text quoted from the file is made printable
// (config/shown_text.h).
//
// Pure functions apart from reading the file and its access rights; safe to call from any thread.
//
// The folder, one job a file: config_check.cc runs the rules, in order, over the file as
// seen_file.h walks it; the rules are line_rules.h (a byte-order mark, lines the reader skips),
// key_rules.h (the keys of any section), common_rules.h ([common] and the login),
// record_rules.h (the record sections and the sections meant as ones) and file_access.h;
// findings.h gathers and orders what they find, message_parts.h is the words they share, and
// report_text.h prints the report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct CheckFinding {
  enum class Severity { kError, kWarning };
  Severity severity = Severity::kError;
  // The line of the file it concerns, counted from 1; 0 when it concerns the file as a whole.
  int line = 0;
  // One line of text, without the file name, the line number and the severity.
  std::string message;
};

struct CheckReport {
  // Ordered by line; the findings about the whole file come last.
  std::vector<CheckFinding> findings;
  // The records that count, in the daemon's order, named as its log lines name them
  // ("home.example.com", "@.example.net"), an AAAA record with its type after the name
  // ("home.example.com (AAAA)"), a chosen line or id likewise ("www.example.com (line 电信)",
  // "(AAAA, record 7)"). An A record and an AAAA record of one name are two records.
  std::vector<std::string> records;

  bool HasErrors() const;
};

// Checks `text` as the content of a configuration file.
CheckReport CheckConfigText(std::string_view text);

// Reads the file at `path` as the daemon does and checks its content, then the access rights of
// the file and of its folder (the folder named in `path`). A file that cannot be read is a
// single error that carries the platform's reason ("No such file or directory", "Permission
// denied").
CheckReport CheckConfigFile(const std::string& path);

// One finding in the style of a compiler: "FILE:LINE: error: MESSAGE" ("FILE: warning: ..."
// when it concerns the whole file), without a newline. With `colour`, the location is bold and
// the severity red (error) or magenta (warning), with ANSI escape sequences.
std::string FindingText(std::string_view file, const CheckFinding& finding, bool colour);

// The line that says what counts: "FILE: 2 records: home.example.com, home.example.com (AAAA)".
std::string RecordsText(std::string_view file, const std::vector<std::string>& records);

}  // namespace vantrel
