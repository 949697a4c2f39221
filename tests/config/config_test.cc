#include "config/config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/testing/temp_dir.h"

namespace vantrel {

// Readable failure messages for record lists.
void PrintTo(const DomainConfig& record, std::ostream* out) {
  *out << "{" << ::testing::PrintToString(record.Domain) << ", "
       << ::testing::PrintToString(record.Prefix) << "}";
}

namespace {

using testing::TempDir;

TEST(GetIniConfigTest, UnreadablePathsGiveAnEmptyConfig) {
  const TempDir dir;
  const std::string paths[] = {
      (dir.path() / "missing.ini").string(),
      dir.path().string(),  // a directory
      "",                   // -c with an empty argument
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Config config = GetIniConfig(path);
    EXPECT_TRUE(config.Empty());
    EXPECT_EQ(config.LoginToken, "");
    EXPECT_TRUE(config.DomainList.empty());
  }
}

struct LoadCase {
  const char* what;
  std::string text;
  std::string login;
  std::vector<DomainConfig> records;
};

TEST(GetIniConfigTest, LoadsTable) {
  const std::string record = "\n[domain<r>]\ndomain = example.org\nprefix = www\n";
  const std::vector<DomainConfig> one = {{"example.org", "www"}};
  const LoadCase cases[] = {
      {"complete", "[common]\nid = 12345\ntoken = abc\n" + record, "12345,abc", one},
      {"login values as the reader returns them",
       "[common]\r\nid = \" 1 \"\r\ntoken = a,b c\r\n" + record, " 1 ,a,b c", one},
      {"empty file", "", "", {}},
      {"id without token", "[common]\nid = 1\n" + record, "", one},
      {"token without id", "[common]\ntoken = t\n" + record, "", one},
      {"empty token", "[common]\nid = 1\ntoken =\n" + record, "", one},
      {"empty first id wins over a later one", "[common]\nid=\nid = 42\ntoken = t\n" + record, "",
       one},
      {"login before any header is in the implicit section", "id = 1\ntoken = t\n" + record, "",
       one},
      {"section and key names are case-sensitive",
       "[Common]\nid = 1\ntoken = t\n[common]\nID = 1\ntoken = t\n[Domain<x>]\ndomain = a\n"
       "prefix = b\n[domain<y>]\nDomain = a\nprefix = b\n",
       "",
       {}},
      {"login split over repeated headers", "[common]\nid = 1\n" + record + "[common]\ntoken = t\n",
       "1,t", one},
      {"record sections need text between the brackets",
       "[common]\nid = 1\ntoken = t\n[domain<>]\ndomain = a.org\nprefix = p\n"
       "[domain<a>b>]\ndomain = b.org\nprefix = q\n",
       "1,t",
       {{"b.org", "q"}}},
      {"record section names are matched whole",
       "[xdomain<a>]\ndomain = a\nprefix = a\n[domain<a>x]\ndomain = b\nprefix = b\n"
       "[ domain<c> ]\ndomain = c\nprefix = c\n",
       "",
       {{"c", "c"}}},
      {"incomplete record sections are left out",
       "[domain<1>]\ndomain = a.org\n[domain<2>]\nprefix = p\n[domain<3>]\ndomain = c.org\n"
       "prefix =\n[domain<4>]\ndomain = d.org\nprefix = @\n[domain<5>]\ndomain = ''\nprefix = x\n",
       "",
       {{"d.org", "@"}}},
      {"duplicates are kept",
       "[domain<a>]\ndomain = e.org\nprefix = www\n[domain<b>]\ndomain = e.org\nprefix = www\n",
       "",
       {{"e.org", "www"}, {"e.org", "www"}}},
      {"order of the first header, not of the names",
       "[domain<z>]\ndomain = z.org\n[domain<a>]\ndomain = a.org\nprefix = a\n[domain<z>]\n"
       "prefix = z\n[domain<m>]\ndomain = m.org\nprefix = m\n",
       "",
       {{"z.org", "z"}, {"a.org", "a"}, {"m.org", "m"}}},
      {"other sections and keys are ignored",
       "[common]\nid = 1\ntoken = t\nextra = x\n[other]\ndomain = o.org\nprefix = o\n"
       "[domain<h>]\ndomain = h.org\nprefix = h\nttl = 60\n",
       "1,t",
       {{"h.org", "h"}}},
  };
  const TempDir dir;
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Config config = GetIniConfig(dir.WriteFile("vantrel.ini", c.text));
    EXPECT_EQ(config.LoginToken, c.login);
    EXPECT_EQ(config.DomainList, c.records);
    EXPECT_EQ(config.Empty(), c.login.empty() || c.records.empty());
  }
}

// The two kinds of login and the site: which login counts, and when there is none.
TEST(GetIniConfigTest, ApiKeysAndSites) {
  const std::string record = "\n[domain<r>]\ndomain = example.org\nprefix = www\n";
  const struct {
    const char* what;
    std::string common;
    bool has_login;
    bool uses_token;
    DnspodSite site;
  } cases[] = {
      {"token only", "id = 1\ntoken = t\n", true, true, DnspodSite::kChina},
      {"API key only", "secret_id = AKID1\nsecret_key = k\n", true, false, DnspodSite::kChina},
      {"both: the token wins", "id = 1\ntoken = t\nsecret_id = AKID1\nsecret_key = k\n", true, true,
       DnspodSite::kChina},
      {"half a key", "secret_id = AKID1\n", false, false, DnspodSite::kChina},
      {"empty key", "secret_id = AKID1\nsecret_key =\n", false, false, DnspodSite::kChina},
      {"half a key beside a token", "id = 1\ntoken = t\nsecret_key = k\n", true, true,
       DnspodSite::kChina},
      {"keys are case-sensitive", "Secret_Id = AKID1\nsecret_key = k\n", false, false,
       DnspodSite::kChina},
      // Tencent Cloud makes both halves of a key of ASCII letters and digits: anything else is
      // no key (a line break in the SecretId would split the Authorization header).
      {"a SecretId with a carriage return", "secret_id = AKID\rX-Injected: 1\nsecret_key = k\n",
       false, false, DnspodSite::kChina},
      {"a SecretId with a space", "secret_id = \"AKID 1\"\nsecret_key = k\n", false, false,
       DnspodSite::kChina},
      {"a SecretKey with a hyphen", "secret_id = AKID1\nsecret_key = k-1\n", false, false,
       DnspodSite::kChina},
      {"a SecretKey with a letter beyond ASCII", "secret_id = AKID1\nsecret_key = k\xC3\xA9\n",
       false, false, DnspodSite::kChina},
      {"a token beside a key of other characters",
       "id = 1\ntoken = t\nsecret_id = AKID/1\n"
       "secret_key = k\n",
       true, true, DnspodSite::kChina},
      {"international", "id = 1\ntoken = t\nsite = dnspod.com\n", true, true,
       DnspodSite::kInternational},
      {"China named", "secret_id = a\nsecret_key = k\nsite = dnspod.cn\n", true, false,
       DnspodSite::kChina},
      {"empty site", "id = 1\ntoken = t\nsite =\n", true, true, DnspodSite::kChina},
      {"unknown site", "id = 1\ntoken = t\nsite = dnspod.net\n", false, true, DnspodSite::kUnknown},
      {"site in another case", "id = 1\ntoken = t\nsite = DNSPod.com\n", false, true,
       DnspodSite::kUnknown},
  };
  const TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Config config =
        GetIniConfig(dir.WriteFile("vantrel.ini", "[common]\n" + c.common + record));
    EXPECT_EQ(config.HasLogin(), c.has_login);
    EXPECT_EQ(config.UsesToken(), c.uses_token);
    EXPECT_EQ(config.Site, c.site);
    EXPECT_EQ(config.Empty(), !c.has_login);
  }
}

}  // namespace
// Echo lists: URLs apart by white space or commas, in order; which of them can be asked.
TEST(GetIniConfigTest, EchoListsAreSplitInOrder) {
  struct Case {
    std::string written;
    std::vector<std::string> urls;
  };
  const Case cases[] = {
      {"", {}},
      {" , ,", {}},
      {"https://a.example/ip", {"https://a.example/ip"}},
      {"https://a.example/ https://b.example/", {"https://a.example/", "https://b.example/"}},
      {"https://a.example/,https://b.example/ ,\thttps://c.example/,",
       {"https://a.example/", "https://b.example/", "https://c.example/"}},
      {"\"https://b.example/ https://a.example/\"", {"https://b.example/", "https://a.example/"}},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const Config config = GetIniConfig(dir.WriteFile(
        "vantrel.ini", "[common]\nip_echo = " + c.written + "\nipv6_echo = " + c.written + "\n"));
    EXPECT_EQ(config.IpEcho, c.urls);
    EXPECT_EQ(config.Ipv6Echo, c.urls);
  }
  for (const char* url : {"https://a.example/", "HTTPS://A.EXAMPLE", "https://[2001:db8::1]/"}) {
    EXPECT_EQ(EchoUrlFault(url), "") << url;
  }
  for (const char* url : {"http://a.example/", "https://", "a.example", "ftp://a.example/"}) {
    EXPECT_NE(EchoUrlFault(url), "") << url;
  }
}

// ipv6_host: another host's identifier, for AAAA records; a section whose value the daemon
// cannot use is skipped.
TEST(GetIniConfigTest, HostIdentifiersOfAaaaRecords) {
  struct Case {
    std::string type;
    std::string host;
    std::optional<std::string> want;  // the identifier loaded; nullopt: the section is skipped
  };
  const Case cases[] = {
      {"AAAA", "", ""},
      {"AAAA", "::211:32ff:fe12:3456", "::211:32ff:fe12:3456"},
      {"AAAA", "::10", "::10"},
      {"AAAA", "0:0:0:0:0:0:0:1", "::1"},
      {"AAAA", "::", std::nullopt},
      {"AAAA", "2001:db8::10", std::nullopt},
      {"AAAA", "0:0:0:1::10", std::nullopt},
      {"AAAA", "10.0.0.1", std::nullopt},
      {"AAAA", "::10/64", std::nullopt},
      {"AAAA", "nas", std::nullopt},
      {"A", "::10", std::nullopt},
      {"", "::10", std::nullopt},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.host);
    const Config config = GetIniConfig(dir.WriteFile(
        "vantrel.ini", "[domain<nas>]\ndomain = example.org\nprefix = nas\ntype = " + c.type +
                           "\nipv6_host = " + c.host + "\n"));
    if (!c.host.empty() && c.type == "AAAA") {
      EXPECT_EQ(Ipv6HostFault(c.host).empty(), c.want.has_value());
    }
    if (!c.want) {
      EXPECT_TRUE(config.DomainList.empty());
      continue;
    }
    ASSERT_EQ(config.DomainList.size(), 1u);
    const std::optional<IpAddress>& host = config.DomainList[0].Ipv6Host;
    EXPECT_EQ(host ? FormatIpAddress(*host) : "", *c.want);
  }
}

}  // namespace vantrel
