// The board's name index files PCBNDX.A to PCBNDX.Z: 27-byte entries mapping an
// indexed name to its USERS record number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/text.h"
#include "userbase/fixed_text.h"

namespace taltu {

inline constexpr std::size_t kIndexEntrySize = 27;
inline constexpr std::size_t kIndexNameWidth = 25;

struct IndexEntry {
  std::uint16_t UserNumber = 0;  // USERS record number, from 1
  FixedText<kIndexNameWidth> IndexName{};
};

IndexEntry DecodeIndexEntry(std::span<const std::uint8_t, kIndexEntrySize> bytes);
std::array<std::uint8_t, kIndexEntrySize> EncodeIndexEntry(const IndexEntry& entry);

// The letter of the index file that holds names beginning with first: the board files
// a name under its first character upper-cased, every character at or below "A" (digits,
// most punctuation) under A and every one at or above "Z" ("~", bytes past 127) under Z.
char IndexFileLetter(char first);

// The index file that holds a name (which must not be empty): the board's index prefix
// (its directory and "PCBNDX.") + IndexFileLetter of its first character. Every reader of the index asks here, so that
// the choice lives in one place.
BoundedString IndexFilePath(std::string_view indexPrefix, std::string_view name);

// The UserNumber of the first entry, in file order, whose name begins with text (letters
// compared regardless of case, Cp437Upper) in the index file IndexFilePath(indexPrefix,
// text). The file is opened read-only for this
// lookup alone. No index file for that character is "not found"; any other failure of
// the file is a run-time error.
std::optional<std::uint16_t> LookupIndexedName(std::string_view indexPrefix, std::string_view text);

// The same from entry number firstEntry (0-based) of that file on: the match and where it
// stands, so that a repeated search can go on after it.
struct IndexMatch {
  std::uint16_t UserNumber = 0;
  std::size_t Entry = 0;
};
std::optional<IndexMatch> LookupIndexedNameFrom(std::string_view indexPrefix, std::string_view text,
                                               std::size_t firstEntry);

}  // namespace taltu
