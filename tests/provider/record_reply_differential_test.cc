// The reply decoder against nlohmann-json: on a corpus of UTF-8 inputs, both must agree on
// accept/reject and on every decoded field. nlohmann parses (through its SAX interface, which
// keeps every member in order, duplicates included); the test then applies the decoding rules
// to the parsed tree itself, so the reference shares no code with the decoder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "provider/record_reply.h"
#include "support/utf8.h"
#include "tests/provider/record_printers.h"

namespace vantrel {
namespace {

// ---- The reference: a JSON tree from nlohmann, and the decoding rules applied to it. ----

struct Node {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type;
  std::string text{};               // kString
  std::vector<std::string> keys{};  // kObject: keys[i] names items[i]
  std::vector<Node> items{};        // kArray elements or kObject values
};

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<Node> root;
  int error_id = 0;  // nlohmann's exception id when the parse failed
  std::string error_text;

  bool null() override { return add({Node::Type::kNull}); }
  bool boolean(bool) override { return add({Node::Type::kBool}); }
  bool number_integer(number_integer_t) override { return add({Node::Type::kNumber}); }
  bool number_unsigned(number_unsigned_t) override { return add({Node::Type::kNumber}); }
  bool number_float(number_float_t, const string_t&) override { return add({Node::Type::kNumber}); }
  bool string(string_t& val) override { return add({Node::Type::kString, val}); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    open_.push_back({Node::Type::kObject});
    return true;
  }
  bool key(string_t& val) override {
    open_.back().keys.push_back(val);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    open_.push_back({Node::Type::kArray});
    return true;
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error_id = ex.id;
    error_text = ex.what();
    return false;
  }

 private:
  bool add(Node node) {
    if (open_.empty()) {
      root = std::move(node);
    } else {
      open_.back().items.push_back(std::move(node));
    }
    return true;
  }
  bool close() {
    Node done = std::move(open_.back());
    open_.pop_back();
    return add(std::move(done));
  }

  std::vector<Node> open_;
};

// Simple case folding for our lower-case ASCII key names, done on the bytes: long s and the
// Kelvin sign are the only characters outside ASCII that fold onto ASCII letters.
std::string foldKey(const std::string& key) {
  std::string folded;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key.compare(i, 2, "\xC5\xBF") == 0) {
      folded += 's';
      i += 1;
    } else if (key.compare(i, 3, "\xE2\x84\xAA") == 0) {
      folded += 'k';
      i += 2;
    } else if (key[i] >= 'A' && key[i] <= 'Z') {
      folded += static_cast<char>(key[i] - 'A' + 'a');
    } else {
      folded += key[i];
    }
  }
  return folded;
}

// The members of `object` that belong to the field `name`, null ones left out, in the order in
// which they count: folded matches, then exact ones, each group in input order. The last one
// is the field's value.
std::vector<const Node*> membersFor(const Node& object, const std::string& name) {
  std::vector<const Node*> folded;
  std::vector<const Node*> exact;
  for (std::size_t i = 0; i < object.keys.size(); ++i) {
    if (object.items[i].type == Node::Type::kNull) continue;
    if (object.keys[i] == name) {
      exact.push_back(&object.items[i]);
    } else if (foldKey(object.keys[i]) == name) {
      folded.push_back(&object.items[i]);
    }
  }
  folded.insert(folded.end(), exact.begin(), exact.end());
  return folded;
}

// Sets `out` from the text fields of `object`; false when one holds another type.
bool mapText(const Node& object, const std::vector<std::pair<std::string, std::string*>>& fields) {
  for (const auto& [name, out] : fields) {
    for (const Node* value : membersFor(object, name)) {
      if (value->type != Node::Type::kString) return false;
      *out = value->text;
    }
  }
  return true;
}

bool mapRecord(const Node& node, RecordInfo& r) {
  if (node.type == Node::Type::kNull) return true;
  if (node.type != Node::Type::kObject) return false;
  return mapText(node, {{"id", &r.Id},
                        {"ttl", &r.Ttl},
                        {"value", &r.Value},
                        {"enabled", &r.Enabled},
                        {"status", &r.Status},
                        {"updated_on", &r.UpdatedOn},
                        {"name", &r.Name},
                        {"line", &r.Line},
                        {"line_id", &r.LineId},
                        {"type", &r.Type},
                        {"monitor_status", &r.MonitorStatus},
                        {"remark", &r.Remark},
                        {"use_aqb", &r.UseAqb},
                        {"mx", &r.Mx}});
}

std::optional<RecordList> mapRecordList(const Node& root) {
  RecordList list;
  if (root.type == Node::Type::kNull) return list;
  if (root.type != Node::Type::kObject) return std::nullopt;
  for (const Node* status : membersFor(root, "status")) {
    if (status->type != Node::Type::kObject) return std::nullopt;
    ListStatus s;
    if (!mapText(*status,
                 {{"code", &s.Code}, {"message", &s.Message}, {"created_at", &s.CreatedAt}}))
      return std::nullopt;
    list.Status = s;
  }
  for (const Node* records : membersFor(root, "records")) {
    if (records->type != Node::Type::kArray) return std::nullopt;
    std::vector<RecordInfo> all(records->items.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!mapRecord(records->items[i], all[i])) return std::nullopt;
    }
    list.Records = all;
  }
  return list;
}

std::optional<DdnsReply> mapDdnsReply(const Node& root) {
  DdnsReply reply;
  if (root.type == Node::Type::kNull) return reply;
  if (root.type != Node::Type::kObject) return std::nullopt;
  for (const Node* status : membersFor(root, "status")) {
    if (status->type != Node::Type::kObject) return std::nullopt;
    DdnsStatus s;
    if (!mapText(*status, {{"code", &s.Code}})) return std::nullopt;
    reply.Status = s;
  }
  return reply;
}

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
    "{\"\xC5\xBFtatus\":{\"code\":\"1\"},\"records\":[{\"remar\xE2\x84\xAA\":\"x\"}]}",
    "{\"records\":[{\"\xC4\xB1"
    "d\":\"1\",\"\xC3\xA9\":\"2\"}]}",
    R"({"status":{"code":"1","message":"m"},"Status":{"code":"2"},"status":{"message":"n"}})",
    R"({"status":{"code":1}})",
    R"({"status":{"code":"1","CODE":1}})",
    R"({"status":"1"})",
    R"({"records":{}})",
    R"({"records":[1]})",
    R"({"records":[{"id":1}]})",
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
               const std::string folded = foldKey(key);
               if (folded == "status") {
                 if (chance(90)) return statusObject();
               } else if (folded == "records") {
                 if (chance(90)) return records();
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
               [&](const std::string&) { textField(); });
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

// Why an input cannot be judged by nlohmann, or empty when it can. Such inputs are left to
// the table tests:
//  - bytes that are not UTF-8: nlohmann rejects them, we replace them;
//  - a raw NUL byte: nlohmann takes it for the end of input and accepts "{}\0junk";
//  - a leading byte order mark: nlohmann skips one; we follow RFC 8259 without it.
std::string unjudgeable(const std::string& input) {
  if (ToValidUtf8(input) != input) return "not UTF-8";
  if (input.find('\0') != std::string::npos) return "raw NUL";
  if (input.rfind("\xEF\xBB\xBF", 0) == 0) return "byte order mark";
  return "";
}

Outcome compare(const std::string& input) {
  if (!unjudgeable(input).empty()) return Outcome::kSkipped;
  TreeBuilder tree;
  const bool parsed = nlohmann::json::sax_parse(input.begin(), input.end(), &tree);
  // nlohmann refuses escapes of lone surrogates, which we read as U+FFFD, and fails on
  // numbers beyond the range of a double (error 406), which we never convert.
  if (!parsed && (tree.error_id == 406 || tree.error_text.find("surrogate") != std::string::npos)) {
    return Outcome::kSkipped;
  }
  SCOPED_TRACE("input: " + ::testing::PrintToString(input));
  SCOPED_TRACE("nlohmann: " + (parsed ? std::string("accepted") : tree.error_text));

  const std::optional<RecordList> want_list =
      parsed ? mapRecordList(*tree.root) : std::optional<RecordList>();
  RecordList got_list;
  const Error list_error = DecodeRecordList(input, got_list);
  EXPECT_EQ(list_error.ok(), want_list.has_value())
      << (list_error.ok() ? "" : list_error.Message());
  if (list_error.ok() && want_list) {
    EXPECT_EQ(got_list, *want_list);
  }

  const std::optional<DdnsReply> want_ddns =
      parsed ? mapDdnsReply(*tree.root) : std::optional<DdnsReply>();
  DdnsReply got_ddns;
  const Error ddns_error = DecodeDdnsReply(input, got_ddns);
  EXPECT_EQ(ddns_error.ok(), want_ddns.has_value())
      << (ddns_error.ok() ? "" : ddns_error.Message());
  if (ddns_error.ok() && want_ddns) {
    EXPECT_EQ(got_ddns, *want_ddns);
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
