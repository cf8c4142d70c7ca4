// The program's entry: the start and stop sequence, the usage text, and where the
// board's files lie, worked out from the one command argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/text.h"
#include "userbase/board.h"

namespace taltu {

class ConsoleBackend;
struct Session;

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

// The refusal tone: 220 Hz for 100 ms.
void ErrorTone();
// ErrorTone, then the usage text through the console at the cursor.
void ShowUsage();
// The 15 lines of the usage text, without the tone (also for --help).
void WriteUsageText();

// Where the board's files are: from the first argument, or from the board's
// configuration (--config) and --inf / --index (app/board_places.h); ends the program
// with 255 when there is no USERS place, 127 when no USERS file is there or a place
// given cannot be used, and 69 for an encrypted USERS file. Opens nothing but the
// configuration file.
BoardPaths ResolveUserFiles(const CommandLine& options);

// Pure path texts (input up to 255 characters).
BoundedString SlashToBackslash(std::string_view path);
// Up to and including the last "\" or ":", after SlashToBackslash; at most 67.
BoundedString DirPart(std::string_view path);
// The name after DirPart up to its first "."; at most 8.
BoundedString NamePart(std::string_view path);

// The whole program over a console backend; args[0] is the first argument. Returns
// the exit code, after the terminal is restored and any report printed. Each run has a
// Session of its own, whatever an earlier run in this process left behind.
int RunProgram(std::vector<std::string> args, ConsoleBackend& backend);
// The same over a new session the caller keeps (the run sets its options from args), so
// that a test can look at the run's board while it runs and after.
int RunProgram(std::vector<std::string> args, ConsoleBackend& backend, Session& session);

}  // namespace taltu
