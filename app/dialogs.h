// The two search dialogs: Find User (through the name index) and Locate Text (through
// six text fields of every user).
#pragma once

#include <cstddef>
#include <string_view>

#include "app/session.h"

namespace taltu {

// True when found; the session's current user is then the user's number (not yet
// loaded).
bool FindUserDialog(Session& session);
// True when found; the current user is then the user's number and that user is loaded.
// Otherwise the current user is as on entry (the session's user is some other user).
bool LocateTextDialog(Session& session);
// The searches again (F3), in their dialogs: Find User from the index entry after
// afterEntry, Locate Text from the user after the current one. The window is seen only
// when nothing is found; then it asks as usual (a new text searches from the start).
bool FindUserAgain(Session& session, std::string_view text, std::size_t afterEntry);
bool LocateTextAgain(Session& session, std::string_view text);

}  // namespace taltu
