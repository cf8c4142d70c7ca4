/*
 * Reads the journal and compares what its entries recorded with the bytes now in the open
 * USERS.INF. An entry is settled in two steps: its path must name the board's file, then the slice
 * at its offset is matched against the entry's new and old bytes. StateOf does this from scratch
 * for a single entry, while SliceStates keeps the answers per path and per offset, so repeated
 * entries cost a map lookup. ReadSlices can fill that slice map ahead of time; Read finds only
 * what is already in it, whereas SliceAt reads a slice it lacks.
 */
#include "app/journal_board.h"

#include <algorithm>

#include "app/save_settings.h"
#include "app/shell_commands.h"
#include "platform/absolute_path.h"
#include "platform/file_identity.h"
#include "platform/forced_write.h"
#include "platform/journal_read.h"

namespace taltu {

std::optional<JournalContents> ReadBoardJournal(const Session& session, OutputStream& err) {
  const JournalFileText file = ReadJournalFile(JournalPlaceFor(session.options, session.board));
  // Empty contents are still a value, so a caller can tell a journal with nothing in it from one
  // that could not be read.
  if (file.missing) {
    WriteCommandMessage(err, "no journal at " + file.path + ": no change has been recorded there");
    return JournalContents{};
  }
  if (file.failure) {
    WriteCommandMessage(err, "the journal cannot be read: " + *file.failure);
    return std::nullopt;
  }
  return ParseJournal(file.text);
}

std::unique_ptr<JournalForReading> OpenBoardJournal(const Session& session, OutputStream& err) {
  auto journal = std::make_unique<JournalForReading>(JournalPlaceFor(session.options, session.board));
  if (journal->Missing()) {
    WriteCommandMessage(err, "no journal at " + journal->Path() + ": no change has been recorded there");
  } else if (journal->Failure()) {
    WriteCommandMessage(err, "the journal cannot be read: " + *journal->Failure());
    return nullptr;
  }
  return journal;
}

void ReportJournalProblems(OutputStream& err, const JournalContents& contents) {
  for (const JournalLineProblem& problem : contents.problems) {
    WriteCommandMessage(err, "journal line " + std::to_string(problem.number) + ": " + problem.why);
  }
}

std::optional<SliceBytes> SliceOnDisk(const Board& board, std::int64_t offset) {
  SliceBytes bytes{};
  const auto size = CurrentSizeOfOpenFile(board.inf);
  // Subtracting from the size, instead of adding to the offset, keeps a huge offset from the
  // journal from overflowing. With 5-byte slices in a 100-byte file, 95 is the last offset
  // accepted; a file shorter than a slice gives a negative limit and accepts none.
  if (offset < 0 || !size || offset > *size - static_cast<std::int64_t>(bytes.size())) return std::nullopt;
  if (ReadFresh(board.inf, offset, bytes) != bytes.size()) return std::nullopt;
  return bytes;
}

namespace {

// The entry's path names the open USERS.INF (whose own path and identity are given):
// the same bytes, or another name for it.
bool IsBoardInf(const std::string& infPath, const std::string& boardInf, const std::optional<FileIdentity>& open) {
  // Equal text settles it without a lookup. Otherwise both identities must be known, so a path
  // whose identity cannot be had counts as another file.
  if (infPath == boardInf) return true;
  const auto named = IdentityOfPath(infPath);
  return named && open && *named == *open;
}

bool IsBoardInf(const Board& board, const std::string& infPath) {
  return IsBoardInf(infPath, AbsoluteHostPath(board.paths.inf.View()), IdentityOfOpenFile(board.inf));
}

SliceState StateFrom(const JournalEntry& entry, bool boardInf, const std::optional<SliceBytes>& slice) {
  if (!boardInf) return SliceState::OtherFile;
  // New bytes are compared before old ones, so an entry whose old and new bytes are equal is
  // Current. A slice that could not be read matches neither and ends as ChangedSince.
  if (slice && *slice == entry.newBytes) return SliceState::Current;
  if (slice && *slice == entry.oldBytes) return SliceState::NotWritten;
  return SliceState::ChangedSince;
}

}  // namespace

SliceState SliceStates::Of(const JournalEntry& entry) {
  if (!NamesBoardInf(entry.infPath)) return SliceState::OtherFile;
  return InBoardInf(entry.offset, entry.oldBytes, entry.newBytes);
}

bool SliceStates::NamesBoardInf(const std::string& infPath) {
  auto path = isBoardInf_.find(infPath);
  if (path == isBoardInf_.end()) {
    // The open USERS.INF's own path and identity looked up once, however many paths
    // the journal names.
    if (!boardInf_) boardInf_.emplace(AbsoluteHostPath(board_.paths.inf.View()), IdentityOfOpenFile(board_.inf));
    path = isBoardInf_.emplace(infPath, IsBoardInf(infPath, boardInf_->first, boardInf_->second)).first;
  }
  return path->second;
}

const std::optional<SliceBytes>& SliceStates::SliceAt(std::int64_t offset) {
  if (last_ == nullptr || last_->first != offset) {
    auto slice = onDisk_.find(offset);
    if (slice == onDisk_.end()) slice = onDisk_.emplace(offset, SliceOnDisk(board_, offset)).first;
    // Pointers to elements of an unordered_map survive rehashing, so last_ stays valid as more
    // slices are added; erasing elements would break it.
    last_ = &*slice;
  }
  return last_->second;
}

const std::optional<SliceBytes>* SliceStates::Read(std::int64_t offset) const {
  const auto slice = onDisk_.find(offset);
  return slice == onDisk_.end() ? nullptr : &slice->second;
}

SliceState SliceStates::InBoardInf(std::int64_t offset, const SliceBytes& oldBytes, const SliceBytes& newBytes) {
  const std::optional<SliceBytes>& slice = SliceAt(offset);
  // The order of these tests must match StateFrom, or the cached and the fresh state of one entry
  // could differ.
  if (slice && *slice == newBytes) return SliceState::Current;
  if (slice && *slice == oldBytes) return SliceState::NotWritten;
  return SliceState::ChangedSince;
}

void SliceStates::ReadSlices(std::vector<std::int64_t> offsets) {
  if (!std::is_sorted(offsets.begin(), offsets.end())) std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  const std::int64_t slice = static_cast<std::int64_t>(SliceBytes{}.size());
  const auto size = CurrentSizeOfOpenFile(board_.inf);
  const auto inside = [&](std::int64_t offset) { return offset >= 0 && size && offset <= *size - slice; };
  // Slices closer than this share a read, of at most kMostRead bytes.
  constexpr std::int64_t kGap = 64 * 1024, kMostRead = 1024 * 1024;
  onDisk_.reserve(onDisk_.size() + offsets.size());
  last_ = nullptr;
  std::vector<std::uint8_t> block;
  for (std::size_t i = 0; i < offsets.size();) {
    const std::int64_t first = offsets[i];
    if (onDisk_.count(first) != 0) {
      ++i;
      continue;
    }
    if (!inside(first)) {
      onDisk_.emplace(first, std::nullopt);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    // The gap is measured between neighbouring starts. Offsets 0, 60000 and 200000 give one read
    // of 60005 bytes for the first two, as 60000 is within 65536, and a separate read for the
    // third, 140000 further on.
    while (end < offsets.size() && inside(offsets[end]) && offsets[end] - offsets[end - 1] <= kGap &&
           offsets[end] + slice - first <= kMostRead) {
      ++end;
    }
    block.resize(static_cast<std::size_t>(offsets[end - 1] + slice - first));
    const std::size_t got = ReadFresh(board_.inf, first, block);
    for (std::size_t k = i; k < end; ++k) {
      const auto at = static_cast<std::size_t>(offsets[k] - first);
      std::optional<SliceBytes> bytes;
      // After a short read, the slices that arrived whole are kept and the others are stored as
      // nothing. If 12 bytes came back from 1000, the slice at 1000 is kept (0 + 5 <= 12), but the
      // one at 1010 is not (10 + 5 > 12).
      if (at + static_cast<std::size_t>(slice) <= got) {
        bytes.emplace();
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(at), bytes->size(), bytes->begin());
      }
      // emplace leaves an existing element alone, so an offset read earlier keeps its first result
      // even when this block covers it again.
      onDisk_.emplace(offsets[k], bytes);
    }
    i = end;
  }
}

SliceState StateOf(const Board& board, const JournalEntry& entry) {
  // The path is checked first, so no slice is read for an entry of another file.
  if (!IsBoardInf(board, entry.infPath)) return SliceState::OtherFile;
  return StateFrom(entry, true, SliceOnDisk(board, entry.offset));
}

}  // namespace taltu
