#include "provider/tencentcloud/api_codes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using Kind = ApiCodeClass::Kind;

// The codes that DNSPod's API 3.0 documents, and a few that follow the families' pattern, by
// what each concerns: the key or the account (a pause for every domain), a domain or record (that
// record alone), the clock, the call.
TEST(ApiCodesTest, ClassifiesByWhatTheCodeConcerns) {
  const struct {
    std::string_view code;
    Kind kind;
    AccountPause pause;  // kAccountRefused only
  } cases[] = {
      // The key.
      {"AuthFailure", Kind::kAccountRefused, AccountPause::kGrowing},
      {"AuthFailure.InvalidAuthorization", Kind::kAccountRefused, AccountPause::kGrowing},
      {"AuthFailure.InvalidSecretId", Kind::kAccountRefused, AccountPause::kGrowing},
      {"AuthFailure.MFAFailure", Kind::kAccountRefused, AccountPause::kGrowing},
      {"AuthFailure.SecretIdNotFound", Kind::kAccountRefused, AccountPause::kGrowing},
      {"AuthFailure.SignatureFailure", Kind::kAccountRefused, AccountPause::kGrowing},
      {"AuthFailure.TokenFailure", Kind::kAccountRefused, AccountPause::kGrowing},
      {"AuthFailure.SomethingNew", Kind::kAccountRefused, AccountPause::kGrowing},
      // Request limits, and the account banned after failed logins.
      {"RequestLimitExceeded", Kind::kAccountRefused, AccountPause::kHour},
      {"RequestLimitExceeded.IPLimitExceeded", Kind::kAccountRefused, AccountPause::kHour},
      {"RequestLimitExceeded.UinLimitExceeded", Kind::kAccountRefused, AccountPause::kHour},
      {"RequestLimitExceeded.GlobalRegionUinLimitExceeded", Kind::kAccountRefused,
       AccountPause::kHour},
      {"RequestLimitExceeded.RequestLimitExceeded", Kind::kAccountRefused, AccountPause::kHour},
      {"LimitExceeded.FailedLoginLimitExceeded", Kind::kAccountRefused, AccountPause::kHour},
      // A domain or record: CAM denials (DNSPod authorizes per domain) and quotas.
      {"AuthFailure.UnauthorizedOperation", Kind::kResourceRefused, AccountPause::kGrowing},
      {"UnauthorizedOperation", Kind::kResourceRefused, AccountPause::kGrowing},
      {"UnauthorizedOperation.NotAllowedCAMResource", Kind::kResourceRefused,
       AccountPause::kGrowing},
      {"UnauthorizedOperation.CamNoAuth", Kind::kResourceRefused, AccountPause::kGrowing},
      {"LimitExceeded", Kind::kResourceRefused, AccountPause::kGrowing},
      {"LimitExceeded.RecordTtlLimit", Kind::kResourceRefused, AccountPause::kGrowing},
      {"LimitExceeded.AAAACountLimit", Kind::kResourceRefused, AccountPause::kGrowing},
      {"LimitExceeded.SubdomainRollLimit", Kind::kResourceRefused, AccountPause::kGrowing},
      {"LimitExceeded.SubdomainLevelLimit", Kind::kResourceRefused, AccountPause::kGrowing},
      {"LimitExceeded.FailedLoginLimitExceededX", Kind::kResourceRefused, AccountPause::kGrowing},
      // This machine's clock.
      {"AuthFailure.SignatureExpire", Kind::kClockOff, AccountPause::kGrowing},
      {"ResourceNotFound.NoDataOfRecord", Kind::kRecordNotFound, AccountPause::kGrowing},
      // The call's own failures, and codes that merely look like a family.
      {"ResourceNotFound", Kind::kCallFailed, AccountPause::kGrowing},
      {"ResourceNotFound.NoDataOfRecordX", Kind::kCallFailed, AccountPause::kGrowing},
      {"FailedOperation", Kind::kCallFailed, AccountPause::kGrowing},
      {"InternalError", Kind::kCallFailed, AccountPause::kGrowing},
      {"InvalidParameter.RecordValueInvalid", Kind::kCallFailed, AccountPause::kGrowing},
      {"InvalidParameterValue.DomainNotExists", Kind::kCallFailed, AccountPause::kGrowing},
      {"OperationDenied.NoPermissionToOperateDomain", Kind::kCallFailed, AccountPause::kGrowing},
      {"AuthFailureX", Kind::kCallFailed, AccountPause::kGrowing},
      {"authfailure.SignatureFailure", Kind::kCallFailed, AccountPause::kGrowing},
      {"XLimitExceeded", Kind::kCallFailed, AccountPause::kGrowing},
      {"XUnauthorizedOperation", Kind::kCallFailed, AccountPause::kGrowing},
      {"", Kind::kCallFailed, AccountPause::kGrowing},
  };
  for (const auto& c : cases) {
    const ApiCodeClass what = ClassifyApiCode(c.code);
    EXPECT_EQ(what.kind, c.kind) << c.code;
    if (c.kind == Kind::kAccountRefused) {
      EXPECT_EQ(what.pause, c.pause) << c.code;
    }
    EXPECT_FALSE(what.reason.empty()) << c.code;
    // Only the key's and the account's codes speak of the key being refused.
    if (c.kind != Kind::kAccountRefused) {
      EXPECT_THAT(std::string(what.reason), ::testing::Not(HasSubstr("refused the API key")))
          << c.code;
    }
  }
}

TEST(ApiCodesTest, AnExpiredSignatureBlamesTheClock) {
  EXPECT_THAT(std::string(ClassifyApiCode("AuthFailure.SignatureExpire").reason),
              HasSubstr("clock is more than 5 minutes off"));
  EXPECT_THAT(std::string(ClassifyApiCode("AuthFailure.SignatureFailure").reason),
              ::testing::Not(HasSubstr("clock")));
  EXPECT_EQ(ClassifyApiCode("ResourceNotFound.NoDataOfRecord").reason, "record not found");
}

TEST(ApiCodesTest, NeverShowsAMessageThatHoldsTheSecretKey) {
  const std::string key = "vantrel-secret-key-0123";
  EXPECT_EQ(ShowableMessage("The signature is wrong.", key), "The signature is wrong.");
  EXPECT_EQ(ShowableMessage("the key vantrel-secret-key-0123 is wrong", key), "");
  EXPECT_EQ(ShowableMessage("vantrel-secret-key-0123", key), "");
  EXPECT_EQ(ShowableMessage("anything", ""), "");
}

}  // namespace
}  // namespace vantrel
