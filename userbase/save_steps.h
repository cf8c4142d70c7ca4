// The steps of a save (userbase/safe_save) that a save of many changes at once
// (userbase/batch_save) takes one by one: the check against what was decided on, the
// change's journal entry, and the words of a refusal for its follow-up line.
#pragma once

#include <optional>
#include <string>

#include "userbase/board.h"
#include "userbase/journal_line.h"
#include "userbase/safe_save.h"

namespace taltu {

// Nothing when the files, the user's USERS record, the layout, the slice and the
// USERS.INF record's name all agree with the request; else what changed. Read from
// the system, never the read-ahead.
std::optional<SaveOutcome> CheckSaveUnchanged(const Board& board, const SaveRequest& request);

// The journal entry of the change made by operatorName (OperatorName(), asked once for
// a run of many): a fresh change id and the run's batch.
JournalEntry SaveJournalEntry(const SaveRequest& request, const SaveSettings& settings, std::string operatorName);

// The reason a follow-up "refused" line gives for the refusal.
std::string SaveRefusalReason(const SaveOutcome& outcome);

}  // namespace taltu
