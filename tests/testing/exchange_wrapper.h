// Test doubles at the HTTP exchange seam (provider/http/http_exchange.h): a wrapper that
// forwards every exchange to another one, for tests that watch or change what passes, and an
// exchange whose form posts a function answers.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "provider/http/http_exchange.h"

namespace vantrel::testing {

// Forwards every exchange to `target`; derive and override what the test watches.
class HttpExchangeWrapper : public HttpExchange {
 public:
  explicit HttpExchangeWrapper(HttpExchange& target) : target_(target) {}

  Result<std::string> PostForm(const std::string& url, const Form& form) override {
    return target_.PostForm(url, form);
  }
  Result<std::string> Post(const std::string& url, const RequestBody& body) override {
    return target_.Post(url, body);
  }
  Result<std::string> Get(const std::string& url) override { return target_.Get(url); }
  Result<std::string> GetOverIpv6(const std::string& url) override {
    return target_.GetOverIpv6(url);
  }

 private:
  HttpExchange& target_;
};

// Every GET (the address lookup) answers `reply`; posts go to the target.
class FixedEcho : public HttpExchangeWrapper {
 public:
  FixedEcho(HttpExchange& target, Result<std::string> reply)
      : HttpExchangeWrapper(target), reply_(std::move(reply)) {}
  Result<std::string> Get(const std::string&) override { return reply_; }

 private:
  Result<std::string> reply_;
};

// Answers every form post, post and GET with `reply` and counts them; keeps the default
// GetOverIpv6, as an exchange that cannot keep to IPv6 does.
class FixedReplyExchange : public HttpExchange {
 public:
  explicit FixedReplyExchange(std::string reply) : reply_(std::move(reply)) {}

  Result<std::string> PostForm(const std::string&, const Form&) override { return answer(); }
  Result<std::string> Post(const std::string&, const RequestBody&) override { return answer(); }
  Result<std::string> Get(const std::string&) override { return answer(); }
  int calls() const { return calls_; }

 private:
  Result<std::string> answer() {
    ++calls_;
    return {reply_, Error()};
  }
  std::string reply_;
  int calls_ = 0;
};

// Form posts go to `post`; other requests fail.
class FormPostExchange : public HttpExchange {
 public:
  using FormPost = std::function<Result<std::string>(const std::string& url, const Form& form)>;
  explicit FormPostExchange(FormPost post) : post_(std::move(post)) {}

  Result<std::string> PostForm(const std::string& url, const Form& form) override {
    return post_(url, form);
  }
  Result<std::string> Post(const std::string& url, const RequestBody&) override {
    return {{}, Error::Fail("no other POST expected: " + url)};
  }
  Result<std::string> Get(const std::string& url) override {
    return {{}, Error::Fail("no GET expected: " + url)};
  }

 private:
  FormPost post_;
};

}  // namespace vantrel::testing
