#include "config/relative_file.h"

#include <filesystem>
#include <system_error>

namespace vantrel {

namespace {

// The directory that holds `path`: "/" for a file in the root, "." for a bare name.
std::string directoryOf(const std::string& path) {
  std::size_t end = path.rfind('/');
  if (end == std::string::npos) return ".";
  while (end > 0 && path[end - 1] == '/') --end;  // "a//b" lies in "a"
  return end == 0 ? "/" : path.substr(0, end);
}

}  // namespace

std::string RelativeFileTo(const std::optional<std::string>& executable_path,
                           const std::string& file) {
  if (!executable_path.has_value()) return file;
  const std::string dir = directoryOf(*executable_path);
  return dir.back() == '/' ? dir + file : dir + "/" + file;
}

std::string RelativeFile(const std::string& file) {
  // The kernel names the executable file itself, with every symbolic link resolved.
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return RelativeFileTo(std::nullopt, file);
  return RelativeFileTo(exe.string(), file);
}

}  // namespace vantrel
