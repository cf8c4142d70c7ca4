// --revert ENTRY: puts the old bytes of one journal entry back, only while the slice on
// disk still holds that entry's new bytes, through the same safe save as the screen;
// journalled with "via": "revert" and the number of the entry.
// --revert BATCH is app/batch_revert.
#pragma once

#include <string>

#include "app/journal_board.h"
#include "userbase/board.h"
#include "userbase/user_loading.h"

namespace taltu {

struct CommandContext;

int RunRevertCommand(CommandContext& context);

// Why the entry cannot be put back as things stand (the user loaded into user); empty
// when it can. sliceNow, when given, stands for the slice's bytes on disk (a run that
// puts back several changes of one slice in turn).
std::string WhyNotRevertible(const Board& board, const JournalEntry& entry, LoadedUser& user,
                             const SliceBytes* sliceNow = nullptr);

// Why the line cannot be reverted for what the journal itself says of it: a follow-up
// line is no change, and a change refused when it was made has nothing to put back.
// Empty when it is a change.
std::string WhyNotAChange(const JournalContents& journal, const NumberedJournalEntry& numbered);

// The balance the 5 bytes hold, as text.
std::string BalanceOfBytes(const SliceBytes& bytes);

}  // namespace taltu
