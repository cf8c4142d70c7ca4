/*
 * Shows a refusal in a window sized to its longest line, waits for a key and closes it again.
 */
#include "app/save_windows.h"

#include <algorithm>

#include "app/look.h"
#include "platform/console.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"

namespace taltu {

namespace {

constexpr int kConfirmInside = kConfirmWindow.InsideWidth();
constexpr int kWidestInside = kScreenColumns - 4;  // the shadow still on the screen

}  // namespace

void ShowSaveRefusal(std::string_view title, const std::vector<std::string>& lines) {
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // Never narrower than the Confirm window, nor wider than the screen allows; longer lines are cut
  // to fit below.
  const int inside = std::clamp(static_cast<int>(longest) + kRefusalMargins, kConfirmInside, kWidestInside);
  // Widened evenly about the Confirm window's middle.
  WindowLook look = kConfirmWindow.Titled(title);
  // An odd widening gives its extra column to the left: 5 more columns move the left edge by 3 and
  // the right by 2.
  look.x1 = static_cast<std::uint8_t>(kConfirmWindow.x1 - (inside - kConfirmInside + 1) / 2);
  look.x2 = static_cast<std::uint8_t>(look.x1 + inside + 1);
  OpenWindow(look);
  const std::size_t room = static_cast<std::size_t>(inside - kRefusalMargins);
  for (std::size_t i = 0; i < lines.size() && i < kRefusalLines; ++i) {
    // Two lines take offsets 0 and 2, with a blank row between; otherwise the offset is the index.
    const std::uint8_t row = static_cast<std::uint8_t>(kRefusalText.row + (lines.size() == 2 ? 2 * i : i));
    WriteAt(std::string_view(lines[i]).substr(0, room), kRefusalText.column, row);
  }
  NextKey();
  CloseWindow();
}

}  // namespace taltu
