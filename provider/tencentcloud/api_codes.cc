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

struct Family {
  std::string_view name;
  ApiCodeClass what;
};

// Searched in order: the first family that the code belongs to decides, so a sub-code listed
// before its family is taken apart from it.
constexpr std::array<Family, 8> kFamilies{{
    {"AuthFailure.SignatureExpire",
     {Kind::kClockOff, AccountPause::kGrowing, "this machine's clock is more than 5 minutes off"}},
    {"AuthFailure.UnauthorizedOperation",
     {Kind::kResourceRefused, AccountPause::kGrowing,
      "the API key is not allowed this call on this domain"}},
    {"AuthFailure",
     {Kind::kAccountRefused, AccountPause::kGrowing, "Tencent Cloud refused the API key"}},
    {"UnauthorizedOperation",
     {Kind::kResourceRefused, AccountPause::kGrowing,
      "the API key is not allowed this call on this domain"}},
    {"RequestLimitExceeded",
     {Kind::kAccountRefused, AccountPause::kHour, "Tencent Cloud's request limit was reached"}},
    {"LimitExceeded.FailedLoginLimitExceeded",
     {Kind::kAccountRefused, AccountPause::kHour,
      "Tencent Cloud holds the account after too many failed logins"}},
    {"LimitExceeded",
     {Kind::kResourceRefused, AccountPause::kGrowing,
      "a limit of the domain or the record was reached"}},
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
