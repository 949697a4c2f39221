// The body of a POST request, with what describes it.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct RequestBody {
  std::string content_type;          // "application/json; charset=utf-8"
  std::vector<std::string> headers;  // further header lines: "X-TC-Action: DescribeRecordList"
  std::string bytes;
};

}  // namespace vantrel
