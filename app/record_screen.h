// The record screen: a full-screen window with the fixed labels, the Taltu box and the
// key-help line, and the values of the user loaded last.
#pragma once

#include "app/session.h"
#include "platform/keys.h"

namespace taltu {

void DrawMainScreen();
void DrawHelpLine();
void ClearValueAreas();
// Paints the session's user and runs the time-bank editor; gives the key that ended it.
KeyCode ShowRecord(Session& session);

}  // namespace taltu
