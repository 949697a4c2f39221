#include "config/check/file_access.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "config/shown_text.h"

namespace vantrel {

namespace {

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

void CheckAccess(const std::string& path, std::vector<CheckFinding>& findings) {
  struct stat file_status {};
  if (::stat(path.c_str(), &file_status) == 0 && S_ISREG(file_status.st_mode) &&
      (file_status.st_mode & 077) != 0) {
    findings.push_back({CheckFinding::Severity::kWarning, 0,
                        "others than its owner have access to this file (mode " +
                            modeText(file_status.st_mode) + "), which holds the token: chmod 600 " +
                            ShownText(path, SIZE_MAX)});
  }
  // Built whole rather than assigned: GCC 12's -Wrestrict misfires on assigning a literal here in
  // Release builds.
  const std::string parent = std::filesystem::path(path).parent_path().string();
  const std::string folder = parent.empty() ? std::string(".") : parent;
  struct stat folder_status {};
  if (::stat(folder.c_str(), &folder_status) == 0 && S_ISDIR(folder_status.st_mode) &&
      (folder_status.st_mode & 077) != 0) {
    findings.push_back(
        {CheckFinding::Severity::kWarning, 0,
         "the folder " + ShownText(folder, SIZE_MAX) + " is open to others than its owner (mode " +
             modeText(folder_status.st_mode) + "): chmod 700 " + ShownText(folder, SIZE_MAX)});
  }
}

}  // namespace vantrel
