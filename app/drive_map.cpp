/*
 * Translates by text alone, without asking the file system: the constructor puts each directory
 * under its letter's index, 0 to 25, and Map looks the letter up there and appends the rest of the
 * path, its case kept.
 */
#include "app/drive_map.h"

namespace taltu {

namespace {

std::optional<std::size_t> LetterIndex(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::size_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::size_t>(c - 'a');
  return std::nullopt;
}

}  // namespace

DriveMap::DriveMap(const std::vector<std::pair<char, std::string>>& drives) {
  for (const auto& [letter, directory] : drives) {
    if (const auto index = LetterIndex(letter)) directories_[*index] = directory;
  }
}

DriveMap::Mapped DriveMap::Map(std::string_view dosPath) const {
  const auto index = dosPath.size() >= 2 && dosPath[1] == ':' ? LetterIndex(dosPath[0])
                                                              : std::nullopt;
  if (!index) {
    return {"", "'" + std::string(dosPath) + "' does not begin with a drive letter (C:\\...)"};
  }
  const char letter = static_cast<char>('A' + *index);
  if (!directories_[*index]) {
    return {"", "drive " + std::string(1, letter) + ": has no mapping; give --drive " +
                    std::string(1, letter) + "=DIRECTORY"};
  }
  std::string path = *directories_[*index];
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string_view rest = dosPath.substr(2);
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  if (!rest.empty()) {
    // Only a mapping to / still ends in a slash here; adding another would turn C:\PCB into //PCB.
    if (path.empty() || path.back() != '/') path += '/';
    for (char c : rest) path += c == '\\' ? '/' : c;
  }
  return {path, ""};
}

}  // namespace taltu
