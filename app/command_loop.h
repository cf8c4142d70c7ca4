// The browse loop: one user per pass, paging, the dialogs, the notice, the end.
#pragma once

namespace taltu {

void CommandLoop();
// Moves to and loads the next user; a tone and false at the last one (and at record
// 65535, the last a 16-bit record number reaches).
bool NextUser();
// Moves to and loads the previous user; a tone and false at the first one.
bool PrevUser();
// The "Whoops!" window until a key; always true.
bool NotImplementedNotice();

}  // namespace taltu
