// The two search dialogs: Find User (through the name index) and Locate Text (through
// six text fields of every user).
#pragma once

#include <cstddef>
#include <string_view>

namespace taltu {

// True when found; CurrentUser is then the user's number (not yet loaded).
bool FindUserDialog();
// True when found; CurrentUser is then the user's number and that user is loaded.
// Otherwise CurrentUser is as on entry (the buffers hold some other user).
bool LocateTextDialog();
// The searches again (F3), in their dialogs: Find User from the index entry after
// afterEntry, Locate Text from the user after CurrentUser. The window is seen only when
// nothing is found; then it asks as usual (a new text searches from the start).
bool FindUserAgain(std::string_view text, std::size_t afterEntry);
bool LocateTextAgain(std::string_view text);

}  // namespace taltu
