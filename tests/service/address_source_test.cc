// Which source each family's address comes from, and the time an echo list may take.
#include "service/address_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/testing/error_matchers.h"
#include "tests/testing/exchange_wrapper.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

TEST(AddressSourceTest, AnInterfaceComesFirstThenTheListThenTheCompiledInEcho) {
  struct Case {
    std::string name;
    Config config;
    RecordType family;
    std::string interface;          // the source chosen: an interface,
    std::vector<std::string> list;  // a list with its budget,
    std::chrono::milliseconds budget;
    std::string echo;  // or the compiled-in echo
  };
  const DomainConfig a{"example.com", "home", RecordType::kA};
  const DomainConfig aaaa{"example.com", "home", RecordType::kAAAA};
  const std::vector<std::string> list = {"https://a.test/", "https://b.test/"};
  const auto config = [&](std::vector<DomainConfig> records, std::string ipv4_interface,
                          std::vector<std::string> ip_echo, std::string ipv6_interface,
                          std::vector<std::string> ipv6_echo) {
    Config c{.LoginToken = "1,t", .DomainList = std::move(records)};
    c.Ipv4Interface = std::move(ipv4_interface);
    c.IpEcho = std::move(ip_echo);
    c.Ipv6Interface = std::move(ipv6_interface);
    c.Ipv6Echo = std::move(ipv6_echo);
    return c;
  };
  const Case cases[] = {
      {"nothing set: the compiled-in echo",
       config({a}, "", {}, "", {}),
       RecordType::kA,
       "",
       {},
       0ms,
       "https://builtin.test/"},
      {"an interface wins over a list",
       config({a}, "ppp0", list, "", {}),
       RecordType::kA,
       "ppp0",
       {},
       0ms,
       ""},
      {"a list alone has the whole budget", config({a}, "", list, "", {}), RecordType::kA, "", list,
       20s, ""},
      {"halved when the other family asks a list too", config({a, aaaa}, "", list, "", list),
       RecordType::kAAAA, "", list, 10s, ""},
      {"halved when the other family asks the compiled-in echo",
       config({a, aaaa}, "", list, "", {}), RecordType::kA, "", list, 10s, ""},
      {"whole when the other family reads an interface", config({a, aaaa}, "", list, "br-lan", {}),
       RecordType::kA, "", list, 20s, ""},
      {"whole when the other family has no records", config({aaaa}, "", {}, "", list),
       RecordType::kAAAA, "", list, 20s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AddressSourceChoice source =
        ChooseAddressSource(c.family, c.config, "https://builtin.test/");
    EXPECT_EQ(source.family, c.family);
    EXPECT_EQ(source.interface_name, c.interface);
    EXPECT_EQ(source.echo_list, c.list);
    EXPECT_EQ(source.echo_budget, c.budget);
    EXPECT_EQ(source.echo_url, c.echo);
  }
}

// Each choice makes the source it names: the lookup goes where the choice says.
TEST(AddressSourceTest, MakesTheSourceTheChoiceNames) {
  testing::FixedReplyExchange echo("198.51.100.4\n");
  const auto lookUp = [&](RecordType family, std::string interface_name,
                          std::vector<std::string> list, std::string url) {
    AddressSourceChoice choice;
    choice.family = family;
    choice.interface_name = std::move(interface_name);
    choice.echo_list = std::move(list);
    choice.echo_budget = 10s;
    choice.echo_url = std::move(url);
    return MakeAddressSource(choice, echo)->LookUp();
  };
  for (const RecordType family : {RecordType::kA, RecordType::kAAAA}) {
    EXPECT_THAT(lookUp(family, "vantrel-none0", {}, "").error,
                testing::FailsWith("no interface named vantrel-none0"));
  }
  EXPECT_EQ(echo.calls(), 0);

  const Result<std::string> built_in = lookUp(RecordType::kA, "", {}, "https://builtin.test/");
  EXPECT_THAT(built_in.error, testing::IsOk());
  EXPECT_EQ(built_in.value, "198.51.100.4");
  EXPECT_EQ(echo.calls(), 1);

  const Result<std::string> listed = lookUp(RecordType::kA, "", {"https://a.test/"}, "");
  EXPECT_THAT(listed.error, testing::IsOk());
  EXPECT_EQ(listed.value, "198.51.100.4");
  EXPECT_EQ(echo.calls(), 2);
}

}  // namespace
}  // namespace vantrel
