// Frame sets and attributes shared by the application's windows.
#pragma once

#include <string_view>

namespace taltu {

// Corners, top, bottom, left, right, title brackets, three carried characters.
inline constexpr std::string_view kDoubleFrame = "\xC9\xBB\xC8\xBC\xCD\xCD\xBA\xBA()\xC7\xC4\xB6";
inline constexpr std::string_view kSingleFrame = "\xD5\xB8\xD4\xBE\xCD\xCD\xB3\xB3()\xC3\xC4\xB4";
static_assert(kDoubleFrame.size() == 13 && kSingleFrame.size() == 13);

}  // namespace taltu
