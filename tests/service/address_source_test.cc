// Which source each family's address comes from, and the time an echo list may take.
#include "service/address_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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
    const AddressSource source = ChooseAddressSource(c.family, c.config, "https://builtin.test/");
    EXPECT_EQ(source.family, c.family);
    EXPECT_EQ(source.interface_name, c.interface);
    EXPECT_EQ(source.echo_list, c.list);
    EXPECT_EQ(source.echo_budget, c.budget);
    EXPECT_EQ(source.echo_url, c.echo);
  }
}

}  // namespace
}  // namespace vantrel
