// API 3.0's reply decoders on arbitrary bytes: they never crash, fail only with "json: " errors,
// and give valid UTF-8 text; a reply that decodes as a record list decodes as a status reply
// with the same request id and error. On input that nlohmann-json can judge, both decoders agree
// with the reference built on it, on accept/reject and on every field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "provider/tencentcloud/api_reply.h"
#include "support/utf8.h"
#include "tests/fuzz/fuzz_report.h"
#include "tests/testing/reference_api_reply_decoder.h"

namespace vantrel {
namespace {

using fuzz::Printable;

// Printable puts text in quotes, so a missing error reads as a bare none and cannot be mistaken
// for an error whose Code and Message are both empty.
std::string describe(const std::optional<ApiError>& error) {
  if (!error) return "none";
  return "{Code=" + Printable(error->Code) + " Message=" + Printable(error->Message) + "}";
}

std::string describe(const RecordItem& r) {
  return "{RecordId=" + Printable(r.RecordId) + " Name=" + Printable(r.Name) +
         " Type=" + Printable(r.Type) + " Value=" + Printable(r.Value) +
         " Line=" + Printable(r.Line) + " LineId=" + Printable(r.LineId) +
         " TTL=" + Printable(r.TTL) + "}";
}

std::string describe(const RecordListReply& reply) {
  std::string out = "{RequestId=" + Printable(reply.RequestId) + " Error=" + describe(reply.Error) +
                    " RecordList=[";
  for (const RecordItem& r : reply.RecordList) out += "\n  " + describe(r);
  return out + "]}";
}

std::string describe(const StatusReply& reply) {
  return "{RequestId=" + Printable(reply.RequestId) + " Error=" + describe(reply.Error) + "}";
}

// Serves the reference's replies, where nullopt means that it rejected the input. A
// std::optional<ApiError> argument still picks the non-template overload above, so an absent error
// prints as none and not as failure.
template <typename Reply>
std::string describe(const std::optional<Reply>& reply) {
  return reply ? describe(*reply) : "failure";
}

// Serves the decoders' replies: the reply is printed only after a successful decode, and the error
// message takes its place otherwise.
template <typename Reply>
std::string describe(const Error& error, const Reply& reply) {
  return error.ok() ? describe(reply) : "failure: " + error.Message();
}

[[noreturn]] void fail(const std::string& input, const std::string& what) {
  fuzz::Fail("api_reply_fuzzer", input, what);
}

// Text counts as valid when ToValidUtf8 finds nothing to change in it.
bool isValidUtf8(const std::string& s) { return ToValidUtf8(s) == s; }

bool validUtf8(const std::optional<ApiError>& error) {
  return !error || (isValidUtf8(error->Code) && isValidUtf8(error->Message));
}

bool allValidUtf8(const RecordListReply& reply) {
  if (!isValidUtf8(reply.RequestId) || !validUtf8(reply.Error)) return false;
  for (const RecordItem& r : reply.RecordList) {
    // A string field added to RecordItem needs a place in this list and in describe, or bad text
    // in it passes here and a mismatch report does not show it.
    for (const std::string* field :
         {&r.RecordId, &r.Name, &r.Type, &r.Value, &r.Line, &r.LineId, &r.TTL}) {
      if (!isValidUtf8(*field)) return false;
    }
  }
  return true;
}

// The checks that need only the decoders run first, so they also cover input that the reference
// does not judge. A failed check aborts, so later ones can count on the earlier ones having held.
void check(const std::string& input) {
  RecordListReply list;
  const Error list_error = DecodeRecordListReply(input, list);
  StatusReply status;
  const Error status_error = DecodeStatusReply(input, status);

  for (const Error* error : {&list_error, &status_error}) {
    // With start position 0, rfind can match only at the very beginning: "json: x" passes, "bad
    // json: x" does not.
    if (!error->ok() && error->Message().rfind("json: ", 0) != 0) {
      fail(input, "error without the \"json: \" prefix: " + error->Message());
    }
  }
  if (list_error.ok() && !allValidUtf8(list)) {
    fail(input, "record list reply holds invalid UTF-8: " + describe(list));
  }
  if (status_error.ok() && (!isValidUtf8(status.RequestId) || !validUtf8(status.Error))) {
    fail(input, "status reply holds invalid UTF-8: " + describe(status));
  }
  // The status reply reads a subset of what the record list reply reads.
  if (list_error.ok() &&
      (!status_error.ok() || status.RequestId != list.RequestId || status.Error != list.Error)) {
    fail(input, "record list reply " + describe(list) + " but status reply " +
                    describe(status_error, status));
  }

  const testing::ReferenceApiDecoding want = testing::ReferenceDecodeApiReply(input);
  if (!want.judged) return;
  const std::string nlohmann =
      "\nnlohmann: " + (want.parsed ? std::string("accepted") : want.parse_error);
  // Accept or reject is compared first, so both sides are known to have accepted before the
  // reference's reply is dereferenced. Two rejections agree whatever their messages say.
  if (list_error.ok() != want.record_list.has_value() ||
      (list_error.ok() && list != *want.record_list)) {
    fail(input, "DecodeRecordListReply gives " + describe(list_error, list) + "\nreference gives " +
                    describe(want.record_list) + nlohmann);
  }
  if (status_error.ok() != want.status.has_value() ||
      (status_error.ok() && status != *want.status)) {
    fail(input, "DecodeStatusReply gives " + describe(status_error, status) + "\nreference gives " +
                    describe(want.status) + nlohmann);
  }
}

}  // namespace
}  // namespace vantrel

// The length goes along with the pointer, so zero bytes inside the input reach the decoders.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::check(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
