#include "platform/terminal/attribute_style.h"

namespace taltu {
namespace {

// Order of apparent brightness of the eight base PC colours, for monochrome.
constexpr int kPcLuminance[8] = {0, 1, 4, 5, 2, 3, 6, 7};

void AddParam(std::string& params, int value) {
  if (!params.empty()) params.push_back(';');
  params += std::to_string(value);
}

}  // namespace

TerminalStyle StyleForAttribute(std::uint8_t attribute, bool mono) {
  const int fore = attribute & 0x0F;
  const int back = (attribute >> 4) & 0x07;
  TerminalStyle style;
  style.blink = (attribute & 0x80) != 0;
  if (!mono) {
    const int ansi = kPcToAnsiColour[fore & 0x07];
    style.foreground = (fore & 0x08) ? 90 + ansi : 30 + ansi;
    style.background = 40 + kPcToAnsiColour[back];
    return style;
  }
  style.bold = (fore & 0x08) != 0;
  const int foreLight = kPcLuminance[fore & 0x07] + (style.bold ? 8 : 0);
  style.reverse = kPcLuminance[back] > foreLight;
  style.underline = (attribute & 0x77) == 0x01;
  return style;
}

std::string SgrTransition(const TerminalStyle* from, const TerminalStyle& to) {
  if (from != nullptr && *from == to) return {};
  std::string params;
  // Attributes cannot be switched off one by one everywhere; a reset is the safe way.
  const bool reset = from == nullptr || (from->bold && !to.bold) ||
                     (from->underline && !to.underline) || (from->reverse && !to.reverse) ||
                     (from->blink && !to.blink);
  if (reset) params = "0";
  const TerminalStyle none;
  const TerminalStyle& base = reset ? none : *from;
  if (to.bold && !base.bold) AddParam(params, 1);
  if (to.underline && !base.underline) AddParam(params, 4);
  if (to.blink && !base.blink) AddParam(params, 5);
  if (to.reverse && !base.reverse) AddParam(params, 7);
  // Some terminals (the Linux console) show 90-97 by turning bold on, which a plain
  // 30-37 would leave on.
  if (base.foreground >= 90 && to.foreground != 0 && to.foreground < 90) AddParam(params, 22);
  if (to.foreground != 0 && to.foreground != base.foreground) AddParam(params, to.foreground);
  if (to.background != 0 && to.background != base.background) AddParam(params, to.background);
  return "\x1b[" + params + "m";
}

}  // namespace taltu
