#include "service/address_source.h"

#include <utility>

#include "provider/http/echo_list.h"
#include "provider/http/public_ip.h"

namespace vantrel {
namespace {

const std::string& interfaceOf(RecordType family, const Config& config) {
  return family == RecordType::kA ? config.Ipv4Interface : config.Ipv6Interface;
}

}  // namespace

bool RunLooksUp(RecordType family, const Config& config) {
  const bool with_aaaa = config.HasRecords(RecordType::kAAAA);
  return family == RecordType::kAAAA ? with_aaaa : !with_aaaa || config.HasRecords(RecordType::kA);
}

AddressSourceChoice ChooseAddressSource(RecordType family, const Config& config,
                                        const std::string& built_in_echo) {
  AddressSourceChoice source;
  source.family = family;
  source.interface_name = interfaceOf(family, config);
  if (!source.interface_name.empty()) return source;
  source.echo_list = family == RecordType::kA ? config.IpEcho : config.Ipv6Echo;
  if (source.echo_list.empty()) {
    source.echo_url = built_in_echo;
    return source;
  }
  const RecordType other = family == RecordType::kA ? RecordType::kAAAA : RecordType::kA;
  const bool other_asks_echo = RunLooksUp(other, config) && interfaceOf(other, config).empty();
  source.echo_budget = other_asks_echo ? kEchoLookupsBudget / 2 : kEchoLookupsBudget;
  return source;
}

namespace {

class InterfaceSource final : public AddressSource {
 public:
  InterfaceSource(RecordType family, std::string name) : family_(family), name_(std::move(name)) {}
  Result<std::string> LookUp() override {
    return family_ == RecordType::kA ? InterfaceIpv4Address(name_, &chosen_)
                                     : InterfaceIpv6Address(name_, &chosen_);
  }

 private:
  const RecordType family_;
  const std::string name_;
  ChosenInterfaceAddress chosen_;  // kept while it stays usable, so the choice does not flap
};

class EchoListSource final : public AddressSource {
 public:
  EchoListSource(HttpExchange& exchange, EchoList list)
      : exchange_(exchange), list_(std::move(list)) {}
  Result<std::string> LookUp() override { return AskEchoList(exchange_, list_); }

 private:
  HttpExchange& exchange_;
  const EchoList list_;
};

class BuiltInEchoSource final : public AddressSource {
 public:
  BuiltInEchoSource(HttpExchange& exchange, RecordType family, std::string url)
      : exchange_(exchange), family_(family), url_(std::move(url)) {}
  Result<std::string> LookUp() override {
    return family_ == RecordType::kA ? GetPublicNetworkIp(exchange_, url_)
                                     : GetPublicNetworkIpv6(exchange_, url_);
  }

 private:
  HttpExchange& exchange_;
  const RecordType family_;
  const std::string url_;
};

}  // namespace

std::unique_ptr<AddressSource> MakeInterfaceSource(RecordType family, std::string interface_name) {
  return std::make_unique<InterfaceSource>(family, std::move(interface_name));
}

std::unique_ptr<AddressSource> MakeAddressSource(const AddressSourceChoice& choice,
                                                 HttpExchange& exchange) {
  if (!choice.interface_name.empty())
    return MakeInterfaceSource(choice.family, choice.interface_name);
  if (!choice.echo_list.empty()) {
    return std::make_unique<EchoListSource>(exchange,
                                            EchoList{.urls = choice.echo_list,
                                                     .ipv6 = choice.family == RecordType::kAAAA,
                                                     .budget = choice.echo_budget});
  }
  return std::make_unique<BuiltInEchoSource>(exchange, choice.family, choice.echo_url);
}

}  // namespace vantrel
