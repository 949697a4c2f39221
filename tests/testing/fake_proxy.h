// A recording HTTP proxy on loopback that forwards nothing. A plain-HTTP request sent through
// it (absolute-form target, e.g. "GET http://host/path") is answered 200 with the body
// "proxied " + target; a CONNECT (how HTTPS goes through a proxy) is recorded and refused with
// 403. Either way the request shows that the client chose this proxy.
#pragma once

#include <string>
#include <vector>

#include "tests/testing/fake_http_server.h"

namespace vantrel::testing {

class FakeProxy {
 public:
  FakeProxy();

  // "http://127.0.0.1:<port>", the value for HTTP_PROXY and friends.
  std::string Url() const { return server_.Url(""); }
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }

 private:
  FakeHttpServer server_;
};

}  // namespace vantrel::testing
