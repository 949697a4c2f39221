#include "service/run_wiring.h"

#include <utility>

#include "provider/http/public_ip.h"

namespace vantrel {

RunWiring::RunWiring(RunParts parts)
    : parts_(std::move(parts)),
      dnspod_(
          parts_.login_token,
          [this](const std::string& url, const Form& form) {
            Result<std::string> reply = parts_.client->PostForm(url, form);
            if (parts_.saw_post) parts_.saw_post(reply.error);
            return reply;
          },
          parts_.record_api_base),
      context_{
          .lookup_public_ip =
              [this] {
                Result<std::string> ip = GetPublicNetworkIp(*parts_.client, parts_.echo_url);
                if (parts_.saw_lookup) parts_.saw_lookup(ip.error);
                return ip;
              },
          .last_public_network_ip = parts_.last_public_network_ip,
          .run_order = parts_.run_order,
          .logger = parts_.logger,
          .record_api_pause = parts_.record_api_pause,
          .progress = parts_.progress,
      } {}

}  // namespace vantrel
