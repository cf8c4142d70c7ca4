// Where things lie in USERS.INF: the header and the TALTU entry of its directory, read
// from the open file, and the checks that refuse a layout this program cannot use
// without reading one user's data as another's or writing outside the Taltu slice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "userbase/inf_format.h"
#include "userbase/layout_exit_codes.h"

namespace taltu {

// The layout the positions of every user's data are worked out from.
struct InfLayout {
  InfHeader header;
  AppEntry taltu;
  std::uint16_t taltuIndex = 0;  // 0-based place of the TALTU entry in the directory
  std::uint16_t dataStart = 0;   // byte position of per-user record 1

  // Byte position in USERS.INF of per-user record r (r >= 1); 64-bit, so that no record
  // number and size can overflow into another user's record.
  std::int64_t RecordStart(std::int32_t r) const;
  // How many bytes from a record's start loading a user reads: the head, and the time
  // bank.
  std::int64_t BytesLoaded() const;
};

// Refusal of a USERS.INF layout, or of a board without the TALTU entry.
struct InfLayoutProblem {
  int exitCode = 0;
  std::string message;  // one line, under 80 characters for the usual names and offsets
};

// Reads the header and the directory from the current position of inf (its start) up to
// the first entry named exactly "TALTU". Nothing when there is none. A file that ends
// early is a run-time error 100.
std::optional<InfLayout> FindTaltuEntry(RecordFile& inf);

// Checks the layout that FindTaltuEntry has just found, then TALTU's 5 bytes against its
// declared size, the conference information and the slices of the other applications
// (the directory read again from inf).
std::optional<InfLayoutProblem> CheckInfLayout(RecordFile& inf, const InfLayout& layout);
// The first part alone: the header's sizes and TALTU's offset, from the values given.
std::optional<InfLayoutProblem> RecordLayoutProblem(const InfHeader& header, const AppEntry& taltu);

// The application directory read from inf: the header's AppCount entries (at most 1926),
// as far as the file holds them. A file cut inside its directory holds no user records
// either: the entries it lacks have no bytes to clash with.
std::vector<AppEntry> ReadAppDirectory(RecordFile& inf, const InfHeader& header);

// Why TALTU's slice cannot be used, or nothing: its declared size is less than the 5
// bytes of the time bank, or its 5 bytes overlap the conference information or the
// slice of any other entry of the directory (taltuIndex is TALTU's own place in it).
std::optional<InfLayoutProblem> TaltuSliceProblem(const InfHeader& header, const AppEntry& taltu,
                                                  std::size_t taltuIndex,
                                                  std::span<const AppEntry> directory);

}  // namespace taltu
