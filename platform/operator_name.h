// Who is running the program, for the journal.
#pragma once

#include <string>

namespace taltu {

// The login name; under sudo, the name of the user who ran sudo (SUDO_USER). Falls back
// on the account of the real user id, and on "uid N" when that has no name.
std::string OperatorName();

}  // namespace taltu
