// The plain line beside "I can't find your USERS file!": which path was tried and why
// nothing usable is there.
#pragma once

#include <string>
#include <string_view>

namespace taltu {

// argument: the path as given; tried: the USERS path looked up last (DOS style);
// inDirectory: tried is the USERS file looked for in the directory argument names.
// The text of the refusal's line, without the program's name.
std::string UsersFileReason(std::string_view argument, std::string_view tried, bool inDirectory);

}  // namespace taltu
