/*
 * Reads the application directory from USERS.INF and decides whether the 5 time-bank bytes can be
 * used. ReadAppDirectory depends on InfFile being open and its header already standing in
 * InfFileHeader, and it moves that file's position. TaltuSliceProblem touches no file: it compares
 * the values it is given and returns the first problem found, testing the declared size, then the
 * conference area, then the other entries in directory order.
 */
#include "userbase/slice_check.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/files.h"
#include "userbase/board.h"

namespace taltu {

namespace {

// "40-44": the bytes of a span, first and last.
std::string SpanText(const RecordSpan& span) {
  // The end of a span is exclusive, so begin 40 and end 45 print as "40-44".
  return std::to_string(span.begin) + "-" + std::to_string(span.end - 1);
}

// Another application's name for a one-line message: at most 15 bytes, and only the
// printable ASCII ones as they are.
std::string ShownName(const AppEntry& entry) {
  std::string name = AppNameOf(entry).Str().substr(0, 15);
  for (char& ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte > 0x7E) ch = '?';
  }
  return name;
}

}  // namespace

std::vector<AppEntry> ReadAppDirectory() {
  const std::int64_t inFile =
      (static_cast<std::int64_t>(RecordCount(InfFile)) - static_cast<std::int64_t>(kInfHeaderSize)) /
      static_cast<std::int64_t>(kAppEntrySize);
  // The division above drops an entry cut off by the end of the file, and a file shorter than its
  // header can give a negative count. The inner max turns that into 0, since clamp needs an upper
  // bound not below its lower one. With 10 entries declared and room for 3, count is 3.
  const std::int64_t count = std::clamp<std::int64_t>(
      std::min<std::int64_t>(InfFileHeader.AppCount, kMaxAppCount), 0, std::max<std::int64_t>(inFile, 0));
  std::vector<AppEntry> directory;
  directory.reserve(static_cast<std::size_t>(count));
  std::array<std::uint8_t, kAppEntrySize> bytes;
  // One seek is enough: the entries lie back to back, and each read goes on where the last one
  // stopped.
  SeekRecord(InfFile, static_cast<std::int32_t>(kInfHeaderSize));
  for (std::int64_t i = 0; i < count; ++i) {
    ReadBlock(InfFile, bytes, kAppEntrySize);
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
  if (const std::uint16_t declared = DeclaredSliceSize(taltu); declared < kTimeBankRecordSize) {
    return refuse(entry + ", declares " + std::to_string(declared) + (declared == 1 ? " byte" : " bytes") +
                  " of data; the time bank needs 5.");
  }
  // Only the first 5 bytes are compared, even when the entry declares more. The offset is widened
  // before the addition, so a large one cannot overflow.
  const RecordSpan slice{taltu.AppDataOffset,
                         static_cast<std::int64_t>(taltu.AppDataOffset) + static_cast<std::int64_t>(kTimeBankRecordSize)};
  const std::string overlaps = entry + " (" + SpanText(slice) + "), overlaps ";
  if (const RecordSpan conference = ConferenceArea(header); slice.Overlaps(conference)) {
    return refuse(overlaps + "the conference data (" + SpanText(conference) + ").");
  }
  for (std::size_t i = 0; i < directory.size(); ++i) {
    // TALTU would overlap itself. It is skipped by place, not by name, so a second entry with the
    // same name is still compared.
    if (i == taltuIndex) continue;
    const AppEntry& other = directory[i];
    const RecordSpan theirs{other.AppDataOffset,
                            static_cast<std::int64_t>(other.AppDataOffset) + DeclaredSliceSize(other)};
    if (slice.Overlaps(theirs)) {
      return refuse(overlaps + "entry " + std::to_string(i + 1) + ", " + ShownName(other) + " (" +
                    SpanText(theirs) + ").");
    }
  }
  return std::nullopt;
}

}  // namespace taltu
