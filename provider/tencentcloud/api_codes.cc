#include "provider/tencentcloud/api_codes.h"

#include <array>

namespace vantrel {

namespace {

// True when `code` is `family` itself or one of its sub-codes ("family.…").
bool inFamily(std::string_view code, std::string_view family) {
  return code.substr(0, family.size()) == family &&
         (code.size() == family.size() || code[family.size()] == '.');
}

using Kind = ApiCodeClass::Kind;

constexpr std::string_view kClockOff =
    "Tencent Cloud refused the request as expired: this machine's clock is more than 5 minutes "
    "off";

struct Family {
  std::string_view name;
  ApiCodeClass what;
};

// Searched in order: the first family that the code belongs to decides.
constexpr std::array<Family, 6> kFamilies{{
    {"AuthFailure.SignatureExpire", {Kind::kAccountRefused, AccountPause::kGrowing, kClockOff}},
    {"AuthFailure",
     {Kind::kAccountRefused, AccountPause::kGrowing, "Tencent Cloud refused the API key"}},
    {"UnauthorizedOperation",
     {Kind::kAccountRefused, AccountPause::kGrowing,
      "the API key is not allowed this call on this domain"}},
    {"RequestLimitExceeded",
     {Kind::kAccountRefused, AccountPause::kHour, "Tencent Cloud's request limit was reached"}},
    {"LimitExceeded",
     {Kind::kAccountRefused, AccountPause::kHour, "a Tencent Cloud limit was reached"}},
    {"ResourceNotFound.NoDataOfRecord",
     {Kind::kRecordNotFound, AccountPause::kGrowing, "record not found"}},
}};

constexpr ApiCodeClass kCallFailed{Kind::kCallFailed, AccountPause::kGrowing,
                                   "Tencent Cloud refused the call"};

}  // namespace

ApiCodeClass ClassifyApiCode(std::string_view code) {
  for (const Family& family : kFamilies) {
    if (inFamily(code, family.name)) return family.what;
  }
  return kCallFailed;
}

std::string ShowableMessage(std::string_view message, std::string_view secret_key) {
  if (secret_key.empty() || message.find(secret_key) != std::string_view::npos) return {};
  return std::string(message);
}

}  // namespace vantrel
