/*
 * Finds a user's record number by the beginning of an indexed name. LookupIndexedName starts
 * LookupIndexedNameFrom at entry 0; that picks one file by the text's first character, then
 * decodes and compares its entries in order until one matches or the file ends. No state is kept
 * between lookups, so a caller goes on with a search by passing the last match's Entry plus one.
 */
#include "userbase/name_index.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp437_case.h"
#include "platform/files.h"
#include "platform/host_paths.h"
#include "platform/path_report.h"
#include "platform/text.h"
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
  // Unsigned, so that bytes past 127 compare above 'Z' and not, as negative chars, below 'A': 'm'
  // gives M, '7' gives A, '~' gives Z.
  auto c = static_cast<unsigned char>(first);
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  if (c <= 'A') return 'A';
  if (c >= 'Z') return 'Z';
  return static_cast<char>(c);
}

BoundedString IndexFilePath(std::string_view indexPrefix, std::string_view name) {
  BoundedString path(kMaxPathLength, indexPrefix);
  const char letter = IndexFileLetter(name[0]);
  path += std::string_view(&letter, 1);
  return path;
}

std::optional<std::uint16_t> LookupIndexedName(std::string_view indexPrefix, std::string_view text) {
  if (auto match = LookupIndexedNameFrom(indexPrefix, text, 0)) return match->UserNumber;
  return std::nullopt;
}

std::optional<IndexMatch> LookupIndexedNameFrom(std::string_view indexPrefix, std::string_view text,
                                               std::size_t firstEntry) {
  // IndexFilePath reads the first character, so empty text must stop here.
  if (text.empty()) return std::nullopt;
  const BoundedString path = IndexFilePath(indexPrefix, text);

  // The board keeps files only for the letters in use: no file (or a directory
  // in its place) simply means no such name.
  if (!IsFileAt(path.View())) return std::nullopt;

  RecordFile index;
  OpenRecordFile(index, path, kIndexEntrySize, Access::ReadOnly);

  std::optional<IndexMatch> found;
  std::array<std::uint8_t, kIndexEntrySize> bytes;
  // An index file has fewer than 2^31 entries of 27 bytes; any later start finds nothing.
  const std::size_t start = std::min<std::size_t>(firstEntry, INT32_MAX);
  // The cast to a 32-bit record number stays in range only because start was capped above.
  SeekRecord(index, static_cast<std::int32_t>(start));
  for (std::size_t number = start; !found && !AtEnd(index); ++number) {
    ReadRecord(index, bytes);
    const IndexEntry entry = DecodeIndexEntry(bytes);
    if (StartsWithIgnoringCase(TextView(entry.IndexName), text)) found = IndexMatch{entry.UserNumber, number};
  }
  CloseFile(index);
  return found;
}

}  // namespace taltu
