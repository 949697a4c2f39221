#include "provider/http/reply_body.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

namespace vantrel {
namespace {

// libcurl calls it from C frames: an exception there would end in std::terminate.
static_assert(noexcept(AppendToReplyBody(nullptr, 0, 0, nullptr)));

TEST(ReplyBodyTest, KeepsBytesUpToTheLimitAndRefusesMore) {
  ReplyBody body;
  body.limit = 10;
  char data[] = "0123456789abc";
  EXPECT_EQ(AppendToReplyBody(data, 1, 6, &body), 6u);
  EXPECT_EQ(AppendToReplyBody(data + 6, 1, 0, &body), 0u);
  EXPECT_EQ(AppendToReplyBody(data + 6, 1, 4, &body), 4u);
  EXPECT_EQ(body.bytes, "0123456789");
  EXPECT_EQ(body.failure, ReplyBody::Failure::kNone);
  EXPECT_EQ(body.FailureText(), "");

  EXPECT_EQ(AppendToReplyBody(data + 10, 1, 1, &body), 0u);
  EXPECT_EQ(body.failure, ReplyBody::Failure::kTooLarge);
  EXPECT_EQ(body.bytes, "0123456789");
  EXPECT_EQ(body.FailureText(), "reply body larger than 10 bytes refused");
}

TEST(ReplyBodyTest, SizeTimesCountNeverWraps) {
  ReplyBody body;
  char data[] = "x";
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 + 2;
  EXPECT_EQ(AppendToReplyBody(data, 2, huge, &body), 0u);
  EXPECT_EQ(body.failure, ReplyBody::Failure::kTooLarge);
  EXPECT_EQ(body.FailureText(), "reply body larger than 4194304 bytes refused");
}

TEST(ReplyBodyTest, AStoreThatThrowsBecomesAFailureInsteadOfAnException) {
  // Without a limit, a count beyond what a string can hold makes append throw (before it reads
  // a byte); the callback must turn that into a refusal.
  ReplyBody body;
  body.limit = std::numeric_limits<std::size_t>::max();
  char data[] = "x";
  EXPECT_EQ(AppendToReplyBody(data, 1, body.bytes.max_size() + 1, &body), 0u);
  EXPECT_EQ(body.failure, ReplyBody::Failure::kNoMemory);
  EXPECT_EQ(body.FailureText(), "out of memory while reading the reply body");
}

}  // namespace
}  // namespace vantrel
