#include "service/logger.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "service/fd_output.h"
#include "support/local_time.h"

namespace vantrel {

void StandardErrorSink(std::string_view line) {
  // A log line that cannot be written has nowhere else to go.
  (void)WriteAll(STDERR_FILENO, line);
}

std::chrono::system_clock::time_point SystemTime() { return std::chrono::system_clock::now(); }

Logger::Logger(Sink sink, Clock clock) : sink_(std::move(sink)), clock_(std::move(clock)) {}

void Logger::Log(std::string_view message) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The time is taken under the lock so that the lines' times never go backwards.
  const std::time_t now = std::chrono::system_clock::to_time_t(clock_());
  std::string line = Prefix(LocalTime(now));
  line.append(message);
  if (message.empty() || message.back() != '\n') line.push_back('\n');
  sink_(line);
}

std::string Logger::Prefix(const std::tm& t) {
  char buffer[128];
  const int n =
      std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900,
                    t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  std::size_t pos = 0;
  while (pos < format.size()) {
    const std::size_t mark = format.find("%s", pos);
    if (mark == std::string_view::npos || next == args.end()) break;
    out.append(format.substr(pos, mark - pos));
    out.append(*next++);
    pos = mark + 2;
  }
  out.append(format.substr(pos));
  return out;
}

}  // namespace vantrel
