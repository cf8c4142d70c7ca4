/*
 * Finds TALTU's entry in the USERS.INF directory and decides whether its five bytes in each user
 * record can be used without touching other data. FindTaltuEntry gathers the header, entry, index
 * and data start in an InfLayout, which the caller then passes to CheckInfLayout. That check tests
 * the sizes and the offset first, then reads the directory again and compares the slice with the
 * conference data and the other applications' slices. The first problem found is returned as an
 * exit code and a message; an empty result means none was found.
 */
#include "userbase/inf_layout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace taltu {

namespace {

constexpr std::string_view kTaltuName = "TALTU";

// "40-44": the bytes of a span, first and last.
std::string SpanText(const RecordSpan& span) {
  // The span's end is exclusive, hence the - 1. It suits spans that are not empty, as those passed
  // here are: TALTU's has five bytes, and the others are shown after an overlap was found.
  return std::to_string(span.begin) + "-" + std::to_string(span.end - 1);
}

// Another application's name for a one-line message: at most 15 bytes, and only the
// printable ASCII ones as they are.
std::string ShownName(const AppEntry& entry) {
  std::string name = AppNameOf(entry).Str().substr(0, 15);
  for (char& ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    // One '?' replaces one byte, so control bytes such as a line feed cannot split the message and
    // its length stays the same.
    if (byte < 0x20 || byte > 0x7E) ch = '?';
  }
  return name;
}

}  // namespace

std::int64_t InfLayout::RecordStart(std::int32_t r) const {
  // With 2 applications the data starts at 2 x 34 + 16 = 84, so record 3 of size 150 starts at 2 x
  // 150 + 84 = 384.
  return (static_cast<std::int64_t>(r) - 1) * header.InfRecordSize + dataStart;
}

std::int64_t InfLayout::BytesLoaded() const {
  // For an offset of 60 this is 65. The head's size is the lower bound, for an offset that would
  // put the slice's end before the end of the head.
  return std::max<std::int64_t>(kInfUserHeadSize,
                                static_cast<std::int64_t>(taltu.AppDataOffset) + kTimeBankRecordSize);
}

std::optional<InfLayout> FindTaltuEntry(RecordFile& inf) {
  InfLayout layout;
  std::array<std::uint8_t, kInfHeaderSize> headerBytes;
  // Reads from the current position without a seek, so the file has to stand at its start.
  ReadBlock(inf, headerBytes, kInfHeaderSize);
  layout.header = DecodeInfHeader(headerBytes);
  // With no entries the loop's end test, which starts at 1, would not stop it at the directory's
  // end.
  if (layout.header.AppCount == 0) return std::nullopt;

  // Read one entry after the other; the last entry is tested like every other.
  AppEntry entry;
  std::array<std::uint8_t, kAppEntrySize> entryBytes;
  std::uint32_t i = 1;
  for (;; ++i) {
    ReadBlock(inf, entryBytes, kAppEntrySize);
    entry = DecodeAppEntry(entryBytes);
    if (i == layout.header.AppCount || AppNameOf(entry) == kTaltuName) break;
  }
  if (!(AppNameOf(entry) == kTaltuName)) return std::nullopt;
  layout.taltu = entry;
  // i counts from 1, while the index counts from 0, as TaltuSliceProblem needs it to skip this
  // entry.
  layout.taltuIndex = static_cast<std::uint16_t>(i - 1);
  // Wraps for more than 1926 entries; CheckInfLayout refuses such a file.
  layout.dataStart = static_cast<std::uint16_t>(layout.header.AppCount * kAppEntrySize + kInfHeaderSize);
  return layout;
}

std::optional<InfLayoutProblem> CheckInfLayout(RecordFile& inf, const InfLayout& layout) {
  if (auto problem = RecordLayoutProblem(layout.header, layout.taltu)) return problem;
  // Reached with an offset that lies behind the head and inside the record. ReadAppDirectory seeks
  // by itself, so the file's position beforehand does not matter.
  return TaltuSliceProblem(layout.header, layout.taltu, layout.taltuIndex, ReadAppDirectory(inf, layout.header));
}

std::optional<InfLayoutProblem> RecordLayoutProblem(const InfHeader& header, const AppEntry& taltu) {
  if (header.AppCount > kMaxAppCount) {
    return InfLayoutProblem{kExitTooManyApps,
                            "USERS.INF lists more than 1926 applications; the file cannot be used."};
  }
  // Every per-user record begins with the 33-byte head; a shorter record would make the
  // head of one user run into the next user's record.
  if (header.InfRecordSize < static_cast<std::int32_t>(kInfUserHeadSize)) {
    return InfLayoutProblem{kExitInfRecordTooShort,
                            "USERS.INF user records are shorter than 33 bytes; the file cannot be used."};
  }
  const std::int64_t offset = taltu.AppDataOffset;
  // The head holds the user's name and message counters: a slice inside it would make a
  // balance change overwrite them.
  if (offset >= 0 && offset < static_cast<std::int64_t>(kInfUserHeadSize)) {
    return InfLayoutProblem{kExitTaltuSliceOutside,
                            "USERS.INF puts the TALTU data inside the 33-byte user head; it cannot be used."};
  }
  // With a record size of 64 the highest offset accepted is 59, which puts the slice at bytes
  // 59-63.
  if (offset < 0 ||
      offset > static_cast<std::int64_t>(header.InfRecordSize) -
                    static_cast<std::int64_t>(kTimeBankRecordSize)) {
    return InfLayoutProblem{kExitTaltuSliceOutside,
                            "USERS.INF puts the TALTU data outside the user record; it cannot be used."};
  }
  return std::nullopt;
}

std::vector<AppEntry> ReadAppDirectory(RecordFile& inf, const InfHeader& header) {
  // Whole entries that fit behind the header: a file of 100 bytes has room for (100 - 16) / 34 =
  // 2.
  const std::int64_t inFile =
      (static_cast<std::int64_t>(RecordCount(inf)) - static_cast<std::int64_t>(kInfHeaderSize)) /
      static_cast<std::int64_t>(kAppEntrySize);
  // The smallest of the declared count, the limit and what the file holds, so a header that claims
  // too many entries gives a shorter list instead of a read past the end. The upper bound is kept
  // at 0 or more because std::clamp requires it not to be below the lower one.
  const std::int64_t count = std::clamp<std::int64_t>(
      std::min<std::int64_t>(header.AppCount, kMaxAppCount), 0, std::max<std::int64_t>(inFile, 0));
  std::vector<AppEntry> directory;
  directory.reserve(static_cast<std::size_t>(count));
  std::array<std::uint8_t, kAppEntrySize> bytes;
  SeekRecord(inf, static_cast<std::int32_t>(kInfHeaderSize));
  for (std::int64_t i = 0; i < count; ++i) {
    ReadBlock(inf, bytes, kAppEntrySize);
    directory.push_back(DecodeAppEntry(bytes));
  }
  return directory;
}

std::optional<InfLayoutProblem> TaltuSliceProblem(const InfHeader& header, const AppEntry& taltu,
                                                  std::size_t taltuIndex,
                                                  std::span<const AppEntry> directory) {
  // "USERS.INF entry 2, TALTU": the entry by its place, as the directory lists it.
  const std::string entry = "USERS.INF entry " + std::to_string(taltuIndex + 1) + ", TALTU";
  const auto refuse = [](std::string message) {
    return InfLayoutProblem{kExitTaltuSliceOutside, std::move(message)};
  };
  // A larger declared size passes, but the comparisons below cover the five bytes this program
  // uses, not the whole declared slice.
  if (const std::uint16_t declared = DeclaredSliceSize(taltu); declared < kTimeBankRecordSize) {
    return refuse(entry + ", declares " + std::to_string(declared) + (declared == 1 ? " byte" : " bytes") +
                  " of data; the time bank needs 5.");
  }
  const RecordSpan slice{taltu.AppDataOffset,
                         static_cast<std::int64_t>(taltu.AppDataOffset) + static_cast<std::int64_t>(kTimeBankRecordSize)};
  const std::string overlaps = entry + " (" + SpanText(slice) + "), overlaps ";
  if (const RecordSpan conference = ConferenceArea(header); slice.Overlaps(conference)) {
    return refuse(overlaps + "the conference data (" + SpanText(conference) + ").");
  }
  for (std::size_t i = 0; i < directory.size(); ++i) {
    // Skipped by place and not by name, so a second entry named TALTU is compared like the others.
    if (i == taltuIndex) continue;
    const AppEntry& other = directory[i];
    const RecordSpan theirs{other.AppDataOffset,
                            static_cast<std::int64_t>(other.AppDataOffset) + DeclaredSliceSize(other)};
    // TALTU at 40 has [40, 45): a slice of 10 bytes at 44 overlaps it, one at 45 does not. An
    // application that declares 0 bytes has an empty span and cannot overlap.
    if (slice.Overlaps(theirs)) {
      return refuse(overlaps + "entry " + std::to_string(i + 1) + ", " + ShownName(other) + " (" +
                    SpanText(theirs) + ").");
    }
  }
  return std::nullopt;
}

}  // namespace taltu
