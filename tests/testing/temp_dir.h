// A temporary directory that is removed with everything in it when the object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `content` to `name` inside the directory and returns the file's full path.
  std::string WriteFile(const std::string& name, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vantrel::testing
