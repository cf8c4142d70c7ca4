// The exit codes of a board this program refuses (InfLayoutProblem), and the refusal
// of a board without the TALTU entry: found here, listed with every other code in
// app/exit_codes.h.
#pragma once

#include <string_view>

namespace taltu {

// The board's USERS.INF lists no TALTU application.
inline constexpr int kExitNotInstalled = 63;
inline constexpr int kExitTooManyApps = 65;
inline constexpr int kExitTaltuSliceOutside = 66;
inline constexpr int kExitInfRecordTooShort = 67;
// Board files that are one another (a link, another name).
inline constexpr int kExitSameFile = 68;

// What a board without the TALTU entry is refused with, on the screen and by every command.
inline constexpr std::string_view kNotInstalledText =
    "Taltu TPA has not been installed!  This program is, therefore, irrelevant.";

}  // namespace taltu
