// The program's entry: the start and stop sequence, the usage text, and where the
// board's files lie, worked out from the one command argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace taltu {

class ConsoleBackend;

inline constexpr std::string_view VersionText = "TaltuChk v1.0";
// The maker's line, also on the start-up banner; its length fixes UsageWidth.
inline constexpr std::string_view NoticeText = "(C) 1994 Brambleway Doorworks";
inline constexpr std::string_view TitleLine =
    "Taltu Time Bank Audit Utility - (C) 1994 Brambleway Doorworks";
inline constexpr std::uint16_t UsageWidth = static_cast<std::uint16_t>(TitleLine.size());
static_assert(VersionText.size() <= 21);
static_assert(NoticeText.size() == 29);
static_assert(TitleLine.size() == 61 && TitleLine.substr(32) == NoticeText &&
              TitleLine.substr(0, 32) == "Taltu Time Bank Audit Utility - ");

// The date of the build, as the compiler gives it ("Mmm dd yyyy").
extern const std::string_view BuildDateText;

// Program-wide, capacity 79: the USERS file and the USERS.INF file (IndexPrefix, the
// third name, lives with the files in userbase/board.h).
extern BoundedString UsersPath;
extern BoundedString InfPath;

// Every program-wide value of the application as it is when the program starts: both
// paths empty, no command line parsed, no user on screen. RunProgram calls it (with
// ResetBoardState) first, so that a second run in one process starts as the first.
void ResetAppState();

// The refusal tone: 220 Hz for 100 ms.
void ErrorTone();
// ErrorTone, then the usage text through the console at the cursor.
void ShowUsage();
// The 15 lines of the usage text, without the tone (also for --help).
void WriteUsageText();

// Sets UsersPath, InfPath and IndexPrefix from the first argument, or from the board's
// configuration (--config) and --inf / --index (app/board_places.h); ends the program
// with 255 when there is no USERS place, 127 when no USERS file is there or a place
// given cannot be used, and 69 for an encrypted USERS file. Opens nothing but the
// configuration file.
void ResolveUserFiles();

// Pure path texts (input up to 255 characters).
BoundedString SlashToBackslash(std::string_view path);
// Up to and including the last "\" or ":", after SlashToBackslash; at most 67.
BoundedString DirPart(std::string_view path);
// The name after DirPart up to its first "."; at most 8.
BoundedString NamePart(std::string_view path);

// The whole program over a console backend; args[0] is the first argument. Returns
// the exit code, after the terminal is restored and any report printed. Starts from
// the reset state, whatever an earlier run left behind.
int RunProgram(std::vector<std::string> args, ConsoleBackend& backend);

}  // namespace taltu
