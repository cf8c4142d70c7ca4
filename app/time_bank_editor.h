// The Taltu box's values and the one editable value, the time-bank balance.
#pragma once

#include "platform/keys.h"

namespace taltu {

// Shows the last-visit date, edits the balance, asks before writing a changed balance
// and writes it on Y; gives the key that ended the balance field (never Enter).
KeyCode EditTimeBank();

}  // namespace taltu
