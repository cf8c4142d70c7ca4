/*
 * Prints the usage, help and version texts. Usage lines go through UsageOutput::Line, which picks
 * the console or the error stream line by line, so one layout serves both. Help and version text
 * go straight to the console.
 */
#include "app/usage.h"

#include <string>

#include "app/command_line.h"

#include "platform/console.h"
#include "platform/output_stream.h"
#include "platform/text.h"

namespace taltu {

std::string_view BuildDateText() { return __DATE__; }

void ErrorTone() {
  ConToneOn(220);
  ConPause(100);
  ConToneOff();
  ConDropTypeAhead();
}

// err is borrowed, so the stream must outlive this object.
void UsageOutput::Line(std::string_view text) const {
  if (err == nullptr) {
    ConWriteLine(text);
    return;
  }
  // The program's own lines, UTF-8 as they are.
  err->Write(std::string(text) + "\n");
  err->Flush();
}

void WriteUsageText(const UsageOutput& output) {
  output.Line();
  output.Line(CentreIn(VersionText, UsageWidth));
  output.Line(TitleLine);
  output.Line(CentreIn("Compiled on " + std::string(BuildDateText()), UsageWidth));
  output.Line();
  // The width is 61, so the cast to a byte loses nothing; above 255 it would wrap.
  output.Line(RepeatChar('-', static_cast<std::uint8_t>(UsageWidth)));
  output.Line();
  output.Line("   Syntax:  TALTUCHK [d:][\\path\\]filename");
  output.Line();
  output.Line("      where \"path\" indicates the location of your USERS file");
  output.Line("      and \"filename\" is the name of your USERS file");
  output.Line();
  output.Line("      e.g.   TALTUCHK C:\\PCB\\MAIN\\USERS");
  output.Line();
  output.Line();
}

void ShowUsage(const UsageOutput& output) {
  if (output.err == nullptr) ErrorTone();
  WriteUsageText(output);
}

void WriteHelpText() {
  const std::string text = LinuxHelpText();
  // rest only views text, which must stay alive and unchanged through the loop.
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    ConWriteLine(rest.substr(0, end));
    // "a\n\nb\n" gives "a", "" and "b": blank lines are kept, and a final newline adds no extra
    // line.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
}

void WriteVersionText() {
  ConWriteLine(VersionText);
  ConWriteLine("Compiled on " + std::string(BuildDateText()));
}

}  // namespace taltu
