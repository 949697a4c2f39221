// The reply decoders on arbitrary bytes: they never crash, fail only with "json: " errors, and
// give valid UTF-8 text; a reply that decodes as a record list decodes as a Record.Ddns reply
// with the same status code, and as a reply status with the same status. On input that
// nlohmann-json can judge, both decoders agree with the reference built on it, on accept/reject and
// on every field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "provider/dnspod/record_reply.h"
#include "support/utf8.h"
#include "tests/fuzz/fuzz_report.h"
#include "tests/testing/reference_reply_decoder.h"

namespace vantrel {
namespace {

using fuzz::Printable;

// The value is printed only for kNumber. The switch has no default, which lets compilers warn when
// a state is added without a case here, and kUnreadable breaks out to the last return so that each
// path returns a string.
std::string describe(const ListedNumber& n) {
  switch (n.state) {
    case ListedNumber::State::kAbsent:
      return "absent";
    case ListedNumber::State::kNumber:
      return std::to_string(n.value);
    case ListedNumber::State::kUnreadable:
      break;
  }
  return "unreadable";
}

// Weight goes through the ListedNumber overload and prints without quotes, as in Weight=5 or
// Weight=absent, while a text field holding the same digit prints as "5".
std::string describe(const RecordInfo& r) {
  return "{Id=" + Printable(r.Id) + " Ttl=" + Printable(r.Ttl) + " Value=" + Printable(r.Value) +
         " Enabled=" + Printable(r.Enabled) + " Status=" + Printable(r.Status) +
         " UpdatedOn=" + Printable(r.UpdatedOn) + " Name=" + Printable(r.Name) +
         " Line=" + Printable(r.Line) + " LineId=" + Printable(r.LineId) +
         " Type=" + Printable(r.Type) + " MonitorStatus=" + Printable(r.MonitorStatus) +
         " Remark=" + Printable(r.Remark) + " UseAqb=" + Printable(r.UseAqb) +
         " Mx=" + Printable(r.Mx) + " Weight=" + describe(r.Weight) + "}";
}

std::string describe(const RecordList& list) {
  std::string out = "{Status={Code=" + Printable(list.Status.Code) +
                    " Message=" + Printable(list.Status.Message) +
                    " CreatedAt=" + Printable(list.Status.CreatedAt) +
                    "} Info={RecordTotal=" + describe(list.Info.RecordTotal) + "} Records=[";
  // Each record gets its own line, so that two long lists in one mismatch report can be compared
  // by eye.
  for (const RecordInfo& r : list.Records) out += "\n  " + describe(r);
  return out + "]}";
}

std::string describe(const DdnsReply& reply) {
  return "{Status={Code=" + Printable(reply.Status.Code) + "}}";
}

std::string describe(const ReplyStatus& reply) {
  return "{Status={Code=" + Printable(reply.Status.Code) +
         " Message=" + Printable(reply.Status.Message) +
         " CreatedAt=" + Printable(reply.Status.CreatedAt) + "}}";
}

// Serves the reference's replies, where nullopt stands for rejected input. The call inside picks
// the overload for the reply type, so a new reply type needs only its own describe.
template <typename Reply>
std::string describe(const std::optional<Reply>& reply) {
  return reply ? describe(*reply) : "failure";
}

// Looks at the error before the reply, so the contents of a reply whose decode failed are not
// reported as if they meant something.
template <typename Reply>
std::string describe(const Error& error, const Reply& reply) {
  return error.ok() ? describe(reply) : "failure: " + error.Message();
}

[[noreturn]] void fail(const std::string& input, const std::string& what) {
  fuzz::Fail("record_reply_fuzzer", input, what);
}

bool isValidUtf8(const std::string& s) { return ToValidUtf8(s) == s; }

// Covers the status and the text fields of every record. Weight and RecordTotal are left out
// because they are a state and a number, with no text to check.
bool allValidUtf8(const RecordList& list) {
  if (!isValidUtf8(list.Status.Code) || !isValidUtf8(list.Status.Message) ||
      !isValidUtf8(list.Status.CreatedAt)) {
    return false;
  }
  for (const RecordInfo& r : list.Records) {
    // Going through pointers avoids copying the strings. The list is kept by hand, so a string
    // field added to RecordInfo has to be added here and in describe.
    for (const std::string* field :
         {&r.Id, &r.Ttl, &r.Value, &r.Enabled, &r.Status, &r.UpdatedOn, &r.Name, &r.Line, &r.LineId,
          &r.Type, &r.MonitorStatus, &r.Remark, &r.UseAqb, &r.Mx}) {
      if (!isValidUtf8(*field)) return false;
    }
  }
  return true;
}

// Decodes the same bytes three times into separate replies, then compares them with each other and
// at last with the reference. The comparisons with each other need no reference, so they hold for
// any input at all.
void check(const std::string& input) {
  RecordList list;
  const Error list_error = DecodeRecordList(input, list);
  DdnsReply ddns;
  const Error ddns_error = DecodeDdnsReply(input, ddns);
  ReplyStatus status;
  const Error status_error = DecodeReplyStatus(input, status);

  for (const Error* error : {&list_error, &ddns_error, &status_error}) {
    // Passes only when the prefix stands at position 0, because rfind may not match further right
    // than its start position.
    if (!error->ok() && error->Message().rfind("json: ", 0) != 0) {
      fail(input, "error without the \"json: \" prefix: " + error->Message());
    }
  }
  if (list_error.ok() && !allValidUtf8(list)) {
    fail(input, "record list holds invalid UTF-8: " + describe(list));
  }
  if (ddns_error.ok() && !isValidUtf8(ddns.Status.Code)) {
    fail(input, "Record.Ddns reply holds invalid UTF-8: " + describe(ddns));
  }
  if (status_error.ok() &&
      (!isValidUtf8(status.Status.Code) || !isValidUtf8(status.Status.Message) ||
       !isValidUtf8(status.Status.CreatedAt))) {
    fail(input, "reply status holds invalid UTF-8: " + describe(status));
  }
  // The Record.Ddns reply reads a subset of what the record list reads.
  if (list_error.ok() && (!ddns_error.ok() || ddns.Status.Code != list.Status.Code)) {
    // Also reached when the Record.Ddns decoder rejects what the record list decoder accepted;
    // describe then shows its error. The reverse is no failure, since the list decoder reads more
    // and may reject more.
    fail(input,
         "record list " + describe(list) + " but Record.Ddns reply " + describe(ddns_error, ddns));
  }
  // So does the status alone, and it reads the record list's status whole.
  if (list_error.ok() && (!status_error.ok() || status.Status != list.Status)) {
    // Here the whole Status is compared, not just its Code, as both replies carry Code, Message
    // and CreatedAt.
    fail(input,
         "record list " + describe(list) + " but reply status " + describe(status_error, status));
  }

  const testing::ReferenceDecoding want = testing::ReferenceDecode(input);
  // Input without a verdict must stop here: its empty reference replies would otherwise look like
  // rejections.
  if (!want.judged) return;
  const std::string nlohmann =
      "\nnlohmann: " + (want.parsed ? std::string("accepted") : want.parse_error);
  // The first test settles accept or reject, so the second dereferences the reference's list only
  // when it exists. If both reject, the replies and the wording of the errors are not compared.
  if (list_error.ok() != want.record_list.has_value() ||
      (list_error.ok() && list != *want.record_list)) {
    fail(input, "DecodeRecordList gives " + describe(list_error, list) + "\nreference gives " +
                    describe(want.record_list) + nlohmann);
  }
  if (ddns_error.ok() != want.ddns_reply.has_value() ||
      (ddns_error.ok() && ddns != *want.ddns_reply)) {
    fail(input, "DecodeDdnsReply gives " + describe(ddns_error, ddns) + "\nreference gives " +
                    describe(want.ddns_reply) + nlohmann);
  }
  if (status_error.ok() != want.reply_status.has_value() ||
      (status_error.ok() && status != *want.reply_status)) {
    fail(input, "DecodeReplyStatus gives " + describe(status_error, status) + "\nreference gives " +
                    describe(want.reply_status) + nlohmann);
  }
}

}  // namespace
}  // namespace vantrel

// Builds the string from pointer and length, so a zero byte does not cut the input short.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::check(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
