// The fields of an HTTP form post.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vantrel {

// The fields of an HTTP form post: key -> values. The ordered map gives the ascending byte
// order of keys that the encoding needs.
using Form = std::map<std::string, std::vector<std::string>>;

}  // namespace vantrel
