#include "config/common_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "config/config.h"
#include "ini/ini_document.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

TEST(ParseRecheckTest, IntervalsAndFaults) {
  const struct {
    const char* text;
    std::optional<std::chrono::seconds> interval;
    bool fault;
  } cases[] = {
      {"", 1h, false},
      {"1m", 1min, false},
      {"30m", 30min, false},
      {"6h", 6h, false},
      {"90s", 90s, false},
      {"168h", 168h, false},
      {"off", std::nullopt, false},
      // Unusable: the daemon keeps the hourly check.
      {"59s", 1h, true},
      {"0m", 1h, true},
      {"169h", 1h, true},
      {"9999999h", 1h, true},
      {"1H", 1h, true},
      {"1.5h", 1h, true},
      {"-1h", 1h, true},
      {"h", 1h, true},
      {"30", 1h, true},
      {"1d", 1h, true},
      {"Off", 1h, true},
      {"1h30m", 1h, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RecheckValue value = ParseRecheck(c.text);
    EXPECT_EQ(value.interval, c.interval);
    EXPECT_EQ(!value.fault.empty(), c.fault);
  }
}

TEST(HeartbeatUrlTest, OnlyHttpsWithAHostServes) {
  const struct {
    const char* url;
    bool serves;
    const char* shown;
  } cases[] = {
      {"https://hc-ping.com/0b1a2c3d-uuid", true, "https://hc-ping.com"},
      {"https://hc-ping.com/0b1a2c3d-uuid/fail", true, "https://hc-ping.com"},
      {"HTTPS://kuma.example.net:3001/api/push/t0k3n?status=up&msg=OK&ping=", true,
       "HTTPS://kuma.example.net:3001"},
      {"https://user:pa55@kuma.example.net/api/push/t0k3n", true, "https://kuma.example.net"},
      {"https://kuma.example.net?x", true, "https://kuma.example.net"},
      {"http://hc-ping.com/0b1a2c3d-uuid", false, "http://hc-ping.com"},
      {"hc-ping.com/0b1a2c3d-uuid", false, "(no URL)"},
      {"https:///0b1a2c3d-uuid", false, "https://"},
      {"https://", false, "https://"},
      {"https://hc-ping.com/a b", false, "https://hc-ping.com"},
      {"https://hc-ping.com/a\x1b[2J", false, "https://hc-ping.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(HeartbeatUrlFault(c.url).empty(), c.serves);
    EXPECT_EQ(UrlSchemeAndHost(c.url), c.shown);
  }
}

TEST(CommonOptionsConfigTest, TheDaemonSetsAsideWhatItCannotUse) {
  const auto config = [](const std::string& common) {
    IniDocument document;
    document.LoadText("[common]\nid = 1\ntoken = t\n" + common);
    return ConfigFromDocument(document);
  };
  EXPECT_EQ(config("").Recheck, 1h);
  EXPECT_EQ(config("recheck = 6h\n").Recheck, 6h);
  EXPECT_EQ(config("recheck = off\n").Recheck, std::nullopt);
  EXPECT_EQ(config("recheck = 10s\n").Recheck, 1h);
  const Config urls = config(
      "heartbeat_url = https://hc-ping.com/u\nheartbeat_fail_url = http://hc-ping.com/u/fail\n");
  EXPECT_EQ(urls.HeartbeatUrl, "https://hc-ping.com/u");
  EXPECT_EQ(urls.HeartbeatFailUrl, "");
}

}  // namespace
}  // namespace vantrel
