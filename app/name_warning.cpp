#include "app/name_warning.h"

#include <string>

#include "app/look.h"
#include "platform/console.h"
#include "screen/write_at.h"
#include "userbase/inf_file.h"
#include "userbase/name_check.h"

namespace taltu {

namespace {

// The blank row above the key line, in screen coordinates.
constexpr std::uint8_t kScreenRow = kHelpLineArea.y1 - 1;
constexpr std::size_t kInsideWidth = kRecordWindow.InsideWidth();
static_assert(kScreenRow == 23 && kInsideWidth == 78);

}  // namespace

void PaintNameWarning() {
  const std::uint16_t min = ConRegionMin;
  const std::uint16_t max = ConRegionMax;
  const std::uint8_t attribute = ConAttr;
  ConAttr = kRecordWindow.attribute;
  ConSetRegion(kHelpLineArea.x1, kScreenRow, kHelpLineArea.x2, kScreenRow);
  ConClearRegion();
  if (TimeBankPos >= 0 && !InfNameMatches(LoadedInfHead.InfUserName, LoadedUser.UserName)) {
    ConSetFore(kYellow);
    ConSetBack(kRed);
    std::string text = " USERS.INF record " + std::to_string(LoadedUser.InfRecordNumber) +
                       " belongs to " + std::string(StoredName(TextView(LoadedInfHead.InfUserName))) + " ";
    if (text.size() > kInsideWidth - 2) text.resize(kInsideWidth - 2);
    WriteAt(text, 2, 1);
  }
  ConSetRegion(static_cast<std::uint8_t>((min & 0xFF) + 1), static_cast<std::uint8_t>((min >> 8) + 1),
               static_cast<std::uint8_t>((max & 0xFF) + 1), static_cast<std::uint8_t>((max >> 8) + 1));
  ConAttr = attribute;
}

}  // namespace taltu
