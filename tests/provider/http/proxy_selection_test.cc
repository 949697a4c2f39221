/*
 * Table-driven tests of how a proxy is picked from a scheme, a host and environment variables. The
 * variables come from a map wrapped in a getter, so the process's own environment does not
 * influence the results. The cases go from the choice of variable by scheme, through loopback
 * hosts that bypass any proxy, to the matching of exception lists and the precedence of the two
 * spellings of their variable. An empty string as the result means a direct connection.
 */
#include "provider/http/proxy_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vantrel {
namespace {

using Environment = std::map<std::string, std::string>;

// The getter holds a reference to the map and hands out pointers into its strings, so the map must
// outlive both; pass a named map, not a temporary. A missing name gives nullptr while a variable
// set to "" gives a pointer to an empty string, which lets the tests tell unset from empty.
EnvironmentGetter getterFor(const Environment& environment) {
  return [&environment](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
}

TEST(ProxySelectionTest, ChoosesTheVariableByScheme) {
  struct Case {
    const char* label;
    Environment environment;
    const char* scheme;
    const char* expected;
  };
  // No row sets an exception list and the host is not loopback, so the scheme and the variables
  // alone decide the result.
  const Case cases[] = {
      {"nothing set", {}, "https", ""},
      {"HTTP_PROXY for http", {{"HTTP_PROXY", "http://up:1"}}, "http", "http://up:1"},
      {"http_proxy for http", {{"http_proxy", "http://low:1"}}, "http", "http://low:1"},
      {"upper case wins for http",
       {{"HTTP_PROXY", "http://up:1"}, {"http_proxy", "http://low:1"}},
       "http",
       "http://up:1"},
      {"HTTPS_PROXY for https", {{"HTTPS_PROXY", "http://up:2"}}, "https", "http://up:2"},
      {"https_proxy for https", {{"https_proxy", "http://low:2"}}, "https", "http://low:2"},
      {"upper case wins for https",
       {{"HTTPS_PROXY", "http://up:2"}, {"https_proxy", "http://low:2"}},
       "https",
       "http://up:2"},
      {"an empty upper-case variable counts as unset",
       {{"HTTPS_PROXY", ""}, {"https_proxy", "http://low:2"}},
       "https",
       "http://low:2"},
      {"both empty", {{"HTTPS_PROXY", ""}, {"https_proxy", ""}}, "https", ""},
      {"http variables do not serve https",
       {{"HTTP_PROXY", "http://up:1"}, {"http_proxy", "http://low:1"}},
       "https",
       ""},
      {"https variables do not serve http", {{"HTTPS_PROXY", "http://up:2"}}, "http", ""},
      {"ALL_PROXY is not read", {{"ALL_PROXY", "http://all:3"}, {"all_proxy", "x"}}, "https", ""},
      {"other schemes never", {{"HTTP_PROXY", "http://up:1"}}, "ftp", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SelectProxy(c.scheme, "dnsapi.cn", getterFor(c.environment)), c.expected);
  }
}

TEST(ProxySelectionTest, NeverProxiesLoopback) {
  // Both schemes have a proxy and there is no exception list, so an empty result can come only
  // from the host itself.
  const Environment environment = {{"HTTP_PROXY", "http://p:1"}, {"HTTPS_PROXY", "http://p:1"}};
  for (const char* host : {"localhost", "LocalHost", "localhost.", "127.0.0.1", "127.255.0.9",
                           "[::1]", "::1", "[::ffff:127.0.0.1]"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(SelectProxy("http", host, getterFor(environment)), "");
    EXPECT_EQ(SelectProxy("https", host, getterFor(environment)), "");
  }
  // Near misses that must still be proxied: a first octet of 128 lies just past the loopback
  // block, ::2 is next to ::1, and the two names merely begin or end with "localhost".
  for (const char* host : {"128.0.0.1", "[::2]", "localhost.example", "mylocalhost", "10.0.0.1"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(SelectProxy("https", host, getterFor(environment)), "http://p:1");
  }
}

TEST(ProxySelectionTest, NoProxyListsExceptions) {
  struct Case {
    const char* no_proxy;
    const char* host;
    // True when the list exempts the host, so that no proxy is used for it.
    bool direct;
  };
  // A name entry covers the name itself and its subdomains, but only at a dot: with an extra "x"
  // directly in front, the host no longer matches. A prefix length compares leading bits: under
  // /24 a last octet of 200 still matches, while a third octet of 114 instead of 113 does not.
  // Lengths beyond the address size, 33 for IPv4 or 129 for IPv6, make the entry match nothing.
  const Case cases[] = {
      {"*", "dnsapi.cn", true},
      {"", "dnsapi.cn", false},
      {"dnsapi.cn", "dnsapi.cn", true},
      {"dnsapi.cn", "a.dnsapi.cn", true},
      {".dnsapi.cn", "dnsapi.cn", true},
      {".dnsapi.cn", "a.b.dnsapi.cn", true},
      {"*.dnsapi.cn", "a.dnsapi.cn", true},
      {"dnsapi.cn", "xdnsapi.cn", false},
      {"dnsapi.cn", "dnsapi.cn.evil", false},
      {"api.cn", "dnsapi.cn", false},
      {"DNSAPI.CN", "dnsapi.cn", true},
      {"dnsapi.cn", "dnsapi.cn.", true},
      {"example.org, dnsapi.cn", "dnsapi.cn", true},
      {"example.org,,  dnsapi.cn  ", "dnsapi.cn", true},
      {"example.org dnsapi.cn", "dnsapi.cn", true},
      {"example.org", "dnsapi.cn", false},
      {"dnsapi.cn:443", "dnsapi.cn", false},  // ports are not supported
      {"*dnsapi.cn", "dnsapi.cn", false},     // "*" is a wildcard only alone
      {"203.0.113.7", "203.0.113.7", true},
      {"203.0.113.7", "203.0.113.8", false},
      {"0.113.7", "203.0.113.7", false},  // addresses never match by suffix
      {"203.0.113.0/24", "203.0.113.200", true},
      {"203.0.113.0/24", "203.0.114.1", false},
      {"10.0.0.0/8", "10.255.1.2", true},
      {"0.0.0.0/0", "198.51.100.1", true},
      {"203.0.113.7/32", "203.0.113.7", true},
      {"203.0.113.7/33", "203.0.113.7", false},
      {"203.0.113.7/x", "203.0.113.7", false},
      {"2001:db8::1", "[2001:db8::1]", true},
      {"[2001:db8::1]", "[2001:db8:0::1]", true},
      {"2001:db8::/32", "[2001:db8:ffff::1]", true},
      {"2001:db8::/32", "[2001:db9::1]", false},
      {"2001:db8::/129", "[2001:db8::1]", false},
      {"203.0.113.0/24", "[2001:db8::1]", false},
      {"dnsapi.cn", "203.0.113.7", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.no_proxy) + " / " + c.host);
    // Each row is checked twice, first on the matcher alone and then through SelectProxy, which
    // shows that the list read from the environment leads to the same decision. No host in the
    // table is loopback, so that exemption cannot hide a wrong match.
    EXPECT_EQ(NoProxyCovers(c.no_proxy, c.host), c.direct);
    const Environment environment = {{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", c.no_proxy}};
    EXPECT_EQ(SelectProxy("https", c.host, getterFor(environment)), c.direct ? "" : "http://p:1");
  }
}

TEST(ProxySelectionTest, NoProxyUpperCaseWins) {
  const Environment both = {
      {"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "example.org"}, {"no_proxy", "dnsapi.cn"}};
  // The two lists are not merged: this host stands only in the lower-case one, which is ignored
  // while the upper-case one has content.
  EXPECT_EQ(SelectProxy("https", "dnsapi.cn", getterFor(both)), "http://p:1");
  EXPECT_EQ(SelectProxy("https", "example.org", getterFor(both)), "");

  const Environment lower_only = {{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", "dnsapi.cn"}};
  EXPECT_EQ(SelectProxy("https", "dnsapi.cn", getterFor(lower_only)), "");

  // An empty upper-case list does not mean "no exceptions"; the lower-case one is then read, as
  // with the proxy variables.
  const Environment empty_upper = {
      {"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", ""}, {"no_proxy", "dnsapi.cn"}};
  EXPECT_EQ(SelectProxy("https", "dnsapi.cn", getterFor(empty_upper)), "");
}

}  // namespace
}  // namespace vantrel
