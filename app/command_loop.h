// The browse loop: one user per pass, paging, the dialogs, the notice, the end.
#pragma once

#include "app/session.h"

namespace taltu {

void CommandLoop(Session& session);
// Moves to and loads the next user; a tone and false at the last one (and at record
// 65535, the last a 16-bit record number reaches).
bool NextUser(Session& session, LoadPart part = LoadPart::Whole);
// Moves to and loads the previous user; a tone and false at the first one.
bool PrevUser(Session& session);
// The "Whoops!" window until a key; always true.
bool NotImplementedNotice();

}  // namespace taltu
