#include "service/logger.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/fd_output.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

// Sets TZ for one test and puts the old value back afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

std::tm BrokenDown(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(LoggerTest, PrefixIsZeroPaddedAndTwentyBytes) {
  struct Case {
    std::tm time;
    std::string expected;
  };
  const Case cases[] = {
      {BrokenDown(2026, 12, 16, 3, 33, 54), "2026/12/16 03:33:54 "},
      {BrokenDown(2024, 1, 2, 0, 0, 0), "2024/01/02 00:00:00 "},
      {BrokenDown(2023, 10, 31, 23, 59, 59), "2023/10/31 23:59:59 "},
      {BrokenDown(2016, 12, 31, 23, 59, 60), "2016/12/31 23:59:60 "},  // leap second
      {BrokenDown(999, 9, 9, 9, 9, 9), "0999/09/09 09:09:09 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string prefix = Logger::Prefix(c.time);
    EXPECT_EQ(prefix, c.expected);
    EXPECT_THAT(prefix, SizeIs(20));
  }
}

// A logger whose lines are collected, at a fixed instant.
struct Captured {
  std::vector<std::string> lines;
  Logger logger;

  explicit Captured(std::time_t at)
      : logger([this](std::string_view line) { lines.emplace_back(line); },
               [at] { return std::chrono::system_clock::from_time_t(at); }) {}
};

TEST(LoggerTest, PrefixShowsLocalTime) {
  // 2021-03-04 05:06:07 UTC.
  const std::time_t at = 1614834367;
  struct Case {
    const char* tz;
    std::string expected;
  };
  const Case cases[] = {
      {"UTC0", "2021/03/04 05:06:07 x\n"},
      {"CST-8", "2021/03/04 13:06:07 x\n"},
      {"EST5", "2021/03/04 00:06:07 x\n"},
      {"HST10", "2021/03/03 19:06:07 x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTimeZone zone(c.tz);
    Captured captured(at);
    captured.logger.Log("x");
    EXPECT_THAT(captured.lines, ElementsAre(c.expected));
  }
}

TEST(LoggerTest, AddsNewlineOnlyWhenMissingInOneSinkCallPerLine) {
  ScopedTimeZone zone("UTC0");
  const std::string prefix = "2021/03/04 05:06:07 ";
  struct Case {
    std::string message;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", prefix + "abc\n"},
      {"abc\n", prefix + "abc\n"},
      {"", prefix + "\n"},
      {"\n", prefix + "\n"},
      {"a\n\n", prefix + "a\n\n"},
      {"a\r", prefix + "a\r\n"},
      {"a\nb", prefix + "a\nb\n"},
      {"公网IP：1.2.3.4，没有变化\n", prefix + "公网IP：1.2.3.4，没有变化\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Captured captured(1614834367);
    captured.logger.Log(c.message);
    EXPECT_THAT(captured.lines, ElementsAre(c.expected));
  }
}

TEST(FormatMessageTest, ReplacesEachPlaceholderInOrder) {
  struct Case {
    std::string format;
    std::vector<std::string_view> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"%s.%s", {"www", "example.com"}, "www.example.com"},
      {"no placeholder", {}, "no placeholder"},
      {"", {}, ""},
      {"%s%s%s", {"a", "", "c"}, "ac"},
      // Arguments go in as they are, never expanded again.
      {"[%s][%s]", {"%s", "x"}, "[%s][x]"},
      {"%d %", {"x"}, "%d %"},
      // Missing arguments leave their placeholders; extra ones are ignored.
      {"%s and %s", {"one"}, "one and %s"},
      {"%s", {"a", "b"}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string formatted;
    switch (c.args.size()) {
      case 0:
        formatted = FormatMessage(c.format, {});
        break;
      case 1:
        formatted = FormatMessage(c.format, {c.args[0]});
        break;
      case 2:
        formatted = FormatMessage(c.format, {c.args[0], c.args[1]});
        break;
      default:
        formatted = FormatMessage(c.format, {c.args[0], c.args[1], c.args[2]});
    }
    EXPECT_EQ(formatted, c.expected);
  }
}

// Reads everything from `fd` until end of file, on its own thread.
class PipeDrain {
 public:
  explicit PipeDrain(int fd)
      : thread_([this, fd] {
          char buffer[4096];
          for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            data_.append(buffer, static_cast<std::size_t>(n));
          }
        }) {}
  // Call once the write end is closed.
  std::string Finish() {
    thread_.join();
    return data_;
  }

 private:
  std::string data_;
  std::thread thread_;
};

TEST(WriteAllTest, WritesEverythingThroughPartialWrites) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  // Much more than a pipe holds, so the writes come back partial or block.
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  PipeDrain drain(fds[0]);
  const Error error = WriteAll(fds[1], data);
  close(fds[1]);
  EXPECT_TRUE(error.ok());
  EXPECT_EQ(drain.Finish(), data);
  close(fds[0]);
}

TEST(WriteAllTest, ReportsTheFailedWrite) {
  const Error error = WriteAll(-1, "x");
  ASSERT_FALSE(error.ok());
  EXPECT_FALSE(error.Message().empty());
}

// Lines look like "<prefix>thread T line L <filler>\n" and each must arrive whole.
const std::regex kPrefixShape(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
constexpr int kThreads = 8;
constexpr int kLinesPerThread = 200;

std::string LineBody(int thread, int line) {
  // Lengths vary, some beyond what one pipe write keeps together.
  return "thread " + std::to_string(thread) + " line " + std::to_string(line) + " " +
         std::string(static_cast<std::size_t>((line * 37 + thread * 11) % 700 +
                                              (line % 50 == 0 ? 5000 : 0)),
                     'x');
}

void LogFromManyThreads(Logger& logger) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&logger, t] {
      for (int l = 0; l < kLinesPerThread; ++l) logger.Log(LineBody(t, l));
    });
  }
  for (std::thread& thread : threads) thread.join();
}

void ExpectEveryLineWhole(const std::string& output) {
  std::set<std::pair<int, int>> seen;
  std::size_t begin = 0;
  while (begin < output.size()) {
    const std::size_t end = output.find('\n', begin);
    ASSERT_NE(end, std::string::npos) << "unterminated tail";
    const std::string line = output.substr(begin, end + 1 - begin);
    ASSERT_GT(line.size(), 20u);
    ASSERT_TRUE(std::regex_match(line.substr(0, 20), kPrefixShape)) << line.substr(0, 80);
    int thread = -1;
    int number = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + 20, "thread %d line %d ", &thread, &number), 2)
        << "torn line: " << line.substr(0, 80);
    ASSERT_EQ(line.substr(20), LineBody(thread, number) + "\n") << "torn line";
    EXPECT_TRUE(seen.emplace(thread, number).second) << "line seen twice";
    begin = end + 1;
  }
  EXPECT_THAT(seen, SizeIs(kThreads * kLinesPerThread));
}

TEST(ConcurrentLoggerTest, LinesOfManyThreadsNeverMix) {
  // The sink appends each line in two pieces with a pause between them, so a line handed to it
  // outside the logger's lock would be torn.
  std::string output;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  Logger logger(
      [&](std::string_view line) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        output.append(line.substr(0, line.size() / 2));
        std::this_thread::yield();
        output.append(line.substr(line.size() / 2));
        inside.fetch_sub(1);
      },
      [] { return std::chrono::system_clock::now(); });
  LogFromManyThreads(logger);
  EXPECT_FALSE(overlapped);
  ExpectEveryLineWhole(output);
}

TEST(ConcurrentLoggerTest, StandardErrorLoggerWritesWholeLines) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  PipeDrain drain(fds[0]);
  ASSERT_EQ(dup2(fds[1], STDERR_FILENO), STDERR_FILENO);
  close(fds[1]);
  Logger logger(StandardErrorSink, SystemTime);
  LogFromManyThreads(logger);
  // Put standard error back; that closes the pipe's last write end.
  dup2(saved, STDERR_FILENO);
  close(saved);
  const std::string output = drain.Finish();
  close(fds[0]);
  ExpectEveryLineWhole(output);
}

}  // namespace
}  // namespace vantrel
