// The Taltu box's values and the one editable value, the time-bank balance.
#pragma once

#include "app/session.h"
#include "platform/keys.h"

namespace taltu {

// Given instead of the field's key when the board changed the user under a confirmed
// change: the user has been read afresh and is to be shown again. No key has this code.
inline constexpr KeyCode KeyShowAgain = 0xFFFF;

// Shows the last-visit date, edits the balance, asks before writing a changed balance
// and writes it on Y; gives the key that ended the balance field (never Enter), or KeyShowAgain.
KeyCode EditTimeBank(Session& session);

}  // namespace taltu
