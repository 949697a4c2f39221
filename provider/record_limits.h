// Bounds that every record client's decoding keeps, whatever a reply holds.
#pragma once

#include <cstddef>

namespace vantrel {

// The most elements a list of records in one reply may have ("records" of the token API's
// "Record.List", "RecordList" of API 3.0's DescribeRecordList). DNSPod lists at most 3,000 records
// in one call; the bound keeps what one decode allocates small whatever the reply holds (a 4 MiB
// reply of empty elements would otherwise become over a million records of 14 texts each).
inline constexpr std::size_t kMaxRecords = 10'000;

}  // namespace vantrel
