// The console's screen buffer as it is now, read as text: absolute 1-based positions.
#pragma once

#include <cstdint>
#include <string>

namespace taltu {

std::string ScreenRowText(int row);                       // the 80 characters of a row
std::string ScreenText(int column, int row, int length);  // part of a row
std::uint8_t ScreenChar(int column, int row);
std::uint8_t ScreenAttr(int column, int row);
// The whole screen as 25 lines of 80 characters joined by '\n'.
std::string ScreenFrame();

}  // namespace taltu
