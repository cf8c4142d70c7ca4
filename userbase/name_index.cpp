#include "userbase/name_index.h"

#include "platform/files.h"
#include "platform/text.h"
#include "userbase/board.h"
#include "userbase/le.h"

namespace taltu {

IndexEntry DecodeIndexEntry(std::span<const std::uint8_t, kIndexEntrySize> bytes) {
  IndexEntry e;
  e.UserNumber = le::ReadU16(bytes.data());
  CopyText(bytes.data() + 2, e.IndexName);
  return e;
}

std::array<std::uint8_t, kIndexEntrySize> EncodeIndexEntry(const IndexEntry& e) {
  std::array<std::uint8_t, kIndexEntrySize> bytes{};
  le::WriteU16(bytes.data(), e.UserNumber);
  CopyText(e.IndexName, bytes.data() + 2);
  return bytes;
}

char IndexFileLetter(char first) {
  auto c = static_cast<unsigned char>(first);
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  if (c <= 'A') return 'A';
  if (c >= 'Z') return 'Z';
  return static_cast<char>(c);
}

BoundedString IndexFilePath(std::string_view name) {
  BoundedString path(kMaxPathLength, IndexPrefix);
  const char letter = IndexFileLetter(name[0]);
  path += std::string_view(&letter, 1);
  return path;
}

std::optional<std::uint16_t> LookupIndexedName(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const BoundedString path = IndexFilePath(text);

  // The board keeps files only for the letters in use: no file (or a directory
  // in its place) simply means no such name.
  FindFirstEntry(path, kMaskNoDirectories);
  if (DosLastError != 0) return std::nullopt;

  const ScopedShareMode readOnly(kShareReadOnly);
  RecordFile index;
  OpenRecordFile(index, path, kIndexEntrySize);

  std::optional<std::uint16_t> found;
  std::array<std::uint8_t, kIndexEntrySize> bytes;
  while (!found && !AtEnd(index)) {
    ReadRecord(index, bytes);
    const IndexEntry entry = DecodeIndexEntry(bytes);
    if (TextView(entry.IndexName).starts_with(text)) found = entry.UserNumber;
  }
  CloseFile(index);
  return found;
}

}  // namespace taltu
