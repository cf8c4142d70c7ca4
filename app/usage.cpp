#include "app/usage.h"

#include <string>

#include "app/command_line.h"

#include "platform/console.h"
#include "platform/text.h"

namespace taltu {

const std::string_view BuildDateText = __DATE__;

void ErrorTone() {
  ConToneOn(220);
  ConPause(100);
  ConToneOff();
  ConDropTypeAhead();
}

void WriteUsageText() {
  ConWriteLine();
  ConWriteLine(CentreIn(VersionText, UsageWidth));
  ConWriteLine(TitleLine);
  ConWriteLine(CentreIn("Compiled on " + std::string(BuildDateText), UsageWidth));
  ConWriteLine();
  ConWriteLine(RepeatChar('-', static_cast<std::uint8_t>(UsageWidth)));
  ConWriteLine();
  ConWriteLine("   Syntax:  TALTUCHK [d:][\\path\\]filename");
  ConWriteLine();
  ConWriteLine("      where \"path\" indicates the location of your USERS file");
  ConWriteLine("      and \"filename\" is the name of your USERS file");
  ConWriteLine();
  ConWriteLine("      e.g.   TALTUCHK C:\\PCB\\MAIN\\USERS");
  ConWriteLine();
  ConWriteLine();
}

void ShowUsage() {
  ErrorTone();
  WriteUsageText();
}

void WriteHelpText() {
  const std::string text = LinuxHelpText();
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    ConWriteLine(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
}

void WriteVersionText() {
  ConWriteLine(VersionText);
  ConWriteLine("Compiled on " + std::string(BuildDateText));
}

}  // namespace taltu
