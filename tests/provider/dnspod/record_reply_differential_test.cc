// The reply decoders against nlohmann-json: on a corpus of UTF-8 inputs, both must agree on
// accept/reject and on every decoded field. The reference (tests/testing/reference_reply_decoder)
// applies the decoding rules to nlohmann's tree itself, so it shares no code with the decoder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "provider/dnspod/record_reply.h"
#include "tests/provider/dnspod/record_printers.h"
#include "tests/testing/reference_reply_decoder.h"

namespace vantrel {
namespace {

// ---- The corpus. ----

const char* const kHandWritten[] = {
    R"({"status":{"code":"1","message":"ok","created_at":"2024-03-02 10:15:07"},)"
    R"("domain":{"id":86219475,"ttl":600,"dnspod_ns":["a","b"],"can_handle_at_ns":true},)"
    R"("records":[{"id":"1","ttl":"600","value":"203.0.113.7","enabled":"1",)"
    R"("status":"enabled","updated_on":"2024-03-01 22:41:12","name":"home",)"
    R"("line":"\u9ed8\u8ba4","line_id":"0","type":"A","weight":null,"monitor_status":"",)"
    R"("remark":"","use_aqb":"no","mx":"0"}]})",
    R"({"status":{"code":"1"},"record":{"id":1376209877,"value":"198.51.100.23"}})",
    R"({"STATUS":{"CODE":"1","code":"2","Code":"3"},"Records":[null,{"NAME":"a"}]})",
    R"({"status":{"code":"1","CODE":"2"},"records":[{"name":"a","Name":"b"}]})",
    R"({"status":{"code":"-1","Code":"1"},"Status":{"message":"m"}})",
    "{\"\xC5\xBFtatus\":{\"code\":\"1\"},\"records\":[{\"remar\xE2\x84\xAA\":\"x\"}]}",
    // The key is U+0131 (dotless i) and d: the d spelled \x64, since a hex escape would take
    // a following letter d into itself.
    "{\"records\":[{\"\xC4\xB1\x64\":\"1\",\"\xC3\xA9\":\"2\"}]}",
    R"({"status":{"code":"1","message":"m"},"Status":{"code":"2"},"status":{"message":"n"}})",
    R"({"status":{"code":1}})",
    R"({"status":{"code":"1","CODE":1}})",
    R"({"status":"1"})",
    R"({"records":{}})",
    R"({"records":[1]})",
    R"({"records":[{"id":1}]})",
    R"({"status":{"code":"1"},"info":{"record_total":"3001","Record_Total":3002},"records":[]})",
    R"({"info":{"record_total":-0},"records":[{"weight":"0100"},{"weight":1e2},{"weight":[]}]})",
    R"({"info":[],"records":[{"weight":null,"WEIGHT":18446744073709551615}]})",
    R"({"info":{"record_total":"18446744073709551616"},"info":null})",
    R"({"status":{"message":"\ud83d\ude00 \u00e9 \"q\" \\ \/ \b\f\n\r\t \u0000"}})",
    R"({"x":[[[[[[[[[[{"y":[1e-5,-0,0.5E+2]}]]]]]]]]]],"status":null,"records":null})",
    R"({"status":{"code":"1","ttl":123456789012345678901234567890}})",
    "null",
    " \t\r\n{} \n",
    "[]",
    "\"x\"",
    "12",
    "true",
    "",
    "{",
    "{}}",
    "{} x",
    "{\"a\":01}",
    "{\"a\":1.}",
    "{\"a\":.5}",
    "{\"a\":+1}",
    "{\"a\":-}",
    "{\"a\":[1,]}",
    "{\"a\":{\"b\":1,}}",
    "{\"a\" 1}",
    "{\"a\":tru}",
    "{\"a\":\"\\x\"}",
    "{\"a\":\"\\u12\"}",
    "{\"a\":\"tab\there\"}",
    "{\f}",
    "{\"a\":\"\x7F\"}",
};

// Random replies shaped like the provider's, with keys in every case, the odd value of
// another type, and white space anywhere between tokens.
class ReplyGenerator {
 public:
  explicit ReplyGenerator(unsigned seed) : rng_(seed) {}

  std::string Reply() {
    out_.clear();
    if (chance(10)) {
      value(3);  // anything at all
    } else {
      object({"status", "STATUS", "Status", "\xC5\xBFtatus", "records", "Records", "RECORDS",
              "domain", "info", "code"},
             [&](const std::string& key) {
               const std::string folded = testing::FoldKey(key);
               if (folded == "status") {
                 if (chance(90)) return statusObject();
               } else if (folded == "records") {
                 if (chance(90)) return records();
               } else if (folded == "info") {
                 if (chance(80)) return infoObject();
               }
               value(2);
             });
    }
    return out_;
  }

 private:
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng_) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
  }

  void space() {
    if (chance(20)) out_ += pick<std::string>({" ", "\t", "\n", "\r", "  ", "\r\n"});
  }

  void text() {
    out_ += '"';
    const int parts = std::uniform_int_distribution<int>(0, 4)(rng_);
    for (int i = 0; i < parts; ++i) {
      out_ += pick<std::string>({"a", "home", "1", "203.0.113.7", " ", "\\n", "\\\"", "\\\\", "\\/",
                                 "\\u00e9", "\\u9ed8\\u8ba4", "\\ud83d\\ude00", "\\u0000",
                                 "\xC3\xA9", "\xE9\xBB\x98", "\xF0\x9F\x98\x80", "\x7F"});
    }
    out_ += '"';
  }

  void value(int depth) {
    space();
    const int kind = std::uniform_int_distribution<int>(0, depth > 0 ? 7 : 5)(rng_);
    switch (kind) {
      case 0:
        out_ += "null";
        break;
      case 1:
        out_ += pick<std::string>({"true", "false"});
        break;
      case 2:
        out_ += pick<std::string>({"0", "-0", "7", "600", "-12", "1.5", "2e3", "-1E-2", "0.25e+1",
                                   "86219475", "18446744073709551616"});
        break;
      case 3:
      case 4:
      case 5:
        text();
        break;
      case 6:
        array(depth - 1);
        break;
      default:
        object({"a", "id", "ID", "code", "x"}, [&](const std::string&) { value(depth - 1); });
        break;
    }
    space();
  }

  void array(int depth) {
    out_ += '[';
    const int n = std::uniform_int_distribution<int>(0, 3)(rng_);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out_ += ',';
      value(depth);
    }
    space();
    out_ += ']';
  }

  template <typename ValueWriter>
  void object(const std::vector<std::string>& keys, ValueWriter write_value) {
    out_ += '{';
    const int n = std::uniform_int_distribution<int>(0, 4)(rng_);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out_ += ',';
      space();
      const std::string& key = pick(keys);
      out_ += '"' + key + '"';
      space();
      out_ += ':';
      write_value(key);
    }
    space();
    out_ += '}';
  }

  void textField() {
    space();
    if (chance(4)) {
      value(1);  // another type now and then, null included
    } else {
      text();
    }
    space();
  }

  void statusObject() {
    space();
    object({"code", "CODE", "Code", "message", "Message", "created_at", "extra"},
           [&](const std::string&) { textField(); });
    space();
  }

  // A count as text or as a number, of any size or shape, or now and then another value.
  void numberField() {
    space();
    if (chance(15)) {
      value(1);
    } else if (chance(50)) {
      out_ += '"' +
              pick<std::string>({"0", "7", "3000", "007", "-3", "1.0", "", "x1",
                                 "18446744073709551615", "18446744073709551616",
                                 "000000000000000000000042", "99999999999999999999"}) +
              '"';
    } else {
      out_ += pick<std::string>({"0", "-0", "7", "3000", "-3", "1.0", "2e3", "18446744073709551615",
                                 "18446744073709551616", "99999999999999999999"});
    }
    space();
  }

  void infoObject() {
    space();
    object({"record_total", "RECORD_TOTAL", "sub_domains", "records_num"},
           [&](const std::string&) { numberField(); });
    space();
  }

  void records() {
    space();
    out_ += '[';
    const int n = std::uniform_int_distribution<int>(0, 3)(rng_);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out_ += ',';
      space();
      if (chance(10)) {
        value(1);
      } else {
        object({"id", "ID", "name", "Name", "type", "value", "line", "line_id", "remar\xE2\x84\xAA",
                "mx", "weight", "hold"},
               [&](const std::string& key) {
                 if (key == "weight" && chance(70)) return numberField();
                 textField();
               });
      }
      space();
    }
    out_ += ']';
    space();
  }

  std::mt19937 rng_;
  std::string out_;
};

// Small edits that turn good JSON into bad, or into other good JSON.
std::string mutate(std::string s, std::mt19937& rng) {
  const auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const std::string tokens = "{}[],:\"\\0-.eE+ ntfu1";
  const int edits = 1 + static_cast<int>(below(3));
  for (int i = 0; i < edits; ++i) {
    const std::size_t at = s.empty() ? 0 : below(s.size() + 1);
    switch (below(5)) {
      case 0:  // delete a byte
        if (at < s.size()) s.erase(at, 1);
        break;
      case 1:  // insert a token byte
        s.insert(at, 1, tokens[below(tokens.size())]);
        break;
      case 2:  // replace a byte
        if (at < s.size()) s[at] = tokens[below(tokens.size())];
        break;
      case 3:  // duplicate a slice
        if (at < s.size()) s.insert(at, s.substr(at, 1 + below(8)));
        break;
      default:  // cut off the end
        s.resize(at);
        break;
    }
  }
  return s;
}

// ---- The comparison. ----

enum class Outcome { kCompared, kSkipped };

Outcome compare(const std::string& input) {
  const testing::ReferenceDecoding want = testing::ReferenceDecode(input);
  if (!want.judged) return Outcome::kSkipped;
  SCOPED_TRACE("input: " + ::testing::PrintToString(input));
  SCOPED_TRACE("nlohmann: " + (want.parsed ? std::string("accepted") : want.parse_error));

  RecordList got_list;
  const Error list_error = DecodeRecordList(input, got_list);
  EXPECT_EQ(list_error.ok(), want.record_list.has_value())
      << (list_error.ok() ? "" : list_error.Message());
  if (list_error.ok() && want.record_list) {
    EXPECT_EQ(got_list, *want.record_list);
  }

  DdnsReply got_ddns;
  const Error ddns_error = DecodeDdnsReply(input, got_ddns);
  EXPECT_EQ(ddns_error.ok(), want.ddns_reply.has_value())
      << (ddns_error.ok() ? "" : ddns_error.Message());
  if (ddns_error.ok() && want.ddns_reply) {
    EXPECT_EQ(got_ddns, *want.ddns_reply);
  }

  ReplyStatus got_status;
  const Error status_error = DecodeReplyStatus(input, got_status);
  EXPECT_EQ(status_error.ok(), want.reply_status.has_value())
      << (status_error.ok() ? "" : status_error.Message());
  if (status_error.ok() && want.reply_status) {
    EXPECT_EQ(got_status, *want.reply_status);
  }
  return Outcome::kCompared;
}

TEST(RecordReplyDifferentialTest, AgreesWithNlohmannJson) {
  std::vector<std::string> corpus(std::begin(kHandWritten), std::end(kHandWritten));
  ReplyGenerator generate(20240302);
  for (int i = 0; i < 600; ++i) corpus.push_back(generate.Reply());
  std::mt19937 rng(7);
  const std::size_t seeds = corpus.size();
  for (int i = 0; i < 2400; ++i) {
    corpus.push_back(
        mutate(corpus[std::uniform_int_distribution<std::size_t>(0, seeds - 1)(rng)], rng));
  }

  std::size_t compared = 0;
  std::size_t accepted = 0;
  for (const std::string& input : corpus) {
    if (compare(input) != Outcome::kCompared) continue;
    ++compared;
    RecordList list;
    if (DecodeRecordList(input, list).ok()) ++accepted;
    if (HasFailure()) break;  // one clear report is enough
  }
  // The corpus must mostly be judged, and hold both good and bad replies in number.
  EXPECT_GT(compared, corpus.size() * 9 / 10);
  EXPECT_GT(accepted, compared / 10);
  EXPECT_LT(accepted, compared * 9 / 10);
}

}  // namespace
}  // namespace vantrel
