/*
 * Prints the soak's setting and figures to standard output and turns the same figures into a list
 * of failures. The setting is printed before the runs begin; the other functions read the counters
 * after the last run has ended, so the numbers they show and judge agree. The printing functions
 * decide nothing: a figure affects the result only through Verdict, which reads the raw values and
 * not the text.
 */
#include "bench/soak_report.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace vantrel::soak {
namespace {

// Takes KiB, the unit of the VmRSS and VmHWM figures: 1536 becomes "1.5 MiB".
std::string mib(long long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
  return text;
}

}  // namespace

void PrintSetting(const Options& options, const Config& config, const std::string& echo_url,
                  const std::string& api_base) {
  std::cout << "vantrel soak: " << options.runs << " runs, one every " << options.period_ms
            << " ms, started by RunSchedule through StartDetached\n"
            << "HTTP exchange timeout " << options.timeout_ms
            << " ms (shortened from 10 s so that hung exchanges end quickly)\n"
            << "fakes (loopback TLS, the fake_services program, chaos mode, seed " << options.seed
            << "): echo " << echo_url << ", record API " << api_base << "\n"
            << "records:";
  for (std::size_t i = 0; i < config.DomainList.size(); ++i) {
    const DomainConfig& record = config.DomainList[i];
    std::cout << (i == 0 ? " " : ", ") << record.Prefix << "." << record.Domain;
  }
  // Flushed so that the setting can be seen while the runs are still going, even when the output
  // is a buffered pipe or file.
  std::cout << "\n" << std::flush;
}

void PrintRunFigures(const Figures& figures, const std::map<std::string, long long>& fake) {
  // A count the fakes did not send shows as -1, which keeps it apart from a fault that came 0
  // times.
  const auto stat = [&fake](const char* key) {
    const auto found = fake.find(key);
    return found == fake.end() ? -1 : found->second;
  };
  const Figures& f = figures;
  std::cout << "runs: started " << f.started << ", finished " << f.finished
            << ", not started (no thread) " << f.not_started << "; at most " << f.peak_in_flight
            << " in flight at once\n"
            << "runs by outcome: no address " << f.exchanges.lookup_failures << ", unchanged "
            << f.unchanged_runs << ", went to the records " << f.tried_runs
            << ", overtaken by a later run " << f.overtaken_runs << "\n"
            << "log lines: unchanged " << f.lines.unchanged << ", refreshed " << f.lines.refreshed
            << ", failed " << f.lines.failed << ", malformed " << f.lines.malformed << "\n"
            << "fake echo: " << stat("echo") << " requests on " << stat("echo_connections")
            << " connections, address changed " << stat("echo_changes")
            << " times; faults: garbage " << stat("echo_garbage") << ", 5xx " << stat("echo_5xx")
            << ", hang " << stat("echo_hangs") << ", dropped " << stat("echo_drops") << "\n"
            << "fake record API: " << stat("api_connections") << " connections, Record.List "
            << stat("list") << ", Record.Ddns " << stat("ddns") << " (" << stat("ddns_applied")
            << " changed a record); faults: 5xx " << stat("api_5xx") << ", failing status "
            << stat("api_bad_status") << ", garbage " << stat("api_garbage") << ", hang "
            << stat("api_hangs") << ", dropped " << stat("api_drops") << ", too slow "
            << stat("api_slow") << "\n"
            << "run duration: median " << f.durations.Quantile(0.5) << " ms, 90% within "
            << f.durations.Quantile(0.9) << " ms, 99% within " << f.durations.Quantile(0.99)
            << " ms, longest " << f.durations.Quantile(1.0) << " ms\n"
            << "most frequent address lookup errors:\n"
            << f.exchanges.lookup_errors.Top(5) << "most frequent record API exchange errors:\n"
            << f.exchanges.post_errors.Top(5)
            << "threads between runs (a run thread waiting for the next not counted): baseline "
            << f.baseline_threads << "; sampled after each of " << f.segments
            << " segments with no run in flight: min " << f.threads_min << ", max " << f.threads_max
            << " (" << f.threads_off << " samples off the baseline)\n"
            << "open descriptors: start " << f.fds_start << ", middle " << f.fds_mid << ", end "
            << f.fds_end << "\n";
}

void PrintResourceFigures(const Options& options, const Figures& figures,
                          const MemoryFigures& memory, const LeakFigure& leaks,
                          std::chrono::steady_clock::time_point began) {
  // The same tenth as in MemoryOf, used here only to print the run ranges of the two medians. Both
  // must change together, or the text would name the wrong samples. For 10,000 runs it prints
  // 4001-5000 and 9001-10000.
  const long long tenth = std::max<long long>(options.runs / 10, 1);
  char growth_text[32];
  // The plus flag prints a sign for growth too, so 3.25 KiB-level changes aside, a rise reads
  // "+5.0%" and a fall "-5.0%".
  std::snprintf(growth_text, sizeof growth_text, "%+.1f%%", memory.growth);
  std::cout << "resident memory (VmRSS): start " << mib(figures.rss_start) << ", after "
            << (figures.rss_samples.empty() ? 0 : figures.rss_samples.front().first) << " runs "
            << mib(memory.first) << ", middle " << mib(memory.mid) << ", end " << mib(memory.end)
            << " (" << growth_text
            << "; middle and end are medians of the samples taken after runs "
            << options.runs / 2 - tenth + 1 << "-" << options.runs / 2 << " and "
            << options.runs - tenth + 1 << "-" << options.runs << "); peak (VmHWM) "
            << mib(figures.hwm_end) << "\n";
  if (!kMemoryJudged) {
    std::cout << "  (not judged here: the sanitizer runtime keeps a few KiB for every thread ever "
                 "started, and runs keep starting new ones; the soak built without sanitizers "
                 "judges it)\n";
  }
  // The count is printed only when the check was proven live; otherwise the note stands alone, so
  // that a count of 0 is not mistaken for a result.
  if (leaks.measured) {
    std::cout << "leaked allocations: " << leaks.allocations << " (" << leaks.bytes << " bytes; "
              << leaks.note << ")\n";
  } else {
    std::cout << "leaked allocations: " << leaks.note << "\n";
  }
  if (!leaks.report.empty()) std::cout << "---- LeakSanitizer report ----\n" << leaks.report;
  // Covers all threads of this process, including those already ended, but not the fakes, which
  // run as a child process.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  char cpu_text[128];
  std::snprintf(cpu_text, sizeof cpu_text, "CPU time (this process): user %.1f s, system %.1f s\n",
                seconds(usage.ru_utime), seconds(usage.ru_stime));
  std::cout << cpu_text << "elapsed: "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                began)
                   .count()
            << " s\n";
}

// Collects every failure instead of stopping at the first, so one soak shows all that went wrong.
// The order of the tests is the order in which the reasons are printed.
std::vector<std::string> Verdict(const Options& options, const Figures& figures, long long records,
                                 const MemoryFigures& memory, const LeakFigure& leaks) {
  std::vector<std::string> failures;
  const LineCounts& lines = figures.lines;
  const long long record_lines = lines.refreshed + lines.failed;
  // A run counts as started before its thread is asked for, and as finished only at its end. One
  // that got no thread therefore fails here as well as in the next test.
  if (figures.started != options.runs || figures.finished != figures.started) {
    failures.push_back("runs lost");
  }
  if (figures.not_started > 0) failures.push_back("runs not started");
  if (lines.malformed > 0) failures.push_back("malformed log lines");
  // Every run is of one kind; each line is one the runs say they logged, and a run that went
  // to the records logged one line per record.
  if (figures.exchanges.lookup_failures + figures.unchanged_runs + figures.tried_runs +
              figures.overtaken_runs !=
          figures.finished ||
      lines.unchanged != figures.unchanged_runs ||
      record_lines != figures.tried_lines + figures.overtaken_lines ||
      figures.tried_lines != figures.tried_runs * records) {
    // Example with 2 records and 10 runs: 1 without an address, 6 unchanged, 2 that tried the
    // records and 1 overtaken after its first record. That needs 6 unchanged lines and 2 * 2 + 1 =
    // 5 record lines. Overtaken runs have no fixed number of lines, so theirs enter only the
    // total.
    failures.push_back("log lines do not add up to the runs");
  }
  // Counts samples that differ in either direction: fewer threads than the baseline fail as well
  // as more.
  if (figures.threads_off > 0) failures.push_back("threads did not return to the baseline");
  // Without a usable middle figure the growth is set to 0 and would pass, so the middle is tested
  // by itself. From a middle of 10,240 KiB, an end of up to 12,288 KiB passes; shrinking always
  // does.
  if (kMemoryJudged && (memory.mid <= 0 || memory.growth > 20.0)) {
    failures.push_back("resident memory grew");
  }
  // Compared with the middle and not the start, so descriptors opened once during the first half
  // do not count as growth. An end up to 16 above the middle is accepted.
  if (figures.fds_end > figures.fds_mid + 16) failures.push_back("open descriptors grew");
  // A missing measurement fails only in a build that has LeakSanitizer; elsewhere it is expected.
  if (kLeaksMeasurable && !leaks.measured) failures.push_back("leaks not measured");
  // Tested even when the figure is not marked as measured: a report without the planted allocation
  // may still have listed others, and then both reasons appear.
  if (leaks.allocations > 0) failures.push_back("leaked allocations");
  return failures;
}

}  // namespace vantrel::soak
