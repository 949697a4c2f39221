// DNSPod's return codes that concern the whole login or account rather than the domain or record
// of the call that got them: every further call with the same login would be refused too, and
// DNSPod counts failed logins towards locking the API login for an hour ("API 开发规范": more
// than 30 failed logins within 5 minutes lock it for an hour, and a client whose login fails
// must stop trying at once). This table is the one place that decides whether a status code is
// account-level; the record client reports what it decides.
//
// Every other code concerns the one call, or the domain or record it names, and fails that
// record alone. Those that the client's calls document ("Record.List", "Record.Ddns" and
// "Record.Modify": https://github.com/DNSPod/dnspod-api-doc/blob/master/source/records.rst):
// "-15" (the domain is banned), "6" (wrong domain id), "7" (not the domain's owner or no right to
// it; on Record.List, a wrong offset), "8" (wrong record id; on Record.List, a wrong length), "9"
// (not the domain's owner), "10" (no records), "21" (the domain is locked), "22" to "36",
// "500025", "500026" and "82" (the record's name, line, type, TTL or value, or a limit of the
// domain's plan); and the common "2" (POST only) and "3" (unknown error).
#pragma once

#include <array>
#include <string_view>

#include "provider/account_pause.h"

namespace vantrel {

struct AccountCode {
  std::string_view code;  // the status code as DNSPod sends it
  AccountPause pause;
  std::string_view meaning;  // DNSPod's documented meaning, in its words (for readers only)
  // The message with which the record calls document the same code for one domain's plan
  // instead: a reply whose message holds it concerns that domain alone. Empty for most codes.
  std::string_view domain_meaning = {};
};

// DNSPod's common return codes ("共通返回", which any call may give) that concern the login or
// the account, as DNSPod documents them: https://support.dnspod.cn/api-wen-dang-api-shuo-ming/
// and, in full (with "83"), in the sources of its API documentation:
// https://github.com/DNSPod/dnspod-api-doc/blob/master/source/info.rst. The rules on failed
// logins: DNSPod's "API 开发规范" page (API development rules) on docs.dnspod.cn.
// Left out: "-3" and "-4", which only the reseller API gives, and the two-factor codes 50 to 54,
// which concern logins by e-mail and password, not API tokens. "-99" (the function is paused)
// concerns DNSPod's service rather than the account, but no call would fare better while it
// lasts, so it pauses like a refused login.
// "Record.List", "Record.Ddns" and "Record.Modify" also document "-7" and "-8" for one domain
// whose plan must be upgraded ("企业账号的域名需要升级才能设置",
// "代理名下用户的域名需要升级才能设置"; records.rst above). Only the message tells the two meanings
// apart: those two messages, and nothing else, make the code a failure of that domain's record.
inline constexpr std::array<AccountCode, 7> kAccountCodes{{
    {"-1", AccountPause::kGrowing, "登陆失败"},
    {"-2", AccountPause::kHour, "API使用超出限制"},
    {"-7", AccountPause::kGrowing, "无权使用此接口", "企业账号的域名需要升级才能设置"},
    {"-8", AccountPause::kHour, "登录失败次数过多，帐号被暂时封禁",
     "代理名下用户的域名需要升级才能设置"},
    // Also documented as "该帐户开启了登录区域保护，当前IP不在允许的区域内".
    {"85", AccountPause::kGrowing, "帐号异地登录，请求被拒绝"},
    {"-99", AccountPause::kGrowing, "此功能暂停开放，请稍候重试"},
    {"83", AccountPause::kGrowing, "该帐户已经被锁定，无法进行任何操作"},
}};

// The entry of kAccountCodes for `status_code` (an exact match) answered with `message`, or null
// when the code concerns only the call that got it, or its domain: a code whose domain_meaning
// `message` holds.
const AccountCode* FindAccountCode(std::string_view status_code, std::string_view message);

}  // namespace vantrel
