#include "service/service_presence.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "service/fd_output.h"
#include "service/update_run.h"

namespace vantrel {

namespace {

std::string recordsFile(const std::string& directory) { return directory + "/records"; }

std::string announced(const DomainConfig& record) {
  return std::string(RecordTypeName(record.Type)) + " " + RecordName(record);
}

Error systemError(const std::string& what) {
  return Error::Fail(what + ": " + std::strerror(errno));
}

}  // namespace

Error AnnounceServiceRecords(const std::string& directory, const Config& config) {
  std::string text;
  for (const DomainConfig& record : config.DomainList) text += announced(record) + "\n";
  // Written beside it and renamed over it, so that a reader never sees half a list.
  const std::string path = recordsFile(directory);
  const std::string temporary = path + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return systemError(temporary);
  Error error = WriteAll(fd, text);
  if (close(fd) != 0 && error.ok()) error = systemError(temporary);
  if (!error.ok()) {
    unlink(temporary.c_str());
    return error;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) return systemError(path);
  return Error();
}

std::vector<std::string> RecordsKeptByService(const std::string& directory, const Config& config) {
  std::ifstream file(recordsFile(directory));
  std::set<std::string> kept;
  for (std::string line; std::getline(file, line);) kept.insert(line);
  std::vector<std::string> shared;
  for (const DomainConfig& record : config.DomainList) {
    if (!kept.contains(announced(record))) continue;
    std::string name = RecordName(record);
    if (record.Type == RecordType::kAAAA) name += " (AAAA)";
    if (std::find(shared.begin(), shared.end(), name) == shared.end()) shared.push_back(name);
  }
  return shared;
}

std::string CheckRequestFile(const std::string& directory) { return directory + "/check"; }

Error AskServiceToCheck(const std::string& directory) {
  const std::string path = CheckRequestFile(directory);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return systemError(path);
  close(fd);
  return Error();
}

}  // namespace vantrel
