// The two search dialogs: Find User (through the name index) and Locate Text (through
// six text fields of every user).
#pragma once

namespace taltu {

// True when found; CurrentUser is then the user's number (not yet loaded).
bool FindUserDialog();
// True when found; CurrentUser is then the user's number and that user is loaded.
// Otherwise CurrentUser is as on entry (the buffers hold some other user).
bool LocateTextDialog();

}  // namespace taltu
