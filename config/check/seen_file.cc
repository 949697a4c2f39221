#include "config/check/seen_file.h"

#include "ini/ini_line.h"

namespace vantrel {

SeenFile WalkConfigText(std::string_view text) {
  SeenFile file;
  file.sections.emplace_back();
  std::map<std::string_view, std::size_t> index;
  std::size_t current = 0;
  ForEachIniLine(text, [&](int number, std::string_view raw) {
    const IniLine line = ReadIniLine(raw);
    if (line.kind == IniLine::Kind::kHeader) {
      const auto [it, added] = index.try_emplace(line.name, file.sections.size());
      if (added) file.sections.push_back(SeenSection{line.name, number, {}, {}, {}});
      current = it->second;
    } else if (line.kind == IniLine::Kind::kEntry) {
      SeenSection& section = file.sections[current];
      const SeenKey key{line.name, line.value, line.quoted, number};
      if (section.positions.try_emplace(key.name, section.keys.size()).second) {
        section.keys.push_back(key);
      } else {
        section.repeats.push_back(key);
      }
    } else if (line.kind == IniLine::Kind::kIgnored) {
      file.ignored.emplace_back(number, line.text);
    }
  });
  return file;
}

}  // namespace vantrel
