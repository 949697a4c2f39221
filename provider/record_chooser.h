// The search that both record clients make through a list of records: which record a
// FindRecord call means (provider/record_api.h), and the "record not found" message when the
// list holds none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "provider/record_api.h"

namespace vantrel {

// Meets the records of a list one at a time, in listed order, over as many pages as the client
// reads. Holds references to its arguments, which must outlive it.
class RecordChooser {
 public:
  RecordChooser(const std::string& domain, const std::string& name, const std::string& type,
                const RecordChoice& choice);

  // Looks at one listed record. True when it is the record meant, with an id: the client makes
  // it a FoundRecord and hands it to Found. Without a choice, the first record of the name and
  // type decides, also when it lacks the id that a change needs (then no record is meant); with
  // one, records without an id are passed over.
  bool Offer(std::string_view id, std::string_view name, std::string_view type,
             std::string_view line, std::string_view line_id);
  // True once a record of the name, type and choice has been met.
  bool Decided() const { return decided_; }

  // `record`, the one meant, with the records alike that the list held (FoundRecord::alike).
  FoundRecord Found(FoundRecord record) const;

  // Why no record is meant: "record not found: no A record named www in example.com", for a
  // choice with " on line 电信", " on line id 10=0" or " with id 7" before " in"; then, for a
  // choice, what the records of the name and type are where there are some: " (lines there:
  // 默认, 联通)", " (line ids there: 0, 10=1)", " (ids there: 11 on 默认, 12 on 电信)";
  // otherwise `otherwise` (the client's words about the records of the type).
  std::string NotFoundMessage(std::string_view otherwise) const;

 private:
  bool meant(std::string_view id, std::string_view line, std::string_view line_id) const;

  const std::string& domain_;
  const std::string& name_;
  const std::string& type_;
  const RecordChoice& choice_;
  bool decided_ = false;
  std::vector<RecordPlace> alike_;     // of the name and type, with an id
  std::vector<std::string> line_ids_;  // theirs, in the same order
};

}  // namespace vantrel
