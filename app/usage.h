// Who the program is and how it is called: the version, the maker's lines, the refusal
// tone and the usage text.
#pragma once

#include <cstdint>
#include <string_view>

namespace taltu {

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
std::string_view BuildDateText();

class OutputStream;

// Where the usage text and the lines of a refused argument go: by default the console
// at its cursor, after the refusal tone; for a command without a screen its standard
// error, each line at once and without a tone.
struct UsageOutput {
  OutputStream* err = nullptr;

  void Line(std::string_view text = {}) const;
};
inline UsageOutput StreamUsage(OutputStream& err) { return UsageOutput{&err}; }

// The refusal tone: 220 Hz for 100 ms.
void ErrorTone();
// The tone (on the console), then the usage text.
void ShowUsage(const UsageOutput& output = {});
// The 15 lines of the usage text, without the tone.
void WriteUsageText(const UsageOutput& output = {});

// --help (LinuxHelpText) and --version, through the console.
void WriteHelpText();
void WriteVersionText();

}  // namespace taltu
