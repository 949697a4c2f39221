// What `vantrelctl update` says under a record's line when the record's name has several records
// of its type and the record section did not choose among them (config/record_choice.h):
//   "www.example.com has 3 A records (lines 电信, 默认, 联通); the first listed, on 电信, was
//    changed; set line = to choose"
// and, where the records are on one line (or the section names the line, which holds several):
//   "www.example.com has 2 A records on 默认 (ids 11, 12); the first listed there, 11, was
//    changed; set record_id = to choose"
#pragma once

#include <string>

#include "config/config.h"
#include "provider/record_api.h"
#include "service/run_outcome.h"

namespace vantrel {

// The note for `record`, found as `found` (with the records alike that its list held), whose
// report says `result`; empty when the record was alone where it was chosen, or chosen by id.
// Lines and ids from the API are shown with their printable characters only.
std::string ChoiceNote(const DomainConfig& record, const FoundRecord& found,
                       RunOutcome::RecordReport::Result result);

}  // namespace vantrel
