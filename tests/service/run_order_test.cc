#include "service/run_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

TEST(RunOrderTest, TicketsFollowTheOrderOfStarting) {
  RunOrder order;
  const RunOrder::Ticket first = order.Start();
  const RunOrder::Ticket second = order.Start();
  EXPECT_LT(first, second);
  EXPECT_LT(second, order.Start());
}

// Overtaken against its definition, on lookups that end in every order: a run is overtaken when
// any lookup with a higher ticket found another address.
TEST(RunOrderTest, OvertakenMeansALaterRunFoundAnotherAddress) {
  const std::vector<std::string> addresses = {"192.0.2.1", "192.0.2.2", "192.0.2.3"};
  std::mt19937 rng(8);
  for (int round = 0; round < 300; ++round) {
    RunOrder order;
    std::vector<RunOrder::Ticket> tickets(8);
    for (RunOrder::Ticket& ticket : tickets) ticket = order.Start();
    std::shuffle(tickets.begin(), tickets.end(), rng);
    std::vector<std::pair<RunOrder::Ticket, std::string>> looked;
    for (const RunOrder::Ticket ticket : tickets) {
      const std::string& ip = addresses[rng() % addresses.size()];
      order.Looked(ticket, ip);
      looked.emplace_back(ticket, ip);
      for (RunOrder::Ticket run = 0; run <= tickets.size() + 1; ++run) {
        for (const std::string& mine : addresses) {
          const bool want = std::any_of(looked.begin(), looked.end(), [&](const auto& lookup) {
            return lookup.first > run && lookup.second != mine;
          });
          ASSERT_EQ(order.Overtaken(run, mine), want) << "round " << round << ", run " << run;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
