// Every exit code the program documents (--help and the man page), in one list. The
// codes a lower layer ends with itself are defined there and listed here; the numbers
// of the run-time errors are platform/dos_errors.h's.
#pragma once

#include <string_view>

#include "platform/exit_codes.h"         // kExitSuccess 0, kExitFailure 1, kExitInterrupted 255
#include "userbase/layout_exit_codes.h"  // kExitNotInstalled 63, kExitTooManyApps 65,
                                         // kExitTaltuSliceOutside 66,
                                         // kExitInfRecordTooShort 67, kExitSameFile 68,
                                         // kNotInstalledText

namespace taltu {

// The board's configuration says its USERS file is encrypted.
inline constexpr int kExitEncryptedUsers = 69;
// No USERS file where the argument points, a directory part of more than 67
// characters, or a place given by an option or the configuration that cannot be used.
inline constexpr int kExitNoUsersFile = 127;
inline constexpr int kExitPlaceRefused = kExitNoUsersFile;
// A wrong command line, or no board named (the usage text).
inline constexpr int kExitUsage = 255;

static_assert(kExitSuccess == 0 && kExitFailure == 1 && kExitInterrupted == 255);
static_assert(kExitNotInstalled == 63 && kExitTooManyApps == 65 && kExitTaltuSliceOutside == 66 &&
              kExitInfRecordTooShort == 67 && kExitSameFile == 68);

}  // namespace taltu
