// The record screen: a full-screen window with the fixed labels, the Taltu box and the
// key-help line, and the values of the user loaded last.
#pragma once

#include "platform/keys.h"

namespace taltu {

void DrawMainScreen();
void DrawHelpLine();
void ClearValueAreas();
// Paints the current user and runs the time-bank editor; gives the key that ended it.
KeyCode ShowRecord();

}  // namespace taltu
