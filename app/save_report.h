// What the operator is told about a confirmed change that was not written.
#pragma once

#include "app/session.h"
#include "userbase/safe_save.h"

namespace taltu {

// Tones and windows for every result but Written. True when the board changed the
// user under the change: the user has been read afresh and must be shown again.
bool ReportUnwrittenSave(Session& session, const SaveOutcome& outcome);

}  // namespace taltu
