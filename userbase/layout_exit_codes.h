// The exit codes of a USERS.INF layout this program refuses (InfLayoutProblem): found
// here, listed with every other code in app/exit_codes.h.
#pragma once

namespace taltu {

inline constexpr int kExitTooManyApps = 65;
inline constexpr int kExitTaltuSliceOutside = 66;
inline constexpr int kExitInfRecordTooShort = 67;

}  // namespace taltu
