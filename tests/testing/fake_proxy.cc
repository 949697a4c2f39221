/*
 * Installs one handler on the wrapped server; nothing is ever queued, so it answers each request,
 * and a refused CONNECT also closes the connection.
 */
#include "tests/testing/fake_proxy.h"

namespace vantrel::testing {

FakeProxy::FakeProxy() {
  server_.SetHandler([](const RecordedRequest& request) {
    if (request.method == "CONNECT") {
      ScriptedReply refused = ScriptedReply::Text(403, "tunnels refused");
      refused.close_connection = true;
      return refused;
    }
    return ScriptedReply::Text(200, "proxied " + request.target);
  });
}

}  // namespace vantrel::testing
