// Terminal output made readable in test failures: ESC as \e, other controls as \xNN.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace taltu {

inline std::string Printable(std::string_view bytes) {
  std::ostringstream os;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) os << "\\e";
    else if (b < 0x20 || b >= 0x7F) os << "\\x" << std::hex << static_cast<int>(b) << std::dec;
    else os << ch;
  }
  return os.str();
}

}  // namespace taltu
