// DOS error numbers, as the run-time error report and the exit code give them.
#pragma once

namespace taltu {

inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyOpenFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrInvalidHandle = 6;
inline constexpr int kErrGeneralFailure = 31;  // every other refusal of the system
inline constexpr int kErrShortRead = 100;
inline constexpr int kErrShortWrite = 101;
inline constexpr int kErrOutOfMemory = 203;

// The DOS number for an errno value.
int DosErrorFromErrno(int err);

}  // namespace taltu
