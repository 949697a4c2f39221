// Logger: one line per entry on standard error, each prefixed with the local date and time
// ("2026/12/16 03:33:54 ", always 20 bytes). Prefix, message and newline go out in one write
// under the logger's lock, so lines of concurrent runs never mix.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

namespace vantrel {

class Logger {
 public:
  // Receives one whole line per call, under the logger's lock.
  using Sink = std::function<void(std::string_view line)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Lines go to `sink` (StandardErrorSink in the programs) stamped with the time `clock` gives
  // (SystemTime in the programs).
  Logger(Sink sink, Clock clock);

  // Logs `message`, adding a newline only when it does not already end in one.
  void Log(std::string_view message);

  // "YYYY/MM/DD HH:MM:SS " for the broken-down local time `t`.
  static std::string Prefix(const std::tm& t);

 private:
  std::mutex mutex_;
  Sink sink_;
  Clock clock_;
};

// Writes each line to standard error (fd 2: one write(2) per line, continued after a partial
// write); a line that cannot be written is dropped.
void StandardErrorSink(std::string_view line);

// The system clock's time now.
std::chrono::system_clock::time_point SystemTime();

// `format` with each "%s" replaced, in order, by the next argument; the arguments are inserted
// as they are. A "%s" left without an argument stays as written; extra arguments are ignored.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace vantrel
