// DNSPod's return codes that concern the whole login or account rather than the one call that
// got them: every further call with the same login would be refused too, and DNSPod counts
// failed logins towards locking the API login for an hour ("API 开发规范": more than 30 failed
// logins within 5 minutes lock it for an hour, and a client whose login fails must stop trying
// at once). This table is the one place that decides whether a status code is account-level;
// the record client reports what it decides, and nothing looks at message texts.
#pragma once

#include <array>
#include <string_view>

namespace vantrel {

// How the pause of the record API that an account-level code asks for is measured.
enum class AccountPause {
  kGrowing,  // longer with every such refusal in a row, up to about an hour
  kHour,     // about an hour at once: DNSPod itself holds the account that long
};

struct AccountCode {
  std::string_view code;  // the status code as DNSPod sends it
  AccountPause pause;
  std::string_view meaning;  // DNSPod's documented meaning, in its words (for readers only)
};

// DNSPod's common return codes ("共通返回", which any call may give) that concern the login or
// the account, as DNSPod documents them: https://support.dnspod.cn/api-wen-dang-api-shuo-ming/
// and, in full (with "83"), in the sources of its API documentation:
// https://github.com/DNSPod/dnspod-api-doc/blob/master/source/info.rst. The rules on failed
// logins: DNSPod's "API 开发规范" page (API development rules) on docs.dnspod.cn.
// Left out: "-3" and "-4", which only the reseller API gives, and the two-factor codes 50 to 54,
// which concern logins by e-mail and password, not API tokens. "Record.List" and "Record.Ddns"
// also document "-7" and "-8" for a domain whose plan must be upgraded; the code cannot tell
// that from the account-level meaning, so they pause the record API for every domain.
inline constexpr std::array<AccountCode, 7> kAccountCodes{{
    {"-1", AccountPause::kGrowing, "登陆失败"},
    {"-2", AccountPause::kHour, "API使用超出限制"},
    {"-7", AccountPause::kGrowing, "无权使用此接口"},
    {"-8", AccountPause::kHour, "登录失败次数过多，帐号被暂时封禁"},
    // Also documented as "该帐户开启了登录区域保护，当前IP不在允许的区域内".
    {"85", AccountPause::kGrowing, "帐号异地登录，请求被拒绝"},
    {"-99", AccountPause::kGrowing, "此功能暂停开放，请稍候重试"},
    {"83", AccountPause::kGrowing, "该帐户已经被锁定，无法进行任何操作"},
}};

// The entry of kAccountCodes for `status_code` (an exact match), or null when the code concerns
// only the call that got it.
const AccountCode* FindAccountCode(std::string_view status_code);

}  // namespace vantrel
