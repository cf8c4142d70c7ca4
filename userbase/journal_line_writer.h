// The planned lines of a run of many changes, byte for byte as FormatJournalLine writes
// each entry, at a fraction of its cost: the texts every line of the run shares (the
// operator, both paths, the batch) turned into JSON once, each line appended to the
// caller's buffer without an allocation of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/change_id.h"
#include "userbase/inf_format.h"

namespace taltu {

class JournalLineWriter {
 public:
  // The texts all the lines share, as JournalEntry holds them.
  JournalLineWriter(std::string_view operatorName, std::string_view usersPath, std::string_view infPath,
                    std::string_view batch);

  // What one line has of its own, as JournalEntry holds it; a line without an outcome.
  struct Line {
    std::string_view time;
    std::uint32_t user = 0;
    std::string_view name;  // code page 437, trailing blanks cut
    std::int32_t infRecord = 0;
    std::int64_t offset = 0;
    std::array<std::uint8_t, kTimeBankRecordSize> oldBytes{};
    std::array<std::uint8_t, kTimeBankRecordSize> newBytes{};
    std::string_view via;
    std::uint32_t reverts = 0;
    ChangeIdStamp id;  // the change's name, as AppendChangeId writes it
  };

  // Appends the line with its newline.
  void Append(std::string& out, const Line& line);

 private:
  std::string sharedHead_;  // ,"operator":...,"inf":...,"user":
  std::string head_;        // {"time":... and the shared head
  std::string batch_;       // ,"batch":"..." or nothing, and the line's end
  // The last time and via seen, and their JSON: they change seldom within a run.
  std::string time_;
  std::string via_;
  std::string viaJson_;
};

}  // namespace taltu
