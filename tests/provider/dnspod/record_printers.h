// Readable gtest output for the decoded replies.
#pragma once

#include <ostream>

#include <gtest/gtest.h>

#include "provider/dnspod/record_reply.h"

namespace vantrel {

inline void PrintTo(const ListedNumber& n, std::ostream* os) {
  switch (n.state) {
    case ListedNumber::State::kAbsent:
      *os << "absent";
      return;
    case ListedNumber::State::kNumber:
      *os << n.value;
      return;
    case ListedNumber::State::kUnreadable:
      *os << "unreadable";
      return;
  }
}

inline void PrintTo(const RecordInfo& r, std::ostream* os) {
  *os << "{Id=" << ::testing::PrintToString(r.Id) << " Ttl=" << ::testing::PrintToString(r.Ttl)
      << " Value=" << ::testing::PrintToString(r.Value)
      << " Enabled=" << ::testing::PrintToString(r.Enabled)
      << " Status=" << ::testing::PrintToString(r.Status)
      << " UpdatedOn=" << ::testing::PrintToString(r.UpdatedOn)
      << " Name=" << ::testing::PrintToString(r.Name)
      << " Line=" << ::testing::PrintToString(r.Line)
      << " LineId=" << ::testing::PrintToString(r.LineId)
      << " Type=" << ::testing::PrintToString(r.Type)
      << " MonitorStatus=" << ::testing::PrintToString(r.MonitorStatus)
      << " Remark=" << ::testing::PrintToString(r.Remark)
      << " UseAqb=" << ::testing::PrintToString(r.UseAqb)
      << " Mx=" << ::testing::PrintToString(r.Mx) << " Weight=";
  PrintTo(r.Weight, os);
  *os << "}";
}

inline void PrintTo(const RecordList& list, std::ostream* os) {
  *os << "{Status={Code=" << ::testing::PrintToString(list.Status.Code)
      << " Message=" << ::testing::PrintToString(list.Status.Message)
      << " CreatedAt=" << ::testing::PrintToString(list.Status.CreatedAt) << "} Info={RecordTotal=";
  PrintTo(list.Info.RecordTotal, os);
  *os << "} Records=[";
  for (const RecordInfo& r : list.Records) {
    *os << "\n  ";
    PrintTo(r, os);
  }
  *os << "]}";
}

inline void PrintTo(const DdnsReply& reply, std::ostream* os) {
  *os << "{Status={Code=" << ::testing::PrintToString(reply.Status.Code) << "}}";
}

inline void PrintTo(const ReplyStatus& reply, std::ostream* os) {
  *os << "{Status={Code=" << ::testing::PrintToString(reply.Status.Code)
      << " Message=" << ::testing::PrintToString(reply.Status.Message)
      << " CreatedAt=" << ::testing::PrintToString(reply.Status.CreatedAt) << "}}";
}

}  // namespace vantrel
