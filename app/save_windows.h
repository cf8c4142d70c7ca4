// The windows that tell the operator why a confirmed change was not written. Each takes
// the Confirm window's place, colours and frame (wider when its text needs it) and
// stands until a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace taltu {

// Up to three lines: one or three fill rows 2-4, two go to rows 2 and 4.
void ShowSaveRefusal(std::string_view title, const std::vector<std::string>& lines);

}  // namespace taltu
