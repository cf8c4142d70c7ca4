// The steps of a save (userbase/safe_save) that a save of many changes at once
// (userbase/batch_save) shares: the change's journal entry, and the words of a refusal
// for its follow-up line.
#pragma once

#include <optional>
#include <string>

#include "userbase/board.h"
#include "userbase/journal_line.h"
#include "userbase/safe_save.h"

namespace taltu {

// The journal entry of the change made by operatorName (OperatorName(), asked once for
// a run of many): a fresh change id and the run's batch.
JournalEntry SaveJournalEntry(const SaveRequest& request, const SaveSettings& settings, std::string operatorName);

// The same entry's fields of the change itself, without a time, change id or batch (a
// run of many names its changes at once).
JournalEntry SaveJournalEntryFields(const SaveRequest& request, const SaveSettings& settings,
                                    std::string operatorName);

// The reason a follow-up "refused" line gives for the refusal.
std::string SaveRefusalReason(const SaveOutcome& outcome);

}  // namespace taltu
